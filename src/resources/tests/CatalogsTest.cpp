// ResManager's catalog side: runtime data, catalog URLs and paths, the remote
// hash, catalog loads, the download list, sizes, downloads and cache clearing,
// and the bundle-name map. Content comes from the packed sample, served on
// 127.0.0.1 by the content server.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "base/Paths.h"
#include "content/EngineWebTransport.h"
#include "content/ResourceLocator.h"
#include "content/server/ContentServer.h"
#include "engine/web/WebClient.h"
#include "engine/web/testing/TestHttpServer.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/ResourcesLua.h"
#include "resources/tests/ResourcesFixture.h"

using namespace restest;
using Common::Extend::ContentLoadEx;
using content::AssetBundleRequestOptions;
using content::AsyncOperationHandle;
using content::AsyncOperationStatus;
using content::LocationList;
using content::LocationPtr;
using content::ResourceLocationBase;

namespace {

// A 32-digit hex hash made from a small number.
std::string Hex(int n) {
    // Distinct non-negative numbers give distinct hashes: Hex(3) is thirty-one 'a' and a 3, and
    // Hex(12) is thirty 'a' and 12. Padding with 'a' keeps each character a valid hex digit, which
    // matters because the download list turns away hashes such as "zz".
    std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), 'a') + digits;
}

// Key, internal id, bundle name and hash are separate arguments so that a test can make them
// disagree, for example a harmless key with the bundle name "../f". The options travel as the
// location's data, which is where content::BundleOptions looks them up in the checks below.
LocationPtr BundleAt(const std::string& key, const std::string& id, const std::string& bundleName,
                     const std::string& hash, int64_t size, uint32_t crc = 0) {
    auto location = std::make_shared<ResourceLocationBase>(key, id, content::kAssetBundleProvider,
                                                           content::types::AssetBundle);
    AssetBundleRequestOptions options;
    options.Hash = hash;
    options.Crc = crc;
    options.BundleName = bundleName;
    options.BundleSize = size;
    location->SetData(options);
    return location;
}

// "<name>_<hash>.bundle" on the content server.
LocationPtr Remote(const std::string& name, const std::string& hash, int64_t size, uint32_t crc = 0) {
    // The hash goes into the key but not into the URL. Remote("c", Hex(3), 40) and Remote("c",
    // Hex(4), 40) therefore have two keys and one address, and differ as versions of the same
    // bundle. The server token stays unresolved here.
    return BundleAt(name + "_" + hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + name + ".bundle",
                    name, hash, size, crc);
}

// Keeps the order of the list, so comparing the result with a vector checks the order of a
// download list as well as its content.
std::vector<std::string> KeysOf(const LocationList& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l->PrimaryKey());
    return out;
}

// Stands in for the custom downloader's cache. Nothing is on disk: a test states what is cached by
// inserting pairs of resolved URL and hash into `held`.
class FakeCustomCache : public Common::Extend::ICustomBundleCache {
  public:
    std::set<std::pair<std::string, std::string>> held;  // url, hash
    // URL and hash must both match, so another version under the same URL counts as missing. The
    // CRC argument is ignored.
    bool IsUrlCached(const std::string& url, const std::string& hash, uint32_t) override {
        return held.count({url, hash}) > 0;
    }
    std::string GetUrlCachedPath(const std::string& url, const std::string& hash) override {
        // A miss hands the URL back unchanged; a hit gives a made-up path that has no file behind
        // it.
        return held.count({url, hash}) ? "/custom/" + hash + ".bundle" : url;
    }
};

