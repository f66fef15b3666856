/*
 * Reads the fuzz bytes as a cache list, checks every item that was kept, then writes the items out
 * and reads that text again. The first read may refuse the input, but must then keep nothing. The
 * second read may not refuse or drop anything, since its text comes from the writer. A failed
 * check ends the process in Broken, so the code after a check can rely on it.
 */
#include "boot/download/testing/CachedListFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Paths.h"
#include "boot/download/CacheRules.h"
#include "boot/download/CachedList.h"
#include "boot/download/DownloadItem.h"

namespace Common::Utils {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "FuzzCustomCachedList: %s\n", what.c_str());
    std::abort();
}

// Checks one kept item against the cache rules directly, so a reader that let a bad value through
// is caught here.
void CheckItem(const std::string& key, const DownloadItem& item, const fs::path& persistent) {
    if (item.m_Key != key) Broken("an item is listed under another key");
    if (!CacheRules::IsValidKey(item.m_Key)) Broken("a kept key breaks the rules");
    if (!CacheRules::IsValidRoot(item.m_Path)) Broken("a kept root breaks the rules");
    // The stored root starts with "/", and joining an absolute path would replace `persistent`.
    // relative_path() strips the slash, so "/ContentCache" gives "/fuzz/persistent/ContentCache".
    const fs::path root = base::NormalAbsolute(persistent / fs::path(item.m_Path).relative_path());
    auto inside = [&](const std::string& hash) {
        auto file = CacheRules::CacheFile(persistent, item.m_Path, item.m_Key, hash);
        if (!file) Broken("a kept version has no cache file: " + file.error());
        // The root itself is refused too: a version has to be a file below it.
        if (!base::IsInside(root, *file) || *file == root) Broken("a kept version's file leaves its root");
    };
    // An item may have no wanted hash; only a present one must lead to a file.
    if (!item.m_Hash.empty()) inside(item.m_Hash);
    for (const auto& [hash, crc] : item.m_CachedHash) {
        (void)crc;
        if (!CacheRules::IsValidHash(hash)) Broken("a kept version hash breaks the rules");
        inside(hash);
    }
}

bool SameItem(const DownloadItem& a, const DownloadItem& b) {
    if (a.m_Key != b.m_Key || a.m_Path != b.m_Path || a.m_Hash != b.m_Hash || a.m_Crc != b.m_Crc ||
        a.m_IsDone != b.m_IsDone || a.m_CachedHash.size() != b.m_CachedHash.size())
        return false;
    // The equal sizes checked above let one loop bound serve both iterators. The order of the
    // records has to match as well.
    auto ai = a.m_CachedHash.begin();
    for (auto bi = b.m_CachedHash.begin(); bi != b.m_CachedHash.end(); ++ai, ++bi)
        if (ai->first != bi->first || ai->second != bi->second) return false;
    return true;
}

}  // namespace

int FuzzCustomCachedList(const uint8_t* data, size_t size) {
    const fs::path persistent = "/fuzz/persistent";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CachedListRead first = ReadCachedList(text, persistent);
    // Either the list is refused whole or its good entries are kept, not both.
    if (!first.error.empty() && !first.items.empty()) Broken("an unreadable list kept items");
    for (const auto& [key, item] : first.items) {
        if (!item) Broken("a kept item is null");
        CheckItem(key, *item, persistent);
    }
    const std::string written = WriteCachedList(first.items);
    CachedListRead second = ReadCachedList(written, persistent);
    if (!second.error.empty()) Broken("the written list does not read back: " + second.error);
    if (!second.dropped.empty()) Broken("reading the written list dropped " + second.dropped.front());
    if (second.items.size() != first.items.size()) Broken("the written list has another number of items");
    for (const auto& [key, item] : first.items) {
        auto again = second.items.find(key);
        if (again == second.items.end() || !SameItem(*item, *again->second))
            Broken("an item does not read back the same");
    }
    return 0;
}

}  // namespace Common::Utils
