#pragma once
// The cache list file of the custom bundle downloader, "CustomCached.txt": one JSON
// object on one line, one member per cache key:
//
//   {"ui/main.bundle":{"m_Key":"ui/main.bundle","m_Path":"/ContentCache",
//     "m_CachedHash":{"9f2c0d":305419896},"m_Hash":"9f2c0d","m_Crc":305419896,
//     "m_IsDone":true,"RetryCount":4,"TotalSize":1024,"CurrentSize":1024,"Percent":1.0}}
//
// Reading restores the six "m_" members; "RetryCount", "TotalSize", "CurrentSize" and
// "Percent" are written for information only (a read item starts with full retries
// and sizes 0).
//
// The file lies in the persistent-data folder, where anything may have changed it,
// so what is read is checked before it can name a file: every key, cache root and
// hash must keep the cache rules (CacheRules.h) and the file of every version must
// stay inside its cache root. An entry that breaks a rule is dropped (a version
// recorded with a bad hash or CRC: that version only), with a line in `dropped`. A
// text that is not a JSON object gives no items and an `error`; nothing here throws
// or recurses on the input's nesting.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Utils {

class DownloadItem;

using CachedItems = std::map<std::string, std::shared_ptr<DownloadItem>>;

struct CachedListRead {
    CachedItems items;
    std::vector<std::string> dropped;  // why each dropped entry or version went
    std::string error;                 // not empty: the text is not a readable list
};

// `persistent`: the persistent-data folder the cache roots lie below (only the
// containment check uses it).
CachedListRead ReadCachedList(std::string_view text, const std::filesystem::path& persistent);
std::string WriteCachedList(const CachedItems& items);

}  // namespace Common::Utils
