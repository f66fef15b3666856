// The custom downloader's cache list ("CustomCached.txt").
#include <memory>

#include "FuzzSeeds.h"
#include "boot/download/CachedList.h"
#include "boot/download/DownloadItem.h"
#include "boot/download/testing/CachedListFuzz.h"

// Hands each input to the cache list's fuzz entry point. Seeds builds real items and serialises
// them with WriteCachedList, so those texts follow the writer's own format, and adds hand-written
// texts for odd shapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Common::Utils::FuzzCustomCachedList(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    using namespace Common::Utils;
    auto item = [](const std::string& key, const std::string& root, const std::string& hash, uint32_t crc, bool done) {
        auto it = std::make_shared<DownloadItem>();
        it->m_Key = key;
        it->m_Path = root;
        it->m_Hash = hash;
        it->m_Crc = crc;
        it->m_IsDone = done;
        if (done) it->m_CachedHash.Set(hash, crc);
        return it;
    };
    CachedItems one{{"ui/main.bundle", item("ui/main.bundle", "/ContentCache", "9f2c0d", 305419896u, true)}};
    CachedItems many = one;
    many["b.bundle"] = item("b.bundle", "/ContentCache", "ff", 7, false);
    // 4000000000 is above INT32_MAX (2147483647) but fits uint32_t, so this entry exercises a crc
    // that a signed field could not hold.
    many["scripts.bundle"] = item("scripts.bundle", "/Other", "0123456789abcdef0123456789abcdef", 4000000000u, true);
    // Replaces the cached hash that item() had just set equal to m_Hash and m_Crc, giving a
    // finished item whose two records disagree.
    many["scripts.bundle"]->m_CachedHash.Set("aa", 1);
    SeedSet seeds;
    seeds.texts = {"", "{}", "null", WriteCachedList(one), WriteCachedList(many),
                   R"({"../x.bundle":{"m_Key":"../x.bundle","m_Path":"/ContentCache","m_CachedHash":{},"m_Hash":"aa","m_Crc":1,"m_IsDone":false}})",
                   std::string(20000, '{')};
    return seeds;
}