// Each test gets its own content server on the loopback address, its own web client and a
// transport that joins the client to the package. Setup builds them in that order. Teardown
// detaches the transport, closes the client and then stops the server, before the base fixture
// takes the package down.
class CatalogsTest : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        // A failed ASSERT in the base setup leaves just that function, so it has to be asked for
        // here; otherwise the lines below would use a package that may not exist.
        if (HasFatalFailure()) return;
        runtime = base::Generic(package->RuntimePath());
        cacheFolder = base::Generic(package->CacheFolder());
        server = std::make_unique<content::server::ContentServer>(dir.path() / "out" / "server");
        server->SetRequestLogging(false);
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The base URL
        // is therefore read after the bind.
        auto port = server->Bind("127.0.0.1", 0);
        ASSERT_TRUE(port) << port.error();
        server->Start();
        cdn = server->BaseUrl();
        // A client of the test's own: closing it closes its kept-alive connections,
        // so the servers stop at once.
        webClient = std::make_unique<engine::WebClient>();
        transport = std::make_unique<content::EngineWebTransport>(webClient.get());
        package->SetTransport(transport.get());
    }
    void TearDown() override {
        // The client's connections go first, because a server with kept-alive connections still
        // open would not stop at once.
        CloseConnections();
        if (server) server->Stop();
        ResourcesTest::TearDown();
    }
    void CloseConnections() {
        // The order matters: the package was given a raw pointer to the transport, and the
        // transport one to the web client, so each user lets go before the thing it uses is
        // destroyed. A second call is harmless, which lets a test call this early and teardown
        // call it again.
        if (package) package->SetTransport(nullptr);
        transport.reset();
        webClient.reset();
    }

    // The version record the launcher downloaded: picks the download path.
    static void UseCustomDownloader(bool on) {
        // Gives the text {custom_downloader="true",} or the same with "false". The record lives
        // outside the fixture and outlasts a test, so every test here that builds a download list
        // sets it first instead of relying on what was left behind.
        Game::GameDefine::VersionInfo::TarStr() =
            std::string("{custom_downloader=\"") + (on ? "true" : "false") + "\",}";
    }
    // What the launcher does once the package is up: redirect rule, built-in map, server address.
    void LauncherSetUp() {
        ContentLoadEx::Init();
        ContentLoadEx::ResetTransformFunc();
        auto text = base::ReadFile(package->RuntimePath() / "catalog.json");
        ASSERT_TRUE(text);
        // The bundle-name map is built once and then kept, so this call decides its content for
        // the rest of the test. It has to come before a download list or a lookup could build the
        // map from something else.
        res->GetAssetBundleMap(std::string_view(text.value()));
        Game::GameDefine::ASSETS_CDN_URL() = cdn;
        ASSERT_TRUE(ResManager::PublishContentServerAddress());
    }
    // Puts a version of a bundle into the package's cache.
    void Cache(const std::string& name, const std::string& hash) {
        // The file is written inside the cache folder under a name of its own and then handed to
        // Commit. Its content matches no real bundle, which is enough for tests that ask just
        // which versions are recorded as cached.
        const fs::path file = package->CacheFolder() / ("incoming-" + name + hash);
        fs::create_directories(package->CacheFolder());
        ASSERT_TRUE(base::WriteFileAtomic(file, "bytes"));
        ASSERT_TRUE(package->BundleCache().Commit(name, hash, file));
    }
    bool Wait(const AsyncOperationHandle& h) {
        // A failed operation is done too, so a true result says nothing about success; callers
        // check the status separately.
        return StepUntil([&] { return h.IsDone(); });
    }
    std::shared_ptr<content::ResourceLocationMap> Map(
        const std::vector<std::pair<std::string, LocationPtr>>& entries) {
        // Entries are added in the order given. The tests rely on that: the first entry for a
        // bundle name can decide for later ones, and the expected download list follows the same
        // order.
        auto map = std::make_shared<content::ResourceLocationMap>("Downloaded");
        for (const auto& [key, location] : entries) map->Add(key, location);
        return map;
    }

    std::string runtime, cacheFolder, cdn;
    std::unique_ptr<content::server::ContentServer> server;
    // Members are destroyed in reverse order, so the transport still goes before the client it
    // points to if teardown has not reset them.
    std::unique_ptr<engine::WebClient> webClient;
    std::unique_ptr<content::EngineWebTransport> transport;
    int owner = 7;  // any value owns loads
};

}  // namespace

// ---- runtime data and catalog locations ----

TEST_F(CatalogsTest, RuntimeDataLoadsUnderItsOwnerAndReachesTheCallback) {
    // The callback stores copies of the handle, so both the number of calls and the identity of
    // the handle can be checked afterwards.
    std::vector<AsyncOperationHandle> seen;
    AsyncOperationHandle h =
        res->ALoadRuntimeData(owner, [&](const AsyncOperationHandle& done) { seen.push_back(done); });
    ASSERT_TRUE(Wait(h));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    const auto* data = h.ResultAs<content::RuntimeData>();
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->CatalogLocations.empty());
    // The location still carries the raw token: loading the runtime data does not resolve the
    // server address.
    EXPECT_EQ(data->CatalogLocations[0]->InternalId(), "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash");
    // Being done does not promise that the callback has already run, so one more frame passes
    // before the calls are counted.
    Step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0] == h);
    EXPECT_EQ(res->ObjectAssetCount(owner), 1u);
    res->AUnload(owner);
    // The owner's registration was what kept the operation alive; once it is unloaded, the test's
    // own copy of the handle is no longer valid.
    EXPECT_FALSE(h.IsValid());

    // A package without settings.json: the operation fails, the callback still runs.
    fs::remove(package->RuntimePath() / "settings.json");
    // Without the clear, the call from the successful load would still be counted and the size
    // below would be 2.
    seen.clear();
    AsyncOperationHandle failed =
        res->ALoadRuntimeData(owner, [&](const AsyncOperationHandle& done) { seen.push_back(done); });
    ASSERT_TRUE(Wait(failed));
    Step();
    EXPECT_EQ(failed.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(seen.size(), 1u);
    res->AUnload(owner);
}

