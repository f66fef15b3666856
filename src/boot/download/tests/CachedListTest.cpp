// "CustomCached.txt": its form, what is read back, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "base/testing/FuzzInputs.h"
#include "boot/download/CachedList.h"
#include "boot/download/DownloadItem.h"
#include "boot/download/testing/CachedListFuzz.h"

namespace {

using namespace Common::Utils;

// Only used to form paths; no test here creates this folder.
const std::filesystem::path kPersistent = "/data/persistent";

// Builds an item as a finished or an unfinished download leaves it: with `done` the wanted version
// is also recorded as held, otherwise the item has no held version.
std::shared_ptr<DownloadItem> Item(const std::string& key, const std::string& hash, uint32_t crc, bool done) {
    auto item = std::make_shared<DownloadItem>();
    item->m_Key = key;
    item->m_Path = "/ContentCache";
    item->m_Hash = hash;
    item->m_Crc = crc;
    item->m_IsDone = done;
    if (done) item->m_CachedHash.Set(hash, crc);
    return item;
}

// A broken promise aborts the test process instead of returning, so the 0 the callers compare with
// mostly shows that the call came back.
int Fuzz(const std::string& text) {
    return FuzzCustomCachedList(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CachedList, WritesOneLineAndReadsBackTheSixStoredMembers) {
    CachedItems items;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a CRC that passes
    // through a signed int on the way out or back would show.
    items["ui/main.bundle"] = Item("ui/main.bundle", "abc123", 4000000000u, true);
    items["b.bundle"] = Item("b.bundle", "ff", 7, false);
    // The hash and CRC stay the same and only the size changes, to 1234. It appears in the text
    // below, yet reads back as 0.
    items["ui/main.bundle"]->UpdateItem("/ContentCache", "abc123", 4000000000u, 1234);  // sizes are information only
    const std::string text = WriteCachedList(items);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Pins the member names, their order and the number forms exactly, because the text is
    // compared as a string and not as parsed JSON.
    EXPECT_NE(text.find(R"("ui/main.bundle":{"m_Key":"ui/main.bundle","m_Path":"/ContentCache",)"
                        R"("m_CachedHash":{"abc123":4000000000},"m_Hash":"abc123","m_Crc":4000000000,)"
                        R"("m_IsDone":true,"RetryCount":4,"TotalSize":1234,"CurrentSize":0,"Percent":0.0})"),
              std::string::npos)
        << text;

    CachedListRead read = ReadCachedList(text, kPersistent);
    ASSERT_TRUE(read.error.empty()) << read.error;
    EXPECT_TRUE(read.dropped.empty());
    ASSERT_EQ(read.items.size(), 2u);
    const DownloadItem& main = *read.items.at("ui/main.bundle");
    EXPECT_EQ(main.m_Key, "ui/main.bundle");
    EXPECT_EQ(main.m_Path, "/ContentCache");
    EXPECT_EQ(main.m_Hash, "abc123");
    EXPECT_EQ(main.m_Crc, 4000000000u);
    EXPECT_TRUE(main.m_IsDone);
    ASSERT_NE(main.m_CachedHash.Find("abc123"), nullptr);
    EXPECT_EQ(*main.m_CachedHash.Find("abc123"), 4000000000u);
    // The retry count and the size come back at their starting values, so a listed item begins its
    // next download with all its retries.
    EXPECT_EQ(main.RetryCount(), DownloadItem::MaxRetryCount);
    EXPECT_EQ(main.TotalSize(), 0u);
    EXPECT_FALSE(read.items.at("b.bundle")->m_IsDone);
}

TEST(CachedList, EntriesThatBreakTheRulesAreDroppedWithAReason) {
    // A valid neighbour for each bad entry: it has to survive, which shows that a bad entry costs
    // only itself and not the list.
    const std::string good = R"("ok.bundle":{"m_Key":"ok.bundle","m_Path":"/ContentCache","m_CachedHash":{"aa":1},"m_Hash":"aa","m_Crc":1,"m_IsDone":true})";
    struct Case {
        const char* what;
        std::string entry;
    };
    // Each entry breaks one rule. "...bundle" has no ".." segment, but its folder, the key up to
    // the last ".", would be "..". 4294967296 is 2^32, one more than a 32-bit CRC can hold. The
    // entries leave out members such as "m_IsDone", so the reason for the drop is the broken rule
    // named beside them.
    const Case cases[] = {
        {"a key with ..", R"("../../x.bundle":{"m_Key":"../../x.bundle","m_Path":"/ContentCache","m_Hash":"aa"})"},
        {"an absolute key", R"("/etc/x.bundle":{"m_Key":"/etc/x.bundle","m_Path":"/ContentCache","m_Hash":"aa"})"},
        {"a folder that climbs", R"("...bundle":{"m_Key":"...bundle","m_Path":"/ContentCache","m_Hash":"aa"})"},
        {"a root that climbs", R"("y.bundle":{"m_Key":"y.bundle","m_Path":"/../../tmp","m_Hash":"aa"})"},
        {"a hash with a slash", R"("y.bundle":{"m_Key":"y.bundle","m_Path":"/ContentCache","m_Hash":"a/../../b"})"},
        {"m_Key not its name", R"("y.bundle":{"m_Key":"z.bundle","m_Path":"/ContentCache","m_Hash":"aa"})"},
        {"a negative CRC", R"("y.bundle":{"m_Key":"y.bundle","m_Path":"/ContentCache","m_Hash":"aa","m_Crc":-1})"},
        {"a CRC past 32 bits", R"("y.bundle":{"m_Key":"y.bundle","m_Path":"/ContentCache","m_Hash":"aa","m_Crc":4294967296})"},
        {"not an object", R"("y.bundle":[1,2])"},
    };
    for (const Case& c : cases) {
        CachedListRead read = ReadCachedList("{" + good + "," + c.entry + "}", kPersistent);
        EXPECT_TRUE(read.error.empty()) << c.what;
        EXPECT_EQ(read.items.size(), 1u) << c.what;
        EXPECT_TRUE(read.items.count("ok.bundle")) << c.what;
        // One reason for each dropped entry, while `error` stays empty because the list as a whole
        // was readable.
        EXPECT_EQ(read.dropped.size(), 1u) << c.what;
        // The same text also goes through the write and read-back checks, which look at the entry
        // that was kept.
        EXPECT_EQ(Fuzz("{" + good + "," + c.entry + "}"), 0) << c.what;
    }
    // A bad version goes alone: the item and its good version stay.
    CachedListRead read = ReadCachedList(
        R"({"v.bundle":{"m_Key":"v.bundle","m_Path":"/ContentCache","m_CachedHash":{"../../x":1,"bb":2},"m_Hash":"bb","m_Crc":2,"m_IsDone":true}})",
        kPersistent);
    // "../../x" is dropped from the held versions and "bb" stays. The single reason in `dropped`
    // is for the version, so a non-empty `dropped` does not mean that an item is gone.
    ASSERT_EQ(read.items.size(), 1u);
    const DownloadItem& v = *read.items.at("v.bundle");
    EXPECT_EQ(v.m_CachedHash.size(), 1u);
    EXPECT_TRUE(v.IsVersionCached("bb", 2));
    EXPECT_EQ(read.dropped.size(), 1u);
}

TEST(CachedList, TextThatIsNoListGivesAnEmptyListAndAnError) {
    // The brackets balance, so only the nesting is at fault. A parser that recurses once per level
    // could run out of stack at 200000 levels instead of returning an error.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // "[]" and "null" are valid JSON but not objects, and the text with "trailing" starts with a
    // whole object. Parsing a good beginning is therefore not enough to be a list.
    for (const std::string& text :
         {std::string(), std::string("{"), std::string("[]"), std::string("null"), std::string("{\"a\":1} trailing"),
          std::string("\xff\xfe{}"), deep}) {
        CachedListRead read = ReadCachedList(text, kPersistent);
        // Cuts the message to 20 characters, or a failure would print the 400000 brackets.
        EXPECT_FALSE(read.error.empty()) << text.substr(0, 20);
        EXPECT_TRUE(read.items.empty());
        EXPECT_EQ(Fuzz(text), 0);
    }
}

// Inputs kept from fuzzing the reader (tests/fuzz/cached_list).
TEST(CachedList, KeptFuzzInputsHold) {
    // The input's name is in the message, so a failing comparison tells which kept file caused it.
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/cached_list"))
        EXPECT_EQ(FuzzCustomCachedList(input.data(), input.size()), 0) << input.name;
}

}  // namespace
