/*
 * Decides whether a folder may be used for a run, and whether it may be emptied first.
 * PrepareDataFolder tells apart a missing, marked, empty or foreign folder, and existing files are
 * deleted only where the marker is found. Missing, marked and empty folders end up with a freshly
 * written marker, while a foreign one is only tested for writing. HasInstalledContent just looks
 * and changes nothing.
 */
#include "DataFolder.h"

#include <string>
#include <system_error>

#include "base/Files.h"

namespace storey_app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerText =
    "This folder holds the data of a Storey player (cache, settings, logs, content).\n"
    "`storey run --fresh` may empty it.\n";

base::Status WriteMarker(const fs::path& dir) {
    if (base::Status written = base::WriteFileAtomic(dir / kDataFolderMarker, kMarkerText); !written)
        return base::Fail("cannot write to the data folder " + dir.string() + ": " + written.error());
    return base::Ok();
}

// A failed open also yields the end iterator, so true means empty only when `ec` is clear; the
// caller has to check it.
bool IsEmptyFolder(const fs::path& dir, std::error_code& ec) {
    return fs::directory_iterator(dir, ec) == fs::directory_iterator();
}

// Removes everything inside `dir`, the folder itself stays.
base::Status EmptyFolder(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which belongs to the iteration and ends the loop when set.
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);  // a link is removed, never followed
        if (removeError)
            return base::Fail("cannot empty the data folder: cannot remove " + it->path().string() + ": " +
                              removeError.message());
    }
    // A failed open or increment ends the loop just as the last entry does; only `ec` tells them
    // apart.
    if (ec) return base::Fail("cannot empty the data folder " + dir.string() + ": " + ec.message());
    return base::Ok();
}

}  // namespace

base::Status PrepareDataFolder(const fs::path& dir, bool fresh) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // A missing path may set `ec` too, so not_found is let through to the creation step below.
    if (ec && status.type() != fs::file_type::not_found)
        return base::Fail("cannot use the data folder " + dir.string() + ": " + ec.message());
    if (status.type() == fs::file_type::not_found) {
        fs::create_directories(dir, ec);
        if (ec) return base::Fail("cannot create the data folder " + dir.string() + ": " + ec.message());
        return WriteMarker(dir);
    }
    if (status.type() != fs::file_type::directory)
        return base::Fail("the data folder " + dir.string() + " is not a folder");

    const bool marked = fs::is_regular_file(dir / kDataFolderMarker, ec);
    const bool empty = IsEmptyFolder(dir, ec);
    if (ec) return base::Fail("cannot read the data folder " + dir.string() + ": " + ec.message());
    // Example: a folder holding only "notes.txt" is neither marked nor empty, so with `fresh` it
    // is refused here, before anything is removed.
    if (fresh && !marked && !empty)
        return base::Fail("--fresh refused: " + dir.string() +
                          " is not empty and was not made by Storey (it has no " + kDataFolderMarker +
                          " file); give an empty or new folder with --data, or empty it yourself");
    if (fresh && marked) {
        if (base::Status emptied = EmptyFolder(dir); !emptied) return emptied;
    }
    // Emptying removes the marker along with the rest, so it has to be written again. For a folder
    // that was already marked, the rewrite doubles as the write check.
    if (marked || empty) return WriteMarker(dir);
    // Someone else's folder, used as it is: it only has to take our files.
    const fs::path probe = dir / ".storey-write-check";
    if (base::Status written = base::WriteFileAtomic(probe, ""); !written)
        return base::Fail("cannot write to the data folder " + dir.string() + ": " + written.error());
    fs::remove(probe, ec);
    return base::Ok();
}

bool HasInstalledContent(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "PersistentData" / "ContentCache" / "catalog.json", ec);
}

}  // namespace storey_app
