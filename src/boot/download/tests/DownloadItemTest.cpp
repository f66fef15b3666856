// DownloadItem's pure parts: keys, URLs, cache paths, time limits and version records.
#include <gtest/gtest.h>

#include "boot/download/DownloadItem.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using Common::Utils::DownloadItem;

// Supplies the running engine that the cache path test needs for persistentDataPath; the time
// limit test does without it.
class DownloadItemTest : public engine::testing::HeadlessEngineTest {};

TEST(DownloadItemTimeout, GrowsWithTheSizeBetween20And120Seconds) {
    struct Case {
        uint64_t size;
        int seconds;
    };
    // The expected values fit one second per 102400 bytes, rounded down and held between 20 and
    // 120: 5242880 / 102400 = 51.2 gives 51, 1048576 gives 10 and is raised to 20, 20971520 gives
    // 204 and is cut to 120. Size 0 is apart: it gives 0, not the lower limit.
    for (Case c : {Case{1048576, 20}, Case{5242880, 51}, Case{20971520, 120}, Case{0, 0}, Case{1, 20},
                   Case{2048000, 20}, Case{2150400, 21}, Case{12288000, 120}})
        EXPECT_EQ(DownloadItem::TimeoutSeconds(c.size), c.seconds) << c.size;
}

TEST_F(DownloadItemTest, KeysAreTheUrlBelowTheContentServer) {
    Game::GameDefine::ASSETS_CDN_URL() = "http://cdn.test/dev";
    EXPECT_EQ(DownloadItem::GetUrlCachedKey("http://cdn.test/dev/ui/main.bundle"), "ui/main.bundle");
    // A URL of another server has no part to strip, so the whole URL becomes the key.
    EXPECT_EQ(DownloadItem::GetUrlCachedKey("http://other.test/x.bundle"), "http://other.test/x.bundle");
    EXPECT_EQ(DownloadItem::GetDownloadUrl("ui/main.bundle"), "http://cdn.test/dev/ui/main.bundle");
    // Without a content server address the URL stays whole (not stripped of every "/").
    Game::GameDefine::ASSETS_CDN_URL() = "";
    EXPECT_EQ(DownloadItem::GetUrlCachedKey("http://cdn.test/dev/ui/main.bundle"), "http://cdn.test/dev/ui/main.bundle");
}

TEST_F(DownloadItemTest, AVersionLiesInAFolderNamedAfterTheKey) {
    Game::GameDefine::ASSETS_CDN_URL() = "http://cdn.test/dev";
    DownloadItem item("http://cdn.test/dev/ui/main.bundle", "/ContentCache", "H1", 7, 100);
    EXPECT_EQ(item.m_Key, "ui/main.bundle");
    EXPECT_EQ(item.GetCachedFolderName(), "ui/main");
    EXPECT_EQ(item.GetCachePath("H1"), engine::Application::persistentDataPath() + "/ContentCache/ui/main/H1.bundle");
    // A hash that breaks the rules gives an empty path, which callers have to tell from a real
    // one.
    EXPECT_EQ(item.GetCachePath("../H1"), "");
    EXPECT_EQ(item.TotalSize(), 100u);
    EXPECT_EQ(item.RetryCount(), 4);
    DownloadItem plain;
    plain.m_Key = "noext";
    EXPECT_EQ(plain.GetCachedFolderName(), std::nullopt);
}

TEST_F(DownloadItemTest, VersionRecords) {
    DownloadItem item;
    item.m_Hash = "A";
    item.m_Crc = 1;
    item.UpdateCacedVersion("A", 1);
    // A recorded version counts only while `m_IsDone` is set, so the record made just before is
    // not enough.
    EXPECT_FALSE(item.IsVersionCached("A", 1));  // the last download did not succeed
    item.m_IsDone = true;
    EXPECT_TRUE(item.IsVersionCached("A", 1));
    // A CRC of 0 asks for the hash alone and matches whatever CRC is recorded.
    EXPECT_TRUE(item.IsVersionCached("A", 0));
    EXPECT_FALSE(item.IsVersionCached("A", 2));
    item.UpdateCacedVersion("A", 2);  // held: its CRC changes
    EXPECT_TRUE(item.IsVersionCached("A", 2));
    item.UpdateItem("/ContentCache", "B", 3, 10);
    // "X" is not recorded, so the call ignores its arguments and records the item's wanted
    // version, B with CRC 3.
    item.UpdateCacedVersion("X", 9);  // not held: the wanted version is recorded
    EXPECT_TRUE(item.IsVersionCached("B", 3));
    // Asking with CRC 0 rules out a mere CRC difference: "X" itself is missing.
    EXPECT_FALSE(item.IsVersionCached("X", 0));
    // An empty hash removes nothing, so A and B both remain; removing "A" afterwards leaves B.
    item.RemoveCachedHashList("", 0);
    EXPECT_EQ(item.m_CachedHash.size(), 2u);
    item.RemoveCachedHashList("A", 0);
    EXPECT_FALSE(item.IsVersionCached("A", 0));
    EXPECT_EQ(item.m_CachedHash.size(), 1u);
}

}  // namespace
