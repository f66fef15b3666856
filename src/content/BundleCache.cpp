/*
 * Maps a bundle name and hash to a folder under the root and keeps an in-memory index of the
 * versions whose "__data" is in place. Scan() fills the index from disk, Commit() adds to it after
 * a successful rename, and the clearing calls delete folders before dropping their entries;
 * queries read only the index. Paths are built only from names and hashes that pass the validity
 * checks. The mutex guards the index alone, so disk work runs outside it and Commit() can be
 * called from a worker thread.
 */
#include "content/BundleCache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "engine/core/Log.h"

namespace content {

namespace fs = std::filesystem;

BundleCache::BundleCache(fs::path root) : root_(std::move(root)) {}

// Refusing a leading dot keeps out "." and ".." as well as hidden entries: "ui_main.bundle" has an
// accepted shape, ".tmp" does not.
bool BundleCache::IsValidName(std::string_view bundleName) {
    if (!base::IsPlainFileName(bundleName) || bundleName.size() > 200) return false;
    return bundleName.front() != '.' && base::OnlyAsciiAlnumOr(bundleName, "_-.");
}

// One to 64 hex digits, so no separator or dot can reach the path. Case is kept, which makes "AB"
// and "ab" two different versions in the index.
bool BundleCache::IsValidHash(std::string_view hash) {
    if (hash.empty() || hash.size() > 64) return false;
    for (char c : hash) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

base::Result<fs::path> BundleCache::VersionFolder(std::string_view bundleName, std::string_view hash) const {
    if (!IsValidName(bundleName)) return base::Fail("invalid bundle name for the cache: " + std::string(bundleName));
    if (!IsValidHash(hash)) return base::Fail("invalid bundle hash for the cache: " + std::string(hash));
    return root_ / std::string(bundleName) / std::string(hash);
}

base::Result<fs::path> BundleCache::CachedFilePath(std::string_view bundleName, std::string_view hash) const {
    auto folder = VersionFolder(bundleName, hash);
    if (!folder) return folder;
    return folder.value() / "__data";
}

base::Result<fs::path> BundleCache::PartialFilePath(std::string_view bundleName, std::string_view hash) const {
    auto folder = VersionFolder(bundleName, hash);
    if (!folder) return folder;
    return folder.value() / "__data.part";
}

// Walks the disk into a local index and swaps it in under the lock, so readers see the old index
// or the finished one. The swap replaces everything, so the scan must finish before commits start.
// A missing root gives an empty index.
void BundleCache::Scan() {
    std::map<std::string, std::set<std::string>, std::less<>> index;
    std::error_code ec;
    for (fs::directory_iterator names(root_, ec), end; !ec && names != end; names.increment(ec)) {
        if (!names->is_directory(ec)) continue;
        std::string name = names->path().filename().string();
        if (!IsValidName(name)) continue;
        // Each level has its own error code, so a bundle folder that cannot be read ends only its
        // own inner loop, not the walk over the names.
        std::error_code ec2;
        for (fs::directory_iterator versions(names->path(), ec2), vend; !ec2 && versions != vend; versions.increment(ec2)) {
            std::string hash = versions->path().filename().string();
            if (!IsValidHash(hash) || !versions->is_directory(ec2)) continue;
            std::error_code ec3;
            // A folder holding only "__data.part" adds nothing, and a name gets an entry only with
            // its first complete version.
            if (fs::is_regular_file(versions->path() / "__data", ec3)) index[name].insert(hash);
        }
    }
    std::lock_guard lock(mutex_);
    index_ = std::move(index);
}

bool BundleCache::IsVersionCached(std::string_view bundleName, std::string_view hash) const {
    std::lock_guard lock(mutex_);
    auto it = index_.find(bundleName);
    return it != index_.end() && it->second.count(std::string(hash)) > 0;
}

// Returns a copy made under the lock, in string order; an unknown name gives an empty list.
std::vector<std::string> BundleCache::GetCachedVersions(std::string_view bundleName) const {
    std::lock_guard lock(mutex_);
    auto it = index_.find(bundleName);
    if (it == index_.end()) return {};
    return {it->second.begin(), it->second.end()};
}

size_t BundleCache::CachedCount() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Counts versions, not names: two names with 2 and 1 versions give 3.
    for (const auto& [name, versions] : index_) n += versions.size();
    return n;
}

base::Status BundleCache::Commit(std::string_view bundleName, std::string_view hash, const fs::path& verifiedFile) {
    auto target = CachedFilePath(bundleName, hash);
    if (!target) return base::Fail(target.error());
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the rename below fails and
    // reports it.
    fs::create_directories(target.value().parent_path(), ec);
    // No fsync per bundle (it would cost more than the transfer): a killed process
    // can only lose the rename, and after a power loss a damaged "__data" fails the
    // CRC check that every load from the cache makes, and is dropped then.
    if (std::rename(verifiedFile.c_str(), target.value().c_str()) != 0)
        return base::Fail("cannot move the bundle into the cache: " + target.value().string() + ": " +
                          std::strerror(errno));
    // The side file describes a partial, which the rename has just used up; failing to delete it
    // does not fail the commit.
    fs::remove(target.value().parent_path() / "__data.info", ec);
    std::lock_guard lock(mutex_);
    // Recorded only after the rename, so a reader does not find a version whose file is still on
    // its way.
    index_[std::string(bundleName)].insert(std::string(hash));
    return base::Ok();
}

// Removes the whole version folder, including a partial download. The index entry goes even when
// the deletion fails, and false then reports the leftover files; a folder that does not exist
// counts as success.
bool BundleCache::ClearCachedVersion(std::string_view bundleName, std::string_view hash) {
    auto folder = VersionFolder(bundleName, hash);
    if (!folder) return false;
    std::error_code ec;
    fs::remove_all(folder.value(), ec);
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(bundleName); it != index_.end()) {
        it->second.erase(std::string(hash));
        if (it->second.empty()) index_.erase(it);
    }
    return !ec;
}

bool BundleCache::ClearAllCachedVersions(std::string_view bundleName) {
    if (!IsValidName(bundleName)) return false;
    fs::path folder = root_ / std::string(bundleName);
    bool ok = true;
    std::error_code ec;
    // Collected before deleting, because removing entries during a directory walk leaves it
    // unspecified what the iterator still visits.
    std::vector<fs::path> versions;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string hash = it->path().filename().string();
        if (IsValidHash(hash) && it->is_directory(ec)) versions.push_back(it->path());
    }
    for (const auto& v : versions) {
        std::error_code rm;
        fs::remove_all(v, rm);
        if (rm) ok = false;
    }
    std::error_code rm;
    // The name's folder goes only when nothing else is left in it; if it does not exist, is_empty
    // reports an error and returns false, so nothing is removed.
    if (fs::is_empty(folder, rm)) fs::remove(folder, rm);
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(bundleName); it != index_.end()) index_.erase(it);
    return ok;
}

bool BundleCache::ClearCache() {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsValidName(name) && it->is_directory(ec)) names.push_back(name);
    }
    bool ok = true;
    // The call stands left of "&&" so that one failure does not short-circuit the remaining names.
    // The lock is taken only after this loop, since each call locks the same non-recursive mutex.
    for (const auto& n : names) ok = ClearAllCachedVersions(n) && ok;
    std::lock_guard lock(mutex_);
    // Also drops entries whose folders were no longer found on disk.
    index_.clear();
    return ok;
}

}  // namespace content
