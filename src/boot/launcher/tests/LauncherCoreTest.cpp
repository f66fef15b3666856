/*
 * Checks the launcher's building blocks one by one, without a device or a running server: parsing
 * of lookup replies, address rewriting and masking, size and version texts, and the cached catalog
 * files. The record, settings and text tests are pure calls compared with fixed results, several
 * of them driven by small case tables. The cache validation tests write real files into a
 * temporary folder, run the validation and look at what is left. They share a fixture that
 * silences the console log while a test runs, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Hash.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherRecords.h"
#include "boot/launcher/LauncherSettings.h"
#include "boot/launcher/LauncherText.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Log.h"
#include "engine/web/testing/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using namespace Game;
using Common::Utils::ParseJsonRecord;

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// caller goes on. Binary mode keeps them unchanged, which the MD5 comparisons rely on.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// ---- reply records ----

TEST(LookupRecords, ServerLinkReplyCarriesTheHotUpdateRecordAsText) {
    // The payload is JSON text inside a JSON string, so it takes two parses: the first yields
    // "data" as plain text with its escapes removed, the second turns that text into the record.
    auto outer = ParseJsonRecord<ServerListData<std::string>>(
        R"({"code":200,"message":"ok","data":"{\"reviewVersion\":\"1\",\"updateUrl\":\"https://h/x\",\"gameServerUrl\":\"g\"}"})");
    // Two layers must hold before a field is read: the parse itself, and the record inside its
    // result.
    ASSERT_TRUE(outer && *outer);
    ASSERT_TRUE((*outer)->data);
    auto inner = ParseJsonRecord<QuarnelHotUpdateData>(*(*outer)->data);
    ASSERT_TRUE(inner && *inner);
    EXPECT_EQ((*inner)->updateUrl, "https://h/x");
    EXPECT_EQ((*inner)->gameServerUrl, "g");

    // No "data", or a null one: no payload.
    for (const char* text : {R"({"code":200})", R"({"code":200,"data":null})"}) {
        auto reply = ParseJsonRecord<ServerListData<std::string>>(text);
        ASSERT_TRUE(reply && *reply) << text;
        EXPECT_FALSE((*reply)->data) << text;
    }
}

TEST(LookupRecords, DeviceResourceUrl) {
    struct Case {
        const char* json;
        const char* url;
    };
    // The colon belongs to the port: "8080" gives "A:8080/res/12", while an empty and an absent
    // port both give "A/res/12" with no stray colon.
    const Case cases[] = {
        {R"({"resourceVersion":"12","server":{"address":"A","port":"8080","path":"res"}})", "A:8080/res/12"},
        {R"({"resourceVersion":"12","server":{"address":"A","port":"","path":"res"}})", "A/res/12"},
        {R"({"resourceVersion":"12","server":{"address":"A","path":"res"}})", "A/res/12"},
    };
    for (const auto& c : cases) {
        auto record = ParseJsonRecord<DeviceResource>(c.json);
        ASSERT_TRUE(record && *record) << c.json;
        ASSERT_TRUE((*record)->server) << c.json;
        EXPECT_EQ((*record)->GetUrl(), c.url) << c.json;
    }
    // A reply without a server still parses. The member stays empty, so callers have to check it
    // before they build an address.
    auto serverless = ParseJsonRecord<DeviceResource>(R"({"resourceVersion":"12"})");
    ASSERT_TRUE(serverless && *serverless);
    EXPECT_FALSE((*serverless)->server);
}

// ---- settings ----

TEST(LauncherSettingsTest, DebugRewriteSwapsHostAndPath) {
    LauncherSettings settings;
    // The address is built from the default settings and not written out, so the test holds when a
    // default host changes.
    const std::string url = "https://" + settings.hotUpdateHost + "/tally_online_hotupdate";
    EXPECT_EQ(RewriteForTestEnvironment(url, settings),
              "https://" + settings.testHotUpdateAddress + "/qpv_tally_test_hotupdate");

    engine::BuildSettings custom;
    custom.Set(LauncherSettings::kHotUpdateHostKey, "cdn.example");
    custom.Set(LauncherSettings::kTestHotUpdateAddressKey, "10.1.2.3:8000");
    custom.Set(LauncherSettings::kStoreHostKey, "store.example");
    auto read = LauncherSettings::From(custom);
    EXPECT_EQ(RewriteForTestEnvironment("http://cdn.example/tally_online_hotupdate", read),
              "http://10.1.2.3:8000/qpv_tally_test_hotupdate");
    EXPECT_EQ(StorePageUrl(read, "com.x.y"), "https://store.example/store/apps/details?id=com.x.y");
    EXPECT_EQ(StorePageUrl(LauncherSettings{}, "a"), "https://play.google.com/store/apps/details?id=a");
}

TEST(LauncherSettingsTest, AccessCodeIsMasked) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The mask replaces the value up to the next "&", "#" or blank, at every place it occurs. The
    // parameter name must match as a whole, so "zipcode=" and "barcode=" are left alone, and an
    // empty value gets no mask. Masking twice gives the same text, since "***" also turns into
    // "****".
    const Case cases[] = {
        {"https://h/ServerLink/server/getUrl4codeAndType?code=4b1f7d2e-9a63&type=all",
         "https://h/ServerLink/server/getUrl4codeAndType?code=****&type=all"},
        {"u?type=all&code=abc", "u?type=all&code=****"},
        {"u?code=abc#frag", "u?code=****#frag"},
        {"u?code=***&type=all", "u?code=****&type=all"},  // what the HTTP layer already masked
        {"u?zipcode=1&barcode=2", "u?zipcode=1&barcode=2"},
        {"u?code=", "u?code="},
        {"no url at all", "no url at all"},
        {"a ?code=x b ?code=y", "a ?code=**** b ?code=****"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskAccessCode(c.in), c.out) << c.in;
}

// ---- texts ----

TEST(LauncherTextTest, SizesAndPercentages) {
    // A megabyte is 1048576 bytes here: 52428800 / 1048576 = 50.
    EXPECT_EQ(LauncherText::Fixed2(LauncherText::Megabytes(52428800)), "50.00");
    EXPECT_EQ(LauncherText::Fixed1(LauncherText::Megabytes(52428800)), "50.0");
    // 1234 bytes are about 0.0012 MB, so a very small download reads as zero.
    EXPECT_EQ(LauncherText::Fixed2(LauncherText::Megabytes(1234)), "0.00");
    // Digits after the second decimal are cut, not rounded: 37.5399 gives 37.53. So 0.99999 stays
    // at 99.99, and 100 is not shown before the download is complete.
    EXPECT_EQ(LauncherText::TruncatedPercent(0.375399), 37.53);
    EXPECT_EQ(LauncherText::TruncatedPercent(0.99999), 99.99);
    EXPECT_EQ(LauncherText::TruncatedPercent(1.0), 100.0);
    // The percentage is passed in as finished text, so each caller picks its own number of
    // decimals.
    EXPECT_EQ(LauncherText::SizeReadout(1048576 * 2.5, 1048576 * 10, "25.0"), "2.5/10.0MB[25.0%]");
    EXPECT_EQ(LauncherText::TargetVersion(10203, "7"), "10203.7");
    EXPECT_EQ(LauncherText::Format("Version {0} needs {1}.", "10203.7", "50.00MB"),
              "Version 10203.7 needs 50.00MB.");
    EXPECT_EQ(LauncherText::Format("You have {0}, {1} is out", "10000", "10100"),
              "You have 10000, 10100 is out");
    // A text table entry whose placeholders are broken is shown as it is.
    EXPECT_EQ(LauncherText::Format("broken {", "x"), "broken {");
}

// ---- cache files ----

TEST(LauncherCacheTest, HashPathSwapsOnlyTheExtension) {
    EXPECT_EQ(LauncherCache::HashPathOf("/d/ContentCache/catalog.json"), "/d/ContentCache/catalog.hash");
    // The folder name contains "json" as well, so a plain search and replace over the whole path
    // would damage it.
    EXPECT_EQ(LauncherCache::HashPathOf("/home/a_json/ContentCache/catalog.json"),
              "/home/a_json/ContentCache/catalog.hash");
    // Without an extension to swap, ".hash" is appended.
    EXPECT_EQ(LauncherCache::HashPathOf("/d/catalog"), "/d/catalog.hash");
}

TEST(LauncherCacheTest, VersionRecordLiesBesideTheCatalog) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the last path segment is replaced, whatever the file is called. A host or folder that
    // contains "catalog" or "json" stays as it is, and a query such as "?v=3" is carried over.
    const Case cases[] = {
        {"http://127.0.0.1:8080/dev/catalog.json", "http://127.0.0.1:8080/dev/version.txt"},
        {"https://cdn/x/catalog_2024.01.json", "https://cdn/x/version.txt"},
        {"https://catalog.cdn.example/json/catalog.json", "https://catalog.cdn.example/json/version.txt"},
        {"https://cdn/x/catalog.json?v=3", "https://cdn/x/version.txt?v=3"},
        {"https://cdn/x/content.json", "https://cdn/x/version.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(LauncherCache::VersionUrlOf(c.in), c.out) << c.in;
}

class CacheValidation : public ::testing::Test {
  protected:
    void SetUp() override { engine::Log::SetConsoleEnabled(false); }
    // The console switch is global, so it has to be turned on again for the tests that follow.
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }
    base::testing::TempDir temp_;
    fs::path Dir() const { return temp_.path() / "ContentCache"; }
};

TEST_F(CacheValidation, MatchingPairsAndLoneCatalogsStay) {
    Write(Dir() / "catalog.json", "{}");
    Write(Dir() / "catalog.hash", base::Md5Hex("{}"));
    Write(Dir() / "other.json", "{\"x\":1}");  // no hash file: not checked
    // The capture has to exist before the call, or the line checked below would be missed.
    engine::LogCapture log;
    EXPECT_FALSE(LauncherCache::ValidateCachedCatalogs(Dir().string()));
    EXPECT_TRUE(fs::exists(Dir() / "catalog.json"));
    EXPECT_TRUE(fs::exists(Dir() / "catalog.hash"));
    EXPECT_TRUE(fs::exists(Dir() / "other.json"));
    EXPECT_TRUE(log.Contains("checkcached hash->" + base::Md5Hex("{}") + " fileMd5->" + base::Md5Hex("{}")));
}

TEST_F(CacheValidation, AMismatchEmptiesCatalogsAndHashes) {
    Write(Dir() / "catalog.json", "{}");
    // This has the form of an MD5 but is not the one of "{}", so the failure comes from the
    // comparison and not from an unreadable hash.
    Write(Dir() / "catalog.hash", "0123456789abcdef0123456789abcdef");
    Write(Dir() / "other.json", "{}");
    Write(Dir() / "sub" / "deep.hash", "x");
    Write(Dir() / "scripts" / "abc" / "__data", "bundle");
    EXPECT_TRUE(LauncherCache::ValidateCachedCatalogs(Dir().string()));
    EXPECT_FALSE(fs::exists(Dir() / "catalog.json"));
    EXPECT_FALSE(fs::exists(Dir() / "catalog.hash"));
    // This catalog had no hash file to disagree with. One mismatch is enough to drop the other
    // catalogs too.
    EXPECT_FALSE(fs::exists(Dir() / "other.json"));
    EXPECT_FALSE(fs::exists(Dir() / "sub" / "deep.hash"));
    EXPECT_TRUE(fs::exists(Dir() / "scripts" / "abc" / "__data"));  // bundles are the package's
}

TEST_F(CacheValidation, HashesWithoutCatalogsAreDropped) {
    Write(Dir() / "catalog.hash", "0123456789abcdef0123456789abcdef");
    Write(Dir() / "sub" / "deep.hash", "x");
    Write(Dir() / "sub" / "keep.json", "{}");  // only the folder itself is searched for catalogs
    // The result tells whether a mismatch was found, not whether files were removed: it is false
    // here although both hash files go.
    EXPECT_FALSE(LauncherCache::ValidateCachedCatalogs(Dir().string()));
    EXPECT_FALSE(fs::exists(Dir() / "catalog.hash"));
    EXPECT_FALSE(fs::exists(Dir() / "sub" / "deep.hash"));
    EXPECT_TRUE(fs::exists(Dir() / "sub" / "keep.json"));
    // A folder that does not exist yet, as on a first start, counts as nothing to validate.
    EXPECT_FALSE(LauncherCache::ValidateCachedCatalogs((temp_.path() / "missing").string()));
}

}  // namespace
