#pragma once
// The bundle cache, keyed by bundle name and hash:
//   <root>/<BundleName>/<Hash>/__data       a complete, verified bundle file
//   <root>/<BundleName>/<Hash>/__data.part  a download in progress (never counted)
//   <root>/<BundleName>/<Hash>/__data.info  what the partial is meant to become
// A version counts as cached only when "__data" exists, and "__data" is only
// ever made by renaming a verified temporary file into place. The index of
// cached versions is read once (Scan) and kept in memory, so asking whether a
// bundle is present never touches the disk.
//
// Names and hashes come from catalogs, which come from the network: a name
// must be a plain file name and a hash hexadecimal, or the call is refused.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace content {

class BundleCache {
public:
    explicit BundleCache(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    // Reads the index from disk (one walk of the folder). Called once at start.
    void Scan();

    bool IsVersionCached(std::string_view bundleName, std::string_view hash) const;
    std::vector<std::string> GetCachedVersions(std::string_view bundleName) const;
    size_t CachedCount() const;

    // Where a version lives / is downloaded to (the name and hash are checked).
    base::Result<std::filesystem::path> CachedFilePath(std::string_view bundleName, std::string_view hash) const;
    base::Result<std::filesystem::path> PartialFilePath(std::string_view bundleName, std::string_view hash) const;

    // Moves a verified file into place and records it. The file must be in the
    // cache folder (a rename within one file system is atomic).
    base::Status Commit(std::string_view bundleName, std::string_view hash, const std::filesystem::path& verifiedFile);

    // Drops one version / every version of a name / every bundle. Files of other
    // kinds in the folder (catalogs, other downloaders' files) are left alone.
    bool ClearCachedVersion(std::string_view bundleName, std::string_view hash);
    bool ClearAllCachedVersions(std::string_view bundleName);
    bool ClearCache();

    static bool IsValidName(std::string_view bundleName);
    static bool IsValidHash(std::string_view hash);

private:
    base::Result<std::filesystem::path> VersionFolder(std::string_view bundleName, std::string_view hash) const;

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::string, std::set<std::string>, std::less<>> index_;
};

}  // namespace content