TEST_F(CatalogsTest, RemoteCatalogUrlSwapsEveryHashSuffixAndResolvesTheServerToken) {
    // Builds runtime data with one catalog location per id, in order. The id serves as both
    // primary key and internal id.
    auto data = [](std::vector<std::string> ids) {
        content::RuntimeData d;
        for (auto& id : ids)
            d.CatalogLocations.push_back(std::make_shared<ResourceLocationBase>(
                id, id, content::kTextDataProvider, content::types::String));
        return d;
    };
    // Before the address is published the token stays.
    EXPECT_EQ(res->AGetRemoteCatalogUrl(data({"{Game.GameDefine.ASSETS_CDN_URL}/catalog_1.hash"})),
              "{Game.GameDefine.ASSETS_CDN_URL}/catalog_1.json");
    ASSERT_TRUE(ResManager::PublishContentServerAddress(cdn));
    struct Case {
        std::vector<std::string> ids;
        std::optional<std::string> expected;
    };
    // An empty list gives no URL, and with two locations the first one decides. Every ".hash" is
    // replaced, also inside a folder name: x.hash/catalog.hash becomes x.json/catalog.json. An id
    // without ".hash" just has its token resolved.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"{Game.GameDefine.ASSETS_CDN_URL}/catalog_1.hash", "{content.RuntimePath}/catalog.json"},
         cdn + "/catalog_1.json"},
        {{"http://127.0.0.1:9/x.hash/catalog.hash"}, "http://127.0.0.1:9/x.json/catalog.json"},
        {{"{content.RuntimePath}/catalog.json"}, runtime + "/catalog.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(res->AGetRemoteCatalogUrl(data(c.ids)), c.expected);

    // A new address replaces the old one.
    ASSERT_TRUE(ResManager::PublishContentServerAddress("http://127.0.0.1:9"));
    EXPECT_EQ(res->AGetRemoteCatalogUrl(data({"{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash"})),
              "http://127.0.0.1:9/catalog.json");
}

TEST_F(CatalogsTest, CachedCatalogPathTakesOnlyAPlainFileNameIntoTheCacheFolder) {
    struct Case {
        std::string url;
        std::optional<std::string> file;  // nothing: refused
    };
    // The query and fragment are cut off before the last path part is taken:
    // "catalog_1.json?t=123&x=/../../y" gives catalog_1.json, while the other order would give y.
    // A backslash separates parts as a slash does, so "a\.." ends in ".." and is refused like an
    // empty name or ".".
    const std::vector<Case> cases = {
        {cdn + "/catalog_1.json", "catalog_1.json"},
        {cdn + "/v2/catalog_1.json?t=123&x=/../../y", "catalog_1.json"},
        {cdn + "/version.txt#top", "version.txt"},
        {"catalog.json", "catalog.json"},
        {"C:\\content\\catalog.json", "catalog.json"},
        {"", std::nullopt},
        {cdn + "/", std::nullopt},
        {cdn + "/.", std::nullopt},
        {cdn + "/..", std::nullopt},
        {cdn + "/..?name=catalog.json", std::nullopt},
        {cdn + "/a\\..", std::nullopt},
        {"?", std::nullopt},
    };
    for (const auto& c : cases) {
        auto path = res->AGetCachedCatalogUrl(c.url);
        if (!c.file) {
            // A refused URL has no path to compare, so the loop moves on; the message shows the
            // path that was wrongly produced.
            EXPECT_FALSE(path) << c.url << " gave " << (path ? path.value() : "");
            continue;
        }
        ASSERT_TRUE(path) << c.url << ": " << path.error();
        EXPECT_EQ(path.value(), cacheFolder + "/" + *c.file) << c.url;
        // Checks containment separately from the string comparison, so an expected value mistyped
        // in the table could not hide a path that leaves the cache folder.
        EXPECT_TRUE(base::IsInside(package->CacheFolder(), path.value()));
    }
}

