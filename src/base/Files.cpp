/*
 * Reads whole files and replaces them through a temporary sibling, with failures returned as error
 * text. A replacement writes all bytes to the temporary file, syncs and closes it, renames it over
 * the target and then syncs the parent folder. The order matters: renaming before the sync could
 * expose a name whose contents are not yet on disk.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace base {

namespace fs = std::filesystem;

Result<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path.string());
    std::string data;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(data.data(), size);
    }
    if (in.bad()) return Fail("read error in " + path.string());
    return data;
}

fs::path TempSibling(const fs::path& path) {
    // The process id separates processes and the atomic counter separates threads, so concurrent
    // writers to one path get different names.
    static std::atomic<unsigned> counter{0};
    return path.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

Status SyncPath(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + path.string() + ": " + std::strerror(errno));
    int rc = ::fsync(fd);
    // Saved at once, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    if (rc != 0) return Fail("fsync failed on " + path.string() + ": " + std::strerror(err));
    return Ok();
}

Status WriteFileAtomic(const fs::path& path, std::string_view bytes) {
    // Being in the target's own folder normally keeps the rename within one file system, which
    // rename requires.
    fs::path temp = TempSibling(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail("cannot create " + temp.string() + ": " + std::strerror(errno));
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t wrote = ::write(fd, data, left);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return Fail("write failed on " + temp.string() + ": " + std::strerror(err));
        }
        // write may accept only part of the data, so the loop carries on from the first unwritten
        // byte.
        data += wrote;
        left -= static_cast<size_t>(wrote);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("flush failed on " + temp.string() + ": " + std::strerror(err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("rename to " + path.string() + " failed: " + std::strerror(err));
    }
    // A bare file name has an empty parent, which means the current folder.
    fs::path parent = path.parent_path();
    (void)SyncPath(parent.empty() ? fs::path(".") : parent);
    return Ok();
}

}  // namespace base
