// The application version against the server's version record.
#include <gtest/gtest.h>

#include <ostream>

#include "LauncherHarness.h"
#include "base/Hash.h"
#include "data/FileHelper.h"
#include "engine/core/Application.h"

namespace {

using namespace launcher_test;

struct VersionCase {
    const char* name;
    const char* localAppVer;   // nullptr: the build's own (1.0.0)
    const char* serverRecord;  // nullptr: no version record on the server (404)
    bool prompt;               // the store prompt
    bool cancel;
    bool cacheEmptied;
    bool catalogChecked;  // and with it the download of the bundle the build does not ship
};
// Test names in ctest read as the case's name.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, DecidesBetweenStorePromptDowngradeAndCatalog) {
    const VersionCase& c = GetParam();
    Folder data;
    Server server(Sample().v1 / "server");
    if (c.serverRecord && *c.serverRecord == '\0') {
        // An empty 200 reply (Content-Length: 0).
        server.http().Get("/dev/version.txt", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
    } else if (c.serverRecord) {
        WriteText(server.folder() / "version.txt", c.serverRecord);
    } else {
        fs::remove(server.folder() / "version.txt");
    }
    server.Start();
    DeviceOptions options{
        .data = data.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
    auto device = std::make_unique<Device>(options);
    if (c.localAppVer)
        WriteText(device->Builtin() / "version.txt", VersionRecord(c.localAppVer, "0", "false", "1"));
    // Something cached by an earlier run.
    WriteText(device->Cache() / "scripts" / "0123456789abcdef0123456789abcdef" / "__data", "old");
    WriteText(device->Cache() / "notes.bin", "x");

    ASSERT_TRUE(device->RunToRest()) << device->LogText();
    EXPECT_EQ(device->PromptOpen(), c.prompt || c.catalogChecked) << device->LogText();
    EXPECT_EQ(device->Entered(), !c.prompt && !c.catalogChecked);
    if (c.catalogChecked) {
        // The server's version number and resource version.
        EXPECT_NE(device->PromptText().find("10000.2"), std::string::npos) << device->PromptText();
    }
    EXPECT_EQ(server.Requests("catalog.hash") > 0, c.catalogChecked);
    EXPECT_EQ(Common::Utils::FileHelper::GetFilesCount(device->Cache().string()) == 0, c.cacheEmptied);
    if (c.cacheEmptied) {
        EXPECT_TRUE(device->log().Contains("cached files left->0"));
    }
    if (!c.prompt) return;

    EXPECT_NE(device->PromptText().find("10000"), std::string::npos) << device->PromptText();
    EXPECT_NE(device->PromptText().find("10100"), std::string::npos) << device->PromptText();
    EXPECT_EQ(device->PromptHasCancel(), c.cancel);
    if (c.cancel) {
        device->Cancel();
        EXPECT_TRUE(device->Entered());
        EXPECT_TRUE(engine::Application::openedUrls().empty());
    } else {
        device->Confirm();
        EXPECT_FALSE(device->Entered());
        ASSERT_EQ(engine::Application::openedUrls().size(), 1u);
        EXPECT_EQ(engine::Application::openedUrls()[0],
                  "https://play.google.com/store/apps/details?id=" + engine::Application::identifier());
        EXPECT_TRUE(device->engine().QuitRequested());
    }
}

const std::string kLower = VersionRecord("0.9.0");
const std::string kEqual = VersionRecord("1.0.0");
const std::string kHigher0 = VersionRecord("1.1.0", "0");
const std::string kHigher1 = VersionRecord("1.1.0", "1");
const std::string kHigher2 = VersionRecord("1.1.0", "2");
const std::string kTenth = VersionRecord("1.10.0", "0");
const std::string kNotANumber = VersionRecord("1.1.0", "soon");
const char* const kPortalPage = "<html><head><title>Sign in to the network</title></head><body></body></html>";
const char* const kNoAppVer = "Version = { res_ver = \"2\", force_update = \"0\", }";

INSTANTIATE_TEST_SUITE_P(
    Launcher, VersionCheck,
    ::testing::Values(
        VersionCase{"ServerLowerEmptiesTheCache", nullptr, kLower.c_str(), false, false, true, false},
        VersionCase{"EqualChecksTheCatalog", nullptr, kEqual.c_str(), false, false, false, true},
        VersionCase{"HigherModeZeroPlays", nullptr, kHigher0.c_str(), false, false, false, false},
        VersionCase{"HigherModeOneOffersCancel", nullptr, kHigher1.c_str(), true, true, false, false},
        VersionCase{"HigherModeTwoOnlyGoesToTheStore", nullptr, kHigher2.c_str(), true, false, false, false},
        // 1.10 is newer than 1.9: numbers per component, not text.
        VersionCase{"VersionsCompareAsNumbers", "1.9.0", kTenth.c_str(), false, false, false, false},
        // A force mode that is not a whole number counts as 0.
        VersionCase{"UnreadableForceModePlays", nullptr, kNotANumber.c_str(), false, false, false, false},
        VersionCase{"NoVersionRecordPlays", nullptr, nullptr, false, false, false, false},
        // A 200 reply that is no version record is a failed download: a newer build keeps its cache.
        VersionCase{"PortalPageKeepsTheCache", "1.0.1", kPortalPage, false, false, false, false},
        VersionCase{"EmptyRecordKeepsTheCache", "1.0.1", "", false, false, false, false},
        VersionCase{"RecordWithoutAppVerKeepsTheCache", "1.0.1", kNoAppVer, false, false, false, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(VersionCheckStore, TheStorePageIsTheSameOnEveryPlatform) {
    Folder data;
    Server server(Sample().v1 / "server");
    WriteText(server.folder() / "version.txt", VersionRecord("1.1.0", "2"));
    server.Start();
    DeviceOptions options{.data = data.path(),
                          .builtin = Sample().v1 / "aa",
                          .lookupUrls = {server.LookupUrl()},
                          .settings = {{"launcher.store_host", "store.test"}}};
    auto device = std::make_unique<Device>(options);
    engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
    ASSERT_TRUE(device->RunToRest());
    ASSERT_TRUE(device->PromptOpen());
    device->Confirm();
    ASSERT_EQ(engine::Application::openedUrls().size(), 1u);
    EXPECT_EQ(engine::Application::openedUrls()[0],
              "https://store.test/store/apps/details?id=" + engine::Application::identifier());
}

// A changed catalog: the server's "del_cache" decides whether the cached catalogs
// and hashes of ten-character names go before the new catalog is fetched.
struct DelCacheCase {
    const char* name;
    const char* delCache;  // "": the record has no "del_cache" (on by default)
    bool deleted;
};
void PrintTo(const DelCacheCase& c, std::ostream* os) {
    *os << c.name;
}

class CatalogDelCache : public ::testing::TestWithParam<DelCacheCase> {};

TEST_P(CatalogDelCache, DecidesWhetherOldCatalogFilesGo) {
    const DelCacheCase& c = GetParam();
    Server server(Sample().v2 / "server");  // a catalog other than the built-in one
    WriteText(server.folder() / "version.txt", VersionRecord("1.0.0", "0", "false", "2", "true", c.delCache));
    server.Start();
    Folder data;
    DeviceOptions options{
        .data = data.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
    auto device = std::make_unique<Device>(options);
    // Catalogs of an earlier run with their (matching) hashes, so the start's cache
    // validation keeps them; one in a subfolder, one whose name is not ten characters.
    const std::string old = R"({"old":"catalog"})";
    const std::string oldHash = base::Md5Hex(old);
    const fs::path cache = device->Cache();
    const std::vector<fs::path> tenChars = {cache / "0123456789.json", cache / "0123456789.hash",
                                            cache / "sub" / "abcdefghij.json", cache / "sub" / "abcdefghij.hash"};
    const std::vector<fs::path> others = {cache / "catalog_9.json", cache / "catalog_9.hash"};
    for (const auto& p : {tenChars, others}) {
        for (const auto& file : p) WriteText(file, file.extension() == ".json" ? old : oldHash);
    }

    ASSERT_TRUE(device->RunToRest()) << device->LogText();
    // The new catalog was fetched and its bundles are offered.
    EXPECT_TRUE(device->PromptOpen()) << device->LogText();
    EXPECT_EQ(server.Requests("/dev/catalog.json"), 1u);
    for (const auto& file : tenChars) EXPECT_EQ(fs::exists(file), !c.deleted) << file;
    for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(Launcher, CatalogDelCache,
                         ::testing::Values(DelCacheCase{"MissingMeansOn", "", true},
                                           DelCacheCase{"OffKeepsThem", "false", false}),
                         [](const ::testing::TestParamInfo<DelCacheCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