TEST_F(CatalogsTest, CheckCatalogReadsTheHashFileBesideTheCatalog) {
    engine::TestHttpServer http;
    ASSERT_TRUE(http.ok()) << http.startError();
    http.ServeBytes("/a.hash/catalog_1.hash", "0123456789abcdef0123456789abcdef", "text/plain");

    // The test server answers just under /a.hash/catalog_1.hash, so success proves that ".json"
    // was replaced in the folder name as well as in the file name.
    AsyncOperationHandle h = res->CheckCatalog(http.Url("/a.json/catalog_1.json"), owner);
    ASSERT_TRUE(Wait(h));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    ASSERT_NE(h.ResultAs<std::string>(), nullptr);
    EXPECT_EQ(*h.ResultAs<std::string>(), "0123456789abcdef0123456789abcdef");
    // One request means that the hash file was fetched once and not asked for again.
    EXPECT_EQ(http.requestCount("/a.hash/catalog_1.hash"), 1u);
    EXPECT_EQ(res->ObjectAssetCount(owner), 1u);

    // The content server's own hash file: the catalog's MD5.
    AsyncOperationHandle sample = res->CheckCatalog(cdn + "/catalog.json", owner);
    ASSERT_TRUE(Wait(sample));
    ASSERT_EQ(sample.Status(), AsyncOperationStatus::Succeeded) << sample.OperationException();
    // The hash served beside the catalog must equal the one computed when the sample was packed,
    // since the two are what a version check compares.
    EXPECT_EQ(*sample.ResultAs<std::string>(), built.catalogHash);

    // Nothing there: a failed status, and the callback still gets the handle.
    int calls = 0;
    AsyncOperationHandle missing =
        res->CheckCatalog(http.Url("/none/catalog.json"), owner, [&](const AsyncOperationHandle& d) {
            ++calls;
            EXPECT_EQ(d.Status(), AsyncOperationStatus::Failed);
        });
    ASSERT_TRUE(Wait(missing));
    Step();
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(calls, 1);
    res->AUnload(owner);
    // One unload clears the owner's count after two successful checks and one failed one, so a
    // failure leaves no registration behind.
    EXPECT_EQ(res->ObjectAssetCount(owner), 0u);
    // The second server is a local variable and is destroyed at the end of this body, before
    // teardown runs. Closing the connections here keeps its shutdown from waiting on them.
    CloseConnections();
}

// ---- catalog loads ----

TEST_F(CatalogsTest, UpdateCatalogsSwapsTheLocatorsOnlyOnceTheNewCatalogHasLoaded) {
    const auto before = package->ResourceLocators();
    ASSERT_EQ(before.size(), 1u);

    // A remote catalog: while it is on its way the old catalog keeps serving.
    AsyncOperationHandle h = res->UpdateCatalogs(cdn + "/catalog.json", owner);
    // No frame has passed since the call, so this sees the state while the load is pending: the
    // old locator must still be in place.
    EXPECT_EQ(package->ResourceLocators(), before);
    ASSERT_TRUE(Wait(h));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    const auto* loaded = h.ResultAs<content::LocatorPtr>();
    // The result is a pointer to a shared pointer, and both levels are checked before the locator
    // is used below.
    ASSERT_TRUE(loaded && *loaded);
    ASSERT_EQ(package->ResourceLocators().size(), 1u);
    // The single locator is the very object the operation returned, so the new catalog replaced
    // the old one and was not added beside it.
    EXPECT_EQ(package->ResourceLocators()[0], *loaded);
    EXPECT_NE(dynamic_cast<const content::ResourceLocationMap*>(loaded->get()), nullptr);
    const auto current = package->ResourceLocators();

    // A damaged cached catalog and a missing one: the load fails, the catalog in use stays.
    const fs::path damaged = package->CacheFolder() / "catalog.json";
    fs::create_directories(damaged.parent_path());
    ASSERT_TRUE(base::WriteFileAtomic(damaged, "{\"version\": 1, \"locations\": [ {\"primaryKey\""));
    // The first path exists but its JSON breaks off in the middle of an entry; the second does not
    // exist. Parse errors and read errors must both leave the locators as they were.
    for (const std::string& path : {base::Generic(damaged), cacheFolder + "/absent.json"}) {
        int calls = 0;
        AsyncOperationHandle bad =
            res->UpdateCatalogs(path, owner, [&](const AsyncOperationHandle&) { ++calls; });
        ASSERT_TRUE(Wait(bad));
        Step();
        EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed) << path;
        EXPECT_EQ(calls, 1) << path;
        // Compares the locator pointers, so even a reload of an equal catalog into a new object
        // would be noticed.
        EXPECT_EQ(package->ResourceLocators(), current) << path;
    }
    // Content still resolves through it.
    AsyncOperationHandle text = package->LoadAssetAsync(std::string(kText), content::types::TextAsset);
    ASSERT_TRUE(Wait(text));
    EXPECT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.OperationException();
    // This load went straight to the package and is not registered under the owner, so AUnload
    // would not release it.
    text.Release();
    res->AUnload(owner);
}

// ---- the download list ----

