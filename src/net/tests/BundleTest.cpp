// HTTPManager bundle requests: GetAssetBundle and CreateAssetBundleCache
// against a test server on 127.0.0.1.
#include "base/Hash.h"
#include "content/AssetBundle.h"
#include "content/BundleCache.h"
#include "content/build/ContentBuilder.h"
#include "net/BundleDownloadHandler.h"
#include "net/tests/NetTestSupport.h"

namespace {

using namespace nettest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;
using Common::Utils::BundleDownloadHandler;

// Adds a small valid bundle to the network fixture. Its bytes are built in memory for each test,
// so no sample file is needed and tests can compute its CRC.
class BundleTest : public NetTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as it prepares the manager, server and folders the tests
        // use.
        NetTest::SetUp();
        auto bytes = content::build::MakeBundleBytes({{"a.txt", "hello"}, {"b.json", "{}"}});
        ASSERT_TRUE(bytes) << bytes.error();
        bundle_ = *bytes;
    }
    std::string bundle_;
};

// Lists regular files only, as paths relative to the folder with forward slashes on every
// platform. The result is sorted because directory iteration has no fixed order.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // With an error code the iterator starts at its end for a missing folder instead of throwing,
    // so that case gives an empty list.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(BundleTest, GetAssetBundleHandsOverTheLoadedBundleOrTheFailure) {
    auto& server = Server();
    server.ServeBytes("/b/ui.bundle", bundle_);
    server.ServeStatus("/b/missing.bundle", 404, "no");
    server.ServeBytes("/b/junk.bundle", "not a zip archive");

    std::shared_ptr<content::AssetBundle> loaded;
    std::vector<std::pair<int64_t, std::string>> failures;
    int succeeded = 0;
    // Both callbacks capture locals by reference, so the test must keep running the engine until
    // the requests have finished.
    auto onSucceed = [&](std::shared_ptr<content::AssetBundle> b) {
        loaded = std::move(b);
        ++succeeded;
    };
    auto onFailed = [&](int64_t code, std::string message) {
        failures.emplace_back(code, std::move(message));
    };
    http_->GetAssetBundle(server.Url("/b/ui.bundle"), onSucceed, onFailed);
    http_->GetAssetBundle(server.Url("/b/missing.bundle"), onSucceed, onFailed);
    http_->GetAssetBundle(server.Url("/b/junk.bundle"), onSucceed, onFailed);
    http_->GetAssetBundle(server.Url("/b/missing.bundle"), onSucceed);  // no failure callback: ignored
    // Three callbacks are due: one success and two failures. The fourth request has no failure
    // callback and can be seen only by the server's second count for the missing bundle.
    ASSERT_TRUE(RunUntil(
        [&] { return succeeded + failures.size() == 3 && server.requestCount("/b/missing.bundle") == 2; }));
    // The server counts a request before the client has dealt with the reply. The extra steps give
    // the fourth request time to finish and would expose a surplus callback.
    for (int i = 0; i < 3; ++i) engine_->Step();

    EXPECT_EQ(succeeded, 1);
    ASSERT_TRUE(loaded);
    // The bundle takes its name from the last part of the URL path.
    EXPECT_EQ(loaded->name(), "ui.bundle");
    auto entry = loaded->ReadEntry("a.txt");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(*entry, "hello");

    ASSERT_EQ(failures.size(), 2u);
    // The requests may finish in any order. Sorting by code puts the 200 of the junk reply before
    // the 404.
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures[0].first, 200);  // a whole reply that is no bundle
    EXPECT_FALSE(failures[0].second.empty());
    EXPECT_EQ(failures[1].first, 404);
    EXPECT_FALSE(failures[1].second.empty());
}

