#pragma once
// The rules every cache key, cache root and hash of the custom bundle downloader
// must keep before it becomes part of a path. Keys and hashes come from the
// catalog (the network) and from the cache list file (the persistent-data folder,
// which anything may have changed), so they are checked like outside input.
//
//   key   the bundle's URL below the content server: relative, not empty, no NUL,
//         no ".." segment ("ui/main.bundle")
//   root  the cache root below the persistent-data folder: "/" followed by such a
//         relative path ("/ContentCache")
//   hash  1 to 128 ASCII letters and digits
//
// The file of one version is <persistent>/<root>/<key up to its last ".">/<hash>.bundle,
// and it must stay inside <persistent>/<root> once joined.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace Common::Utils::CacheRules {

bool IsValidHash(std::string_view hash);
bool IsValidKey(std::string_view key);
bool IsValidRoot(std::string_view root);

// `key` up to (not including) its last "."; empty when it has none.
std::string FolderOfKey(std::string_view key);

// The file of version `hash` of the bundle `key` in the cache root `root` below the
// folder `persistent`, lexically normal; refused when a rule is broken or the joined
// path leaves <persistent>/<root>.
base::Result<std::filesystem::path> CacheFile(const std::filesystem::path& persistent, std::string_view root,
                                              std::string_view key, std::string_view hash);

// True when `file`, with every symbolic link on its way followed, still lies inside
// `root` (with its links followed): a link planted in the cache folder cannot send a
// write or a delete elsewhere.
bool ResolvesInside(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace Common::Utils::CacheRules