TEST_F(CatalogsTest, DownloadListWithThePackagesDownloader) {
    UseCustomDownloader(false);
    ASSERT_TRUE(ResManager::PublishContentServerAddress(cdn));
    const std::string hc3 = Hex(3), hc4 = Hex(4), ha0 = Hex(10), ha1 = Hex(11), hb2 = Hex(12), hb5 = Hex(15);
    // The cache starts with c in one version, a in an outdated version and b in two versions, one
    // of them the wanted one. The partial file below belongs to the version of a that is still to
    // be fetched.
    Cache("c", hc3);
    Cache("a", ha0);  // an older version of a
    Cache("b", hb2);
    Cache("b", hb5);
    // A download of the wanted version of a that was cut off: kept for resuming.
    const fs::path partial = package->BundleCache().PartialFilePath("a", ha1).value();
    fs::create_directories(partial.parent_path());
    ASSERT_TRUE(base::WriteFileAtomic(partial, "half"));

    auto c3 = Remote("c", hc3, 40);
    // Same bundle name as c3 with another hash. Whichever of the two the map offers first settles
    // whether c is listed.
    auto c4 = Remote("c", hc4, 40);
    auto a = Remote("a", ha1, 100);
    auto b = Remote("b", hb2, 70);
    auto e = Remote("e", Hex(20), 5);
    auto local =
        BundleAt("local_" + Hex(6) + ".bundle", "{content.RuntimePath}/local.bundle", "local", Hex(6), 30);
    auto zip = BundleAt("d_" + Hex(7) + ".zip", "{Game.GameDefine.ASSETS_CDN_URL}/d.zip", "d", Hex(7), 30);
    auto climbs = BundleAt("../evil_" + Hex(8) + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/evil.bundle",
                           "evil", Hex(8), 30);
    // Here the key is a plain name and the bundle name climbs out of its folder, the reverse of
    // the entry above where the key does. Each has to be checked on its own.
    auto badName =
        BundleAt("f_" + Hex(9) + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/f.bundle", "../f", Hex(9), 30);
    // "zz" is neither hex nor 32 digits long, so it cannot name a version folder in the cache.
    auto badHash = BundleAt("g_zz.bundle", "{Game.GameDefine.ASSETS_CDN_URL}/g.bundle", "g", "zz", 30);
    auto asset = std::make_shared<ResourceLocationBase>("Assets/Scripts/Main.txt", "Assets/Scripts/Main.txt",
                                                        content::kBundledAssetProvider,
                                                        content::types::TextAsset, LocationList{a});
    auto map = Map({
        {"Assets/Scripts/Main.txt", asset},  // not a bundle location
        {"label_shared", c3},                // c met first: cached, so c stays out...
        {c4->PrimaryKey(), c4},              // ...even though this version is not cached
        {a->PrimaryKey(), a},                // to fetch; its older version is dropped
        {"label_a", a},                      // the same bundle again: listed once
        {b->PrimaryKey(), b},                // cached: nothing to fetch, cache kept
        {local->PrimaryKey(), local},        // inside the application
        {zip->PrimaryKey(), zip},            // not a ".bundle" key
        {climbs->PrimaryKey(), climbs},      // unusable names and hashes
        {badName->PrimaryKey(), badName},
        {badHash->PrimaryKey(), badHash},
        {e->PrimaryKey(), e},
    });

    // The capture has to exist before the list is built, because the skip messages checked further
    // down are written during that call.
    engine::LogCapture log;
    LocationList keyList{c3};  // whatever was there before is replaced
    ResManager::KeyList keys = res->CullAndConvertValidKeyList(*map, keyList);
    EXPECT_EQ(KeysOf(keyList), (std::vector<std::string>{a->PrimaryKey(), e->PrimaryKey()}));

    ASSERT_EQ(keys.size(), 1u);
    const LocationPtr* carrier = std::get_if<LocationPtr>(&keys[0]);
    // Both the variant's type and the pointer inside it are checked, since everything below
    // dereferences them.
    ASSERT_TRUE(carrier && *carrier);
    EXPECT_EQ((*carrier)->PrimaryKey(), "Update Res");
    EXPECT_EQ((*carrier)->InternalId(), runtime + "/settings.json");
    EXPECT_EQ((*carrier)->ProviderId(), content::kJsonAssetProvider);
    EXPECT_EQ((*carrier)->ResourceType(), content::types::String);
    // The carrier is a made-up location whose dependencies are the bundles to fetch. Passing this
    // one key to the size, download and clear calls covers the whole list.
    EXPECT_EQ((*carrier)->Dependencies(), keyList);

    content::BundleCache& cache = package->BundleCache();
    EXPECT_FALSE(cache.IsVersionCached("a", ha0));
    // Dropping the old version must remove its folder as well as its cache record.
    EXPECT_FALSE(fs::exists(package->CacheFolder() / "a" / ha0));
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(cache.IsVersionCached("c", hc3));
    EXPECT_TRUE(cache.IsVersionCached("b", hb2));
    // The other version of b stays too. Old versions are dropped when the wanted one has to be
    // fetched, as with a, and b has nothing to fetch.
    EXPECT_TRUE(cache.IsVersionCached("b", hb5));
    EXPECT_TRUE(log.Contains("CullAndConvertValidKeyList skips bundle ../evil_"));
    EXPECT_TRUE(log.Contains("CullAndConvertValidKeyList skips bundle f_"));
    EXPECT_TRUE(log.Contains("CullAndConvertValidKeyList skips bundle g_zz.bundle"));

    // The size of the carrier is the size of its bundles.
    AsyncOperationHandle size = res->GetDownloadSizeAsync(keys, owner);
    ASSERT_TRUE(Wait(size));
    ASSERT_NE(size.ResultAs<int64_t>(), nullptr);
    // 100 for a plus 5 for e. The cached b with 70 and the two versions of c with 40 each add
    // nothing.
    EXPECT_EQ(*size.ResultAs<int64_t>(), 105);
    res->AUnload(owner);

    // An empty map: one carrier without dependencies and nothing to fetch.
    keys = res->CullAndConvertValidKeyList(*Map({}), keyList);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(std::get<LocationPtr>(keys[0])->Dependencies().empty());
    // The two entries left from the first call are gone: the list is cleared even when there is
    // nothing to put into it.
    EXPECT_TRUE(keyList.empty());
}

TEST_F(CatalogsTest, DownloadListWithTheCustomDownloader) {
    // Set before the launcher steps and the list, so that the custom path is in force from the
    // start.
    UseCustomDownloader(true);
    LauncherSetUp();
    const auto* scripts = Bundle("scripts");
    const auto* audio = Bundle("audio");
    ASSERT_TRUE(scripts && audio);
    auto custom = std::make_shared<FakeCustomCache>();
    res->SetCustomDownloader(custom);
    // The cache is keyed by the resolved address while the locations carry the token, so a hit for
    // x proves that the token was resolved before the cache was asked.
    custom->held.insert({cdn + "/x.bundle", Hex(1)});
    custom->held.insert({cdn + "/y.bundle", Hex(2)});  // another version of y
    // A version of y in the package's own cache that nobody wants. The package's downloader would
    // drop it while listing y; the last check shows that this path does not.
    Cache("y", Hex(9));

    auto shipped =
        Remote("scripts", scripts->hash, scripts->size, scripts->crc);  // same CRC as the built-in copy
    // The audio bundle is on the server but not among the built-in ones, so matching hash, size
    // and CRC cannot keep it off the list.
    auto remoteOnly = Remote("audio", audio->hash, audio->size, audio->crc);
    auto held = Remote("x", Hex(1), 10);
    auto otherVersion = Remote("y", Hex(3), 10);
    auto map = Map({{shipped->PrimaryKey(), shipped},
                    {remoteOnly->PrimaryKey(), remoteOnly},
                    {held->PrimaryKey(), held},
                    {otherVersion->PrimaryKey(), otherVersion}});
    LocationList keyList;
    ResManager::KeyList keys = res->CullAndConvertValidKeyList(*map, keyList);
    // The built-in scripts bundle is left out, and so is x, held with Hex(1). For y the custom
    // cache holds Hex(2) while Hex(3) is wanted, so y is listed.
    EXPECT_EQ(KeysOf(keyList),
              (std::vector<std::string>{remoteOnly->PrimaryKey(), otherVersion->PrimaryKey()}));
    EXPECT_EQ(std::get<LocationPtr>(keys[0])->Dependencies(), keyList);
    // The custom path leaves the package's cache alone.
    EXPECT_TRUE(package->BundleCache().IsVersionCached("y", Hex(9)));
}

TEST_F(CatalogsTest, SizeDownloadAndCacheClearingOverTheBuiltInCatalog) {
    UseCustomDownloader(false);
    LauncherSetUp();
    const auto* audio = Bundle("audio");
    ASSERT_NE(audio, nullptr);
    // The list builder takes the concrete map type. The pointer is borrowed from the package, so
    // the locator must stay registered for as long as it is used here.
    auto* builtin =
        dynamic_cast<const content::ResourceLocationMap*>(package->ResourceLocators().at(0).get());
    ASSERT_NE(builtin, nullptr);

    // Only the bundle that is not shipped is to fetch.
    LocationList keyList;
    ResManager::KeyList keys = res->CullAndConvertValidKeyList(*builtin, keyList);
    ASSERT_EQ(keyList.size(), 1u);
    EXPECT_EQ(content::BundleOptions(*keyList[0])->BundleName, "audio");
    AsyncOperationHandle size = res->GetDownloadSizeAsync(keys, owner);
    ASSERT_TRUE(Wait(size));
    EXPECT_EQ(*size.ResultAs<int64_t>(), audio->size);

    int calls = 0;
    AsyncOperationHandle download =
        res->DownloadDependenciesAsync(keys, owner, [&](const AsyncOperationHandle&) { ++calls; });
    // Read right after the call without a frame in between, so a progress display has its total
    // from the start.
    EXPECT_EQ(download.GetDownloadStatus().TotalBytes, audio->size);  // known before the first byte
    ASSERT_TRUE(Wait(download));
    Step();
    ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(package->BundleCache().IsVersionCached("audio", audio->hash));
    // The size query and the download each count as one registration under the owner.
    EXPECT_EQ(res->ObjectAssetCount(owner), 2u);

    // Everything in place: the next check finds nothing to fetch.
    LocationList again;
    ResManager::KeyList none = res->CullAndConvertValidKeyList(*builtin, again);
    // Run over the same catalog as before, so the cached audio bundle is the one thing that
    // changed the answer.
    EXPECT_TRUE(again.empty());
    AsyncOperationHandle zero = res->GetDownloadSizeAsync(none, owner);
    ASSERT_TRUE(Wait(zero));
    EXPECT_EQ(*zero.ResultAs<int64_t>(), 0);
    // A carrier without dependencies is still a valid key: the operation succeeds instead of
    // failing for want of work.
    AsyncOperationHandle nothing = res->DownloadDependenciesAsync(none, owner);
    ASSERT_TRUE(Wait(nothing));
    EXPECT_EQ(nothing.Status(), AsyncOperationStatus::Succeeded);

    // Clearing with an owner and callback: registered, result true.
    AsyncOperationHandle cleared = res->ClearDependencyCacheAsync(keys, owner, nullptr);
    ASSERT_TRUE(Wait(cleared));
    ASSERT_NE(cleared.ResultAs<bool>(), nullptr);
    EXPECT_TRUE(*cleared.ResultAs<bool>());
    EXPECT_FALSE(package->BundleCache().IsVersionCached("audio", audio->hash));
    // The count is stored so that the next call can be shown to leave it unchanged, whatever has
    // been registered up to here.
    const size_t held = res->ObjectAssetCount(owner);

    // Clearing a bundle list: nothing registered, the handle goes by itself.
    Cache("audio", audio->hash);
    AsyncOperationHandle self = res->ClearDependencyCacheAsync(keyList);
    // Checked before any frame passes: the cached files are gone as soon as the call returns,
    // while the handle lives on a little longer.
    EXPECT_FALSE(package->BundleCache().IsVersionCached("audio", audio->hash));
    EXPECT_EQ(res->ObjectAssetCount(owner), held);
    // Nobody owns this handle, so it releases itself; two frames are enough for that to have
    // happened.
    Step(2);
    EXPECT_FALSE(self.IsValid());
    res->AUnload(owner);
    // The download handle was held by its registration until this unload, long after the download
    // itself had finished.
    EXPECT_FALSE(download.IsValid());
}

TEST_F(CatalogsTest, InitializationThroughTheManager) {
    int calls = 0;
    AsyncOperationHandle h =
        res->AutoUpdateInitializeAsync(owner, [&](const AsyncOperationHandle&) { ++calls; });
    ASSERT_TRUE(Wait(h));
    Step();
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
    // The result has the same type as that of ALoadRuntimeData, so callers can read the catalog
    // locations from either.
    EXPECT_NE(h.ResultAs<content::RuntimeData>(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(res->ObjectAssetCount(owner), 1u);
    res->AUnload(owner);
}

// ---- the bundle-name map ----

TEST_F(CatalogsTest, BundleMapFromTheBuiltInCatalogText) {
    auto text = base::ReadFile(package->RuntimePath() / "catalog.json");
    ASSERT_TRUE(text);
    package->ClearResourceLocators();  // the text alone decides
    const auto& map = res->GetAssetBundleMap(std::string_view(text.value()));
    // The bundles shipped inside the application: the server-only one is not among them.
    std::set<std::string> expected;
    // The map drops the hash from the key, so a bundle packed as name_hash.bundle is looked up as
    // name.bundle. Names that are not shipped must be absent, not present with an empty location.
    for (const auto& b : built.bundles) {
        if (!b.builtin) {
            EXPECT_EQ(map.count(b.name + ".bundle"), 0u) << b.name;
            continue;
        }
        expected.insert(b.name + ".bundle");
        auto it = map.find(b.name + ".bundle");
        // Fatal on purpose: the next lines dereference the iterator.
        ASSERT_NE(it, map.end()) << b.name;
        EXPECT_EQ(content::BundleOptions(*it->second)->Crc, b.crc);
        EXPECT_EQ(content::BundleOptions(*it->second)->Hash, b.hash);
    }
    std::set<std::string> names;
    for (const auto& [name, location] : map) names.insert(name);
    // The loop above proves that each expected name is there; comparing the whole sets also
    // catches extra ones.
    EXPECT_EQ(names, expected);
    // Compares addresses: both accessors return the one stored map, not equal copies.
    EXPECT_EQ(&res->AssetBundleMap(), &map);
}

TEST_F(CatalogsTest, BundleMapIsBuiltOnceWhateverComesLater) {
    // Built from the first registered locator: a later text changes nothing.
    package->ClearResourceLocators();
    // Makes a location inside the application. The CRC is what later tells apart two entries that
    // end up under the same name.
    auto shipped = [](const std::string& name, const std::string& hash, uint32_t crc) {
        return BundleAt(name + "_" + hash + ".bundle", "{content.RuntimePath}/" + name + ".bundle", name,
                        hash, 1, crc);
    };
    auto first = Map({
        {"ui_" + Hex(1) + ".bundle", shipped("ui", Hex(1), 11)},
        {"ui_" + Hex(2) + ".bundle", shipped("ui", Hex(2), 22)},  // same name: the later one wins
        {"nohash_.bundle",
         BundleAt("nohash_.bundle", "nohash_.bundle", "nohash", "", 1)},  // no hash: nothing removed
        {"sub/dir_" + Hex(3) + ".bundle", shipped("dir", Hex(3), 1)},     // not a plain name: left out
        {"Assets/a.txt", shipped("a", Hex(4), 1)},                        // not a bundle key
        {"far_" + Hex(5) + ".bundle", Remote("far", Hex(5), 1)},          // only on the content server
    });
    package->AddResourceLocator(first);
    const auto& map = res->AssetBundleMap();
    // Two of the six entries remain. Both ui versions fold into "ui.bundle", and the entry without
    // a hash keeps its full key. The path with a folder, the text asset and the server-only bundle
    // are left out.
    ASSERT_EQ(map.size(), 2u);
    // 22 belongs to the second ui entry, so a later entry overwrites an earlier one with the same
    // name.
    EXPECT_EQ(content::BundleOptions(*map.at("ui.bundle"))->Crc, 22u);
    EXPECT_EQ(map.count("nohash_.bundle"), 1u);

    auto text = base::ReadFile(package->RuntimePath() / "catalog.json");
    ASSERT_TRUE(text);
    const auto& again = res->GetAssetBundleMap(std::string_view(text.value()));
    // The full catalog text is ignored because the map already exists; the same object comes back
    // with its two entries.
    EXPECT_EQ(&again, &map);
    EXPECT_EQ(again.size(), 2u);
}

TEST_F(CatalogsTest, AMalformedBuiltInCatalogGivesAnEmptyMapAndAnErrorLine) {
    engine::LogCapture log;
    // The text is wrong twice: a number stands where a location object is expected, and the
    // closing brace is missing. The call must still return a usable, empty map instead of
    // throwing.
    const auto& map = res->GetAssetBundleMap(std::string_view("{\"version\": 1, \"locations\": [ 42 ]"));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(log.Contains("GetAssetBundleMap failed!"));
    // It stays so: the package's catalog is not consulted later.
    EXPECT_TRUE(res->AssetBundleMap().empty());
}

// ---- from a script ----

namespace {

class CatalogsLuaTest : public CatalogsTest {
  protected:
    void SetUp() override {
        CatalogsTest::SetUp();
        // The same check as in the parent fixture: without it the script environment would be set
        // up on a server or package that failed to start.
        if (HasFatalFailure()) return;
        UseCustomDownloader(false);
        ContentLoadEx::Init();
        ContentLoadEx::ResetTransformFunc();
        Game::GameDefine::ASSETS_CDN_URL() = cdn;
        auto& services = LuaManager::Services();
        // The binders are listed before InitLuaEnv, and the Test functions are added after it,
        // because they need the environment which that call creates.
        services.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindResources};
        host = LuaManager::Instance();
        host->InitLuaEnv();
        ASSERT_NE(host->LuaEnv(), nullptr);
        Framework::Lua::LuaEnv& env = *host->LuaEnv();
        // These functions give the script the facts it cannot work out itself. They capture the
        // fixture, so they may be called only while it lives. An unknown bundle name gives size -1
        // or an empty hash rather than an error.
        env.Namespace("Test")
            .Function("Cdn", [this] { return cdn; })
            .Function("CatalogHash", [this] { return built.catalogHash; })
            .Function("CacheFolder", [this] { return cacheFolder; })
            .Function("BuiltInCatalogText",
                      [this] { return base::ReadFile(package->RuntimePath() / "catalog.json").value(); })
            .Function("BundleSize",
                      [this](std::string name) { return Bundle(name) ? Bundle(name)->size : -1; })
            .Function("BundleHash",
                      [this](std::string name) { return Bundle(name) ? Bundle(name)->hash : std::string(); })
            .Function("IsCached", [this](std::string name) {
                const auto* b = Bundle(name);
                // True just for the version packed into the sample; another cached version of the
                // same bundle, or an unknown name, gives false.
                return b && package->BundleCache().IsVersionCached(name, b->hash);
            });
    }

    // Runs tests/lua/<name> as a coroutine; each yield lets that many frames pass.
    void RunScript(const std::string& name) {
        Framework::Lua::testing::RunScriptFile(
            *host->LuaEnv(), fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / name, [this] {
                // One frame for each yield, followed by a short real pause. Frames alone could
                // pass faster than the worker threads finish, and the script would use up its
                // waits too early.
                engineInstance->Step();
                std::this_thread::sleep_for(std::chrono::microseconds(200));  // bundle reads run on workers
            });
    }

    // Borrowed from LuaManager::Instance(); the fixture does not delete it.
    LuaManager* host = nullptr;
};

}  // namespace

TEST_F(CatalogsLuaTest, TheLaunchersWalkFromAScript) {
    // The checks are in the script itself, which runs the catalog steps through the bound
    // functions as the launcher's own scripts would.
    RunScript("catalogs.lua");
}
