/*
 * Holds the file rules for cached catalogs: which hash file belongs to a catalog, where its
 * version record lies, and whether the cached files agree. A catalog counts as matching when the
 * MD5 of its bytes equals the text of its hash file. IsInstalledPair only answers that question
 * for one catalog, while ValidateCachedCatalogs checks a whole folder and deletes files from it.
 */
#include "boot/launcher/LauncherCache.h"

#include <filesystem>
#include <regex>
#include <vector>

#include "base/Hash.h"
#include "base/Strings.h"
#include "data/FileHelper.h"
#include "engine/core/Log.h"

namespace Game::LauncherCache {

namespace fs = std::filesystem;
using Common::Utils::FileHelper;

std::string HashPathOf(std::string_view catalogPath) {
    static constexpr std::string_view kJson = ".json";
    // "catalog_1.json" gives "catalog_1.hash", while a path without the ending keeps its full
    // name: "data.bin" gives "data.bin.hash".
    if (base::EndsWith(catalogPath, kJson))
        return std::string(catalogPath.substr(0, catalogPath.size() - kJson.size())) + ".hash";
    return std::string(catalogPath) + ".hash";
}

std::string VersionUrlOf(std::string_view remoteCatalogUrl) {
    // The file name is the text after the last "/" and before any query or fragment.
    std::string_view url = remoteCatalogUrl;
    // The query is cut off before the last slash is searched, so a slash inside it cannot be taken
    // for a folder. For "a/b/catalog_12.json?v=3", start is 4 and end is 19, which gives
    // "a/b/version.txt?v=3".
    size_t end = url.find_first_of("?#");
    if (end == std::string_view::npos) end = url.size();
    const size_t slash = url.substr(0, end).rfind('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string name(url.substr(start, end - start));
    static const std::regex kCatalogName("catalog.*.json");
    std::string renamed = std::regex_replace(name, kCatalogName, "version.txt");
    if (renamed == name) renamed = "version.txt";  // not a catalog name: the record still lies beside it
    return std::string(url.substr(0, start)) + renamed + std::string(url.substr(end));
}

std::string FileMd5(const std::string& path) {
    auto md5 = base::Md5FileHex(path);
    return md5 ? md5.value() : std::string();
}

bool IsInstalledPair(const std::string& catalogPath) {
    const std::string hashPath = HashPathOf(catalogPath);
    if (!FileHelper::FileExists(catalogPath) || !FileHelper::FileExists(hashPath)) return false;
    const std::string hash = base::Trim(FileHelper::SafeReadAllText(hashPath).value_or(""));
    // FileMd5 returns an empty string when it fails, so an empty hash must be refused first or two
    // unreadable files would count as a match.
    return !hash.empty() && FileMd5(catalogPath) == hash;
}

// Returns true only when a mismatch made it delete the cached catalogs; a missing folder, no
// catalogs or no mismatch all give false.
bool ValidateCachedCatalogs(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    std::vector<std::string> catalogs;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code keeps one unreadable entry from ending the walk, whose condition
        // tests ec.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        if (it->path().extension() == ".json") catalogs.push_back(it->path().generic_string());
    }
    if (catalogs.empty()) {
        FileHelper::SafeDeleteFiles(folder, "*.hash");
        return false;
    }
    bool mismatch = false;
    for (const auto& catalog : catalogs) {
        const std::string hashPath = HashPathOf(catalog);
        // A catalog without a hash file has nothing to be compared with and does not count as a
        // mismatch.
        if (!FileHelper::FileExists(hashPath)) continue;
        const std::string hash = FileHelper::SafeReadAllText(hashPath).value_or("");
        const std::string md5 = FileMd5(catalog);
        engine::Log::Info("checkcached hash->" + hash + " fileMd5->" + md5);
        if (hash != md5) mismatch = true;
    }
    if (!mismatch) return false;
    // One mismatch clears them all: of two catalogs with one bad, both go, together with their
    // hash files.
    FileHelper::SafeDeleteFiles(folder, "*.json");
    FileHelper::SafeDeleteFiles(folder, "*.hash");
    return true;
}

}  // namespace Game::LauncherCache