TEST_F(BundleTest, CachedBundleRequestCommitsOnlyVerifiedDownloads) {
    auto& server = Server();
    server.ServeBytes("/b/ui.bundle", bundle_);
    server.ServeStatus("/b/gone.bundle", 404, "no");
    const uint32_t crc = base::Crc32(bundle_);
    // Mixed case on purpose: the cache lookup and the folder name further down use the lower-case
    // form.
    const std::string hash = "0123456789ABCDEF0123456789abcdef";
    auto cache = http_->bundleCache();
    EXPECT_EQ(cache->root(), persistent() / "AssetBundleCache");

    engine::LogCapture log;
    // The query must not become part of the bundle name; the version is later found under plain
    // "ui.bundle".
    auto good = http_->CreateAssetBundleCache(server.Url("/b/ui.bundle?v=2"), crc, hash);
    EXPECT_TRUE(log.Contains("Create asset bundle cache->" + server.Url("/b/ui.bundle?v=2")));
    // Creating the request doesn't start it, unlike GetAssetBundle above; it needs the Send below.
    EXPECT_FALSE(good->isSent());
    // A CRC of 0 turns the comparison off, so this download is committed without one.
    auto unchecked = http_->CreateAssetBundleCache(server.Url("/b/ui.bundle"), 0, "aa");
    // Flipping the lowest bit gives a value that is certain to differ from the right CRC.
    auto wrongCrc = http_->CreateAssetBundleCache(server.Url("/b/ui.bundle"), crc ^ 1u, "bb");
    auto gone = http_->CreateAssetBundleCache(server.Url("/b/gone.bundle"), 0, "cc");
    // Pointers to the local shared_ptrs are used so the list needs no copies of them.
    for (auto* r : {&good, &unchecked, &wrongCrc, &gone}) ASSERT_TRUE((*r)->Send(client()));
    ASSERT_TRUE(RunUntil(
        [&] { return good->isDone() && unchecked->isDone() && wrongCrc->isDone() && gone->isDone(); }));

    ASSERT_FALSE(good->isNetworkError()) << good->error();
    auto bundle = good->downloadHandlerAs<BundleDownloadHandler>()->assetBundle();
    ASSERT_TRUE(bundle) << bundle.error();
    EXPECT_TRUE((*bundle)->Contains("b.json"));
    EXPECT_TRUE(cache->IsVersionCached("ui.bundle", "0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(unchecked->downloadHandlerAs<BundleDownloadHandler>()->assetBundle());
    EXPECT_TRUE(cache->IsVersionCached("ui.bundle", "aa"));

    // The server delivered everything, but a CRC mismatch still counts as a network error, not an
    // HTTP error, and neither a bundle nor a cached version results.
    EXPECT_TRUE(wrongCrc->isNetworkError());
    EXPECT_THAT(wrongCrc->error(), HasSubstr("CRC"));
    EXPECT_FALSE(wrongCrc->downloadHandlerAs<BundleDownloadHandler>()->assetBundle());
    EXPECT_FALSE(cache->IsVersionCached("ui.bundle", "bb"));
    EXPECT_TRUE(gone->isHttpError());
    EXPECT_FALSE(cache->IsVersionCached("gone.bundle", "cc"));
    // Only the committed versions are on disk; no temporary file is left.
    EXPECT_EQ(FilesIn(cache->root()),
              (std::vector<std::string>{"ui.bundle/0123456789abcdef0123456789abcdef/__data",
                                        "ui.bundle/aa/__data"}));
    // Another cache object on the folder finds them.
    content::BundleCache again(cache->root());
    // A new cache object learns what is on disk through Scan, which shows that the committed
    // folders are enough to restore its state.
    again.Scan();
    EXPECT_TRUE(again.IsVersionCached("ui.bundle", "aa"));
}

TEST_F(BundleTest, CachedBundleRequestRefusesBadNamesAndHashes) {
    // A valid hash, so the cases that use it can fail only because of their URL.
    const char* hash = "00ff";
    struct Case {
        std::string url;
        std::string hash;
    };
    // The first three URLs yield no usable file name: an empty last part, no path at all, and
    // "..". The others pair a good URL with a hash that isn't hexadecimal, tries to leave the
    // folder, or has 33 digits, one more than the longest hash accepted above.
    const Case cases[] = {
        {"http://127.0.0.1:9/", hash},
        {"http://127.0.0.1:9", hash},
        {"http://127.0.0.1:9/b/..", hash},
        {"http://127.0.0.1:9/b/ui.bundle", "not-hex"},
        {"http://127.0.0.1:9/b/ui.bundle", ""},
        {"http://127.0.0.1:9/b/ui.bundle", "../../x"},
        {"http://127.0.0.1:9/b/ui.bundle", std::string(33, 'a')},
    };
    for (const auto& c : cases) {
        auto request = http_->CreateAssetBundleCache(c.url, 0, c.hash);
        // The request is finished without Send and no test server is started, so the refusal is
        // made on creation and needs no network.
        EXPECT_TRUE(request->isDone()) << c.url << " " << c.hash;
        EXPECT_TRUE(request->isNetworkError()) << c.url << " " << c.hash;
        EXPECT_THAT(request->error(), HasSubstr("refused")) << c.url << " " << c.hash;
    }
    // Refusal happens before anything is stored: no file appears anywhere below the persistent
    // folder, not only in the cache.
    EXPECT_TRUE(FilesIn(persistent()).empty());
}

}  // namespace
