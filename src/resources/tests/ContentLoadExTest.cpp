// ContentLoadEx: the redirect rule, blocking loads, the synchronous providers and locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Paths.h"
#include "content/ResourceLocator.h"
#include "engine/core/GameObject.h"
#include "resources/SyncProviders.h"
#include "resources/SyncResourceLocation.h"
#include "resources/tests/ResourcesFixture.h"

using namespace restest;
using Common::Extend::ContentLoadEx;
using Common::Extend::ContentLoadException;
using Common::Extend::SyncResourceLocation;
using content::AssetBundleRequestOptions;
using content::LocationPtr;
using content::ResourceLocationBase;

namespace {

// Exercises the synchronous load path against a live test package: where a bundle id is
// redirected, which copy gets loaded, and what a caller sees on failure. Two helpers build a
// bundle location and an asset location that depends on it; tests put these under their own keys
// in an extra catalog and load them through ContentLoadEx. The server URL, the custom downloader
// and the transform function are state shared across calls, so a test that depends on one sets it
// before loading. Handles passed to a tracking callback let a test release one load before
// starting the next.
LocationPtr BundleLocation(const std::string& name, const std::string& hash, uint32_t crc,
                           const std::string& id = "{Game.GameDefine.ASSETS_CDN_URL}/") {
    // The hash goes into the primary key and the options but not into the internal id. For "ui"
    // with hash "0123" the key is "ui_0123.bundle", while the id ends in "/ui.bundle". An empty
    // hash also drops the underscore, giving "ui.bundle".
    const std::string key = hash.empty() ? name + ".bundle" : name + "_" + hash + ".bundle";
    auto location = std::make_shared<ResourceLocationBase>(
        key, id + name + ".bundle", content::kAssetBundleProvider, content::types::AssetBundle);
    AssetBundleRequestOptions options;
    options.Hash = hash;
    options.Crc = crc;
    options.BundleName = name;
    location->SetData(options);
    return location;
}

// The address serves as both primary key and internal id, so it has to be the asset's name inside
// the bundle. The key a caller loads by is chosen separately in AddLocator, which lets several
// keys name the same asset in different bundles.
LocationPtr AssetIn(const std::string& address, const std::string& type, LocationPtr bundle) {
    return std::make_shared<ResourceLocationBase>(address, address, content::kBundledAssetProvider,
                                                  content::ResourceType(type),
                                                  content::LocationList{std::move(bundle)});
}

// Stands in for a downloader that holds exactly one bundle, described by its three fields. With
// the fields left at their defaults it matches no real URL.
class FakeCustomCache : public Common::Extend::ICustomBundleCache {
  public:
    std::string url, hash;
    uint32_t crc = 0;
    bool IsUrlCached(const std::string& u, const std::string& h, uint32_t c) override {
        // A requested CRC of 0 means "do not compare", so URL and hash alone decide; any other
        // value must equal the stored one.
        return u == url && h == hash && (c == 0 || c == crc);
    }
    std::string GetUrlCachedPath(const std::string& u, const std::string& h) override {
        // Only the URL is compared here, and the returned path is built from the hash passed in.
        // An unknown URL comes back unchanged.
        return u == url ? "/custom/" + h + ".bundle" : u;
    }
};

// A provider that never completes inside its provide call.
class LaterProvider : public content::ResourceProviderBase {
  public:
    LaterProvider() : ResourceProviderBase("test.LaterProvider") {}
    // Keeping the handle without completing it leaves the operation unfinished however long the
    // caller waits, which is what drives the "failed to finish" case below.
    void Provide(content::ProvideHandle handle) override { pending.push_back(handle); }
    std::vector<content::ProvideHandle> pending;
};

class ContentLoadExTest : public ResourcesTest {
  protected:
    // Order matters: the base fixture creates the package, which the later lines dereference.
    void SetUp() override {
        ResourcesTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code would go on with a package that may not exist.
        if (HasFatalFailure()) return;
        ContentLoadEx::Init();
        // Puts the redirect rule back in place in case an earlier test in the same process
        // replaced it.
        ContentLoadEx::ResetTransformFunc();
        runtime = base::Generic(package->RuntimePath());
    }
    // A second catalog, behind the built-in one, as a downloaded catalog would be.
    void AddLocator(const std::vector<std::pair<std::string, LocationPtr>>& entries) {
        // Entries are added in the order given. The map is filled before it is handed to the
        // package, so every key can be found as soon as the locator is registered.
        auto map = std::make_shared<content::ResourceLocationMap>("Extra");
        for (const auto& [key, location] : entries) map->Add(key, location);
        package->AddResourceLocator(map);
    }
    std::string runtime;
};

}  // namespace

TEST_F(ContentLoadExTest, TheRedirectRulePicksWhereEachBundleIsRead) {
    const auto* ui = Bundle("ui");
    ASSERT_NE(ui, nullptr);
    const std::string cdn = "http://127.0.0.1:9/cdn";
    const std::string otherHash = "0123456789abcdef0123456789abcdef";
    auto sameVersion = BundleLocation("ui", ui->hash, ui->crc);
    // Same name as the shipped bundle but a different CRC. Adding 1 yields a different value even
    // at the top of the range, where it wraps to 0.
    auto changed = BundleLocation("ui", otherHash, ui->crc + 1);
    auto notShipped = BundleLocation("extra", otherHash, 5);
    auto noHash = BundleLocation("my_big_ui", "", 0);
    auto text = std::make_shared<ResourceLocationBase>(
        "Assets/a_b.txt", "Assets/a_b.txt", content::kBundledAssetProvider, content::types::TextAsset);
    // Set up to match the "changed" location once its placeholder is replaced: URL, hash and CRC
    // all agree. The cases with customHolds false remove it, so the same location gives the
    // server's URL there.
    auto custom = std::make_shared<FakeCustomCache>();
    custom->url = cdn + "/ui.bundle";
    custom->hash = otherHash;
    custom->crc = ui->crc + 1;

    struct Case {
        const char* what;
        LocationPtr location;
        std::string cdn;
        bool customHolds;
        std::string expected;
    };
    // The outcome depends on the pair of CRC and server. "ui" with the shipped CRC stays local
    // although a server is set; with another CRC it goes to the server, or back to the local copy
    // if the URL is empty. "extra" has no local copy, so with an empty URL only the slash after
    // the placeholder is left in front: "/extra.bundle".
    const std::vector<Case> cases = {
        {"same CRC as the built-in copy", sameVersion, cdn, false, runtime + "/ui.bundle"},
        {"changed, server known", changed, cdn, false, cdn + "/ui.bundle"},
        {"changed, no server: the built-in copy", changed, "", false, runtime + "/ui.bundle"},
        {"not shipped, no server", notShipped, "", false, "/extra.bundle"},
        {"not shipped, server known", notShipped, cdn, false, cdn + "/extra.bundle"},
        {"changed, held by the custom downloader", changed, cdn, true, "/custom/" + otherHash + ".bundle"},
        {"no hash: underscores stay", noHash, cdn, false, cdn + "/my_big_ui.bundle"},
        {"not a bundle: unchanged", text, cdn, false, "Assets/a_b.txt"},
    };
    for (const auto& c : cases) {
        // Both settings are written on every pass, so no case inherits the server or downloader of
        // the one before it.
        Game::GameDefine::ASSETS_CDN_URL() = c.cdn;
        ContentLoadEx::SetCustomDownloader(c.customHolds ? custom : nullptr);
        EXPECT_EQ(ContentLoadEx::TransformFunc(*c.location), c.expected) << c.what;
    }

    // The package uses the rule for every id it resolves, and logs both ends.
    engine::LogCapture log;
    Game::GameDefine::ASSETS_CDN_URL() = cdn;
    ContentLoadEx::SetCustomDownloader(nullptr);
    EXPECT_EQ(package->ResourceManager().TransformInternalId(*changed), cdn + "/ui.bundle");
    EXPECT_TRUE(log.Contains("Source Path->{Game.GameDefine.ASSETS_CDN_URL}/ui.bundle"));
    EXPECT_TRUE(log.Contains("Redirect Path->" + cdn + "/ui.bundle"));
}

TEST_F(ContentLoadExTest, WithoutAServerAShippedBundleLoadsThoughTheCatalogNamesAnotherCrc) {
    const auto* prefabs = Bundle("prefabs");
    ASSERT_NE(prefabs, nullptr);
    Game::GameDefine::ASSETS_CDN_URL() = "";
    // XOR with a non-zero constant changes the value whatever the shipped CRC is, so the location
    // is certain to disagree with the built-in copy.
    auto bundle = BundleLocation("prefabs", "0123456789abcdef0123456789abcdef", prefabs->crc ^ 0x5a5a5a5au);
    AddLocator({{"Remote/Room.prefab", AssetIn(kPrefab, "GameObject", bundle)}});

    auto async = package->LoadAssetAsync(std::string("Remote/Room.prefab"), content::types::GameObject);
    // The asynchronous load needs frames to be stepped before it finishes; the Instantiate call
    // further down has to finish without any.
    ASSERT_TRUE(StepUntil([&] { return async.IsDone(); }));
    EXPECT_EQ(async.Status(), content::AsyncOperationStatus::Succeeded) << async.OperationException();
    // Released before the synchronous load starts, so that load has to open the bundle itself and
    // cannot be given the result already in memory.
    async.Release();

    content::AsyncOperationHandle held;
    auto track = [&](const content::AsyncOperationHandle& h, const std::string&) { held = h; };
    engine::GameObject* instance = ContentLoadEx::Instantiate("Remote/Room.prefab", nullptr, false, track);
    ASSERT_NE(instance, nullptr);
    // The same applies here: a bundle still held would be shared by the next load, and the CRC
    // check that is meant to fail would not run.
    held.Release();

    // Checked against the location's own CRC the shipped copy would be refused.
    package->ResourceManager().SetLocalBundleCrcFunc(nullptr);
    auto refused = package->LoadAssetAsync(std::string("Remote/Room.prefab"), content::types::GameObject);
    ASSERT_TRUE(StepUntil([&] { return refused.IsDone(); }));
    EXPECT_EQ(refused.Status(), content::AsyncOperationStatus::Failed);
    refused.Release();
}

TEST_F(ContentLoadExTest, TheSyncBundleProviderReadsTheCacheThenTheShippedCopyAndNeverDownloads) {
    Game::GameDefine::ASSETS_CDN_URL() = "http://127.0.0.1:9/cdn";  // never contacted
    // Cached: a bundle of the same name with other content.
    auto bytes = content::build::MakeBundleBytes({{kPrefab, R"({"name": "CachedRoom"})"}});
    ASSERT_TRUE(bytes);
    // Hash and CRC are computed from the bytes that go into the cache, so the "Cached" location
    // below agrees with the stored file on both.
    const std::string hash = base::Md5Hex(bytes.value());
    const uint32_t crc = base::Crc32(bytes.value());
    fs::path tmp = package->CacheFolder() / "incoming.tmp";
    fs::create_directories(tmp.parent_path());
    ASSERT_TRUE(base::WriteFileAtomic(tmp, bytes.value()));
    ASSERT_TRUE(package->BundleCache().Commit("prefabs", hash, tmp));
    // Not cached, but shipped under the same name.
    const std::string staleHash = "00112233445566778899aabbccddeeff";
    auto checked = BundleLocation("prefabs", staleHash, 77);
    {
        AssetBundleRequestOptions options = *content::BundleOptions(*checked);
        options.UseCrcForCachedBundle = true;  // asks for the cache file, which does not exist
        // The options were copied out, so the changed copy has to be stored back. The cast is
        // valid because BundleLocation creates exactly this type.
        std::static_pointer_cast<ResourceLocationBase>(checked)->SetData(options);
    }
    // Bundle files where a key with a folder in it would find them, were it joined as it is.
    const fs::path shippedFile = fs::path(package->RuntimePath()) / "prefabs.bundle";
    ASSERT_TRUE(fs::is_regular_file(shippedFile));
    fs::create_directories(fs::path(package->RuntimePath()) / "sub");
    // With these two copies in place, "sub/prefabs" and "../prefabs" would both resolve to a real
    // bundle, so their failure has to come from the refusal of the name and not from a missing
    // file.
    fs::copy_file(shippedFile, fs::path(package->RuntimePath()) / "sub" / "prefabs.bundle");
    fs::copy_file(shippedFile, fs::path(package->RuntimePath()).parent_path() / "prefabs.bundle");
    AddLocator(
        {{"Cached/Room.prefab", AssetIn(kPrefab, "GameObject", BundleLocation("prefabs", hash, crc))},
         {"Shipped/Room.prefab", AssetIn(kPrefab, "GameObject", BundleLocation("prefabs", staleHash, 77))},
         {"Checked/Room.prefab", AssetIn(kPrefab, "GameObject", checked)},
         {"Sub/Room.prefab", AssetIn(kPrefab, "GameObject", BundleLocation("sub/prefabs", staleHash, 77))},
         {"Up/Room.prefab", AssetIn(kPrefab, "GameObject", BundleLocation("../prefabs", staleHash, 77))},
         {"Ghost/Room.prefab", AssetIn(kPrefab, "GameObject", BundleLocation("ghost", staleHash, 77))}});

    // Each instance's handle is let go before the next load: all name the same asset
    // in a bundle at the same id, which the package would otherwise share.
    struct Case {
        std::string key;
        std::string instance;  // the instance's name, or empty when the load fails
        std::string logged;    // a line the failure logs
        std::string error;     // part of the failure's text
    };
    const std::string server = "http://127.0.0.1:9/cdn";
    // The URLs in the log carry no hash: "sub/prefabs" with its stale hash is reported as
    // "sub/prefabs.bundle". "ghost" is neither cached nor shipped, and its empty error text
    // matches any message, leaving the prefix and the log line to decide.
    const std::vector<Case> cases = {
        {"Cached/Room.prefab", "CachedRoom(Clone)", "", ""},
        {"Shipped/Room.prefab", "Room(Clone)", "", ""},
        {"Checked/Room.prefab", "Room(Clone)", "", ""},  // the missing cache file is no error
        {"Sub/Room.prefab", "", "the bundle failed " + server + "/sub/prefabs.bundle",
         "not a plain bundle file name: sub/prefabs.bundle"},
        {"Up/Room.prefab", "", "the bundle failed " + server + "/../prefabs.bundle",
         "not a plain bundle file name: ../prefabs.bundle"},
        {"Ghost/Room.prefab", "", "the bundle failed " + server + "/ghost.bundle", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Taken anew for each case, before the load, so that a failed load can be shown to leave
        // no operation alive.
        const size_t baseline = LiveOperations();
        engine::LogCapture log;
        content::AsyncOperationHandle held;
        auto track = [&](const content::AsyncOperationHandle& h, const std::string&) { held = h; };
        try {
            engine::GameObject* instance = ContentLoadEx::Instantiate(c.key, nullptr, false, track);
            // Reaching this line means nothing was thrown, which is right only for cases that name
            // an instance. The catch block makes the opposite check.
            ASSERT_FALSE(c.instance.empty()) << "expected a throw";
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->name(), c.instance);
            held.Release();
        } catch (const ContentLoadException& e) {
            ASSERT_TRUE(c.instance.empty()) << e.what();
            const std::string what = e.what();
            // rfind with position 0 can match only at the start, so this tests for a prefix
            // without searching the rest of the text.
            EXPECT_EQ(what.rfind("Sync Instantiate has null result " + c.key + " Exception: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.error), std::string::npos) << what;
            EXPECT_TRUE(log.Contains(c.logged));
            EXPECT_EQ(LiveOperations(), baseline) << "the failed load is released";
        }
    }
}

TEST_F(ContentLoadExTest, BlockingLoadsReturnWithinTheCallOrThrowTheirTexts) {
    std::vector<std::string> tracked;
    auto* text = ContentLoadEx::LoadAsset<content::TextAsset>(
        kText, [&](const content::AsyncOperationHandle& h, const std::string& key) {
            // The callback must see a finished operation, since no frame is stepped between the
            // call and its return.
            EXPECT_TRUE(h.IsDone());
            tracked.push_back(key);
        });
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text().empty());
    EXPECT_EQ(tracked, (std::vector<std::string>{kText}));

    // Measured after the text load, whose handle is still held, so that operation counts as part
    // of the baseline.
    const size_t baseline = LiveOperations();
    struct Case {
        std::function<void()> call;
        std::string prefix;
    };
    package->ResourceManager().AddProvider(std::make_shared<LaterProvider>());
    AddLocator({{"Later/Thing",
                 std::make_shared<ResourceLocationBase>("Later/Thing", "Later/Thing", "test.LaterProvider",
                                                        content::types::GameObject)}});
    // Three ways to fail: a key without an asset, an existing text asset asked for as a
    // SpriteAtlas, and a provider that does not complete. The second prefix stops after the key,
    // leaving whatever follows unchecked.
    const std::vector<Case> cases = {
        {[] { ContentLoadEx::LoadAsset<content::TextAsset>(kMissing); },
         "Sync LoadAsset has null result Assets/Nothing/Here.txt Exception: "},
        {[] { ResManager::Instance()->ALoadSyncEx<content::SpriteAtlas>(std::string(kText)); },
         "Sync LoadAsset has null result Assets/Res/Text/English.txt"},
        {[] { ContentLoadEx::Instantiate("Later/Thing"); }, "Sync Instantiate failed to finish! Later/Thing"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "expected a throw: " << c.prefix;
        } catch (const ContentLoadException& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(LiveOperations(), baseline) << "nothing of the failed loads stays behind";
    EXPECT_EQ(ContentLoadEx::Instantiate("No/Such/Key.prefab"), nullptr);  // no locator knows it: no throw
}

TEST_F(ContentLoadExTest, SameFrameLoadsAreRegisteredUnderTheirKey) {
    engine::GameObject* room = ResManager::Instance()->AInstantiateSyncEx(kPrefab);
    ASSERT_NE(room, nullptr);
    auto* text = ResManager::Instance()->ALoadSyncEx<content::TextAsset>(std::string(kText));
    ASSERT_NE(text, nullptr);
    // The material is counted under the second argument, "view", and not under its path, so "view"
    // is also the name it must be unloaded by.
    auto handle = ResManager::Instance()->LuaAPI_LoadMaterialSync("Assets/Res/Materials/Outline.mat", "view");
    EXPECT_NE(handle.ResultObjectAs<content::Material>(), nullptr);
    EXPECT_EQ(ResManager::Instance()->ObjectAssetCount(kPrefab), 1u);
    EXPECT_EQ(ResManager::Instance()->ObjectAssetCount(kText), 1u);
    EXPECT_EQ(ResManager::Instance()->ObjectAssetCount("view"), 1u);

    // Taken while the object is alive; the raw pointer must not be used after the unload, whereas
    // this handle can still be tested.
    engine::Handle<engine::GameObject> kept(room);
    ResManager::Instance()->AUnload(kPrefab);
    // The instance is checked after one step, while the material's handle below is already invalid
    // when AUnload returns.
    Step();
    EXPECT_FALSE(kept);
    ResManager::Instance()->AUnload("view");
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(ContentLoadExTest, InitRegistersTheProvidersOnceAfterThePackagesOwn) {
    const auto& providers = package->ResourceManager().ResourceProviders();
    const size_t count = providers.size();
    // SetUp has already called Init, so this is a repeat call and must leave the list as it was,
    // with the asset provider second to last and the bundle provider last.
    ContentLoadEx::Init();
    ASSERT_EQ(providers.size(), count);
    EXPECT_EQ(providers[count - 2]->ProviderId(), Common::Extend::kSyncBundledAssetProviderId);
    EXPECT_EQ(providers[count - 1]->ProviderId(), Common::Extend::kSyncBundleProviderId);
}

TEST_F(ContentLoadExTest, SyncLocationsHashLikeTheirSourceAndCheckTheirArguments) {
    auto source = package->Locate(kPrefab, content::types::GameObject);
    ASSERT_NE(source, nullptr);
    auto copy = ContentLoadEx::CreateSyncResLocation(source);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->ProviderId(), Common::Extend::kSyncBundledAssetProviderId);
    ASSERT_EQ(copy->Dependencies().size(), source->Dependencies().size());
    EXPECT_EQ(copy->Dependencies()[0]->ProviderId(), Common::Extend::kSyncBundleProviderId);
    // The copy has a different provider id and yet must hash the same for every requested type, so
    // its hash has to come from the source and not from its own provider id.
    for (const auto& type : {content::types::GameObject, content::types::Object, content::types::TextAsset})
        EXPECT_EQ(copy->Hash(type), source->Hash(type)) << type.name();
    EXPECT_EQ(copy->Dependencies()[0]->Hash(content::types::AssetBundle),
              source->Dependencies()[0]->Hash(content::types::AssetBundle));
    EXPECT_EQ(copy->PrimaryKey(), source->PrimaryKey());
    EXPECT_EQ(copy->InternalId(), source->InternalId());
    // A location of another provider comes back as it is.
    auto text =
        std::make_shared<ResourceLocationBase>("k", "k", content::kTextDataProvider, content::types::String);
    EXPECT_EQ(ContentLoadEx::CreateSyncResLocation(text), text);

    // From plain values: the package's string hash, the same for the same values.
    SyncResourceLocation a("key", "Assets/a.txt", "p", {}, 7, content::ResourceType(""), {});
    SyncResourceLocation b("key", "Assets/a.txt", "p", {}, 7, content::types::Object, {});
    EXPECT_EQ(a.ResourceType(), content::types::Object);
    // Hash of the internal id times 31, plus the hash of the provider id; the key, the 7 and the
    // type take no part. The sum is done unsigned because it may wrap, and signed overflow would
    // be undefined.
    EXPECT_EQ(a.HashCode(),
              static_cast<int32_t>(static_cast<uint32_t>(content::HashString("Assets/a.txt")) * 31u +
                                   static_cast<uint32_t>(content::HashString("p"))));
    EXPECT_EQ(a.Hash(content::types::TextAsset), b.Hash(content::types::TextAsset));
    EXPECT_NE(a.Hash(content::types::TextAsset), a.Hash(content::types::Sprite));
    EXPECT_TRUE(a.Name().empty());

    struct Bad {
        std::string primaryKey, internalId, providerId, param;
    };
    // The first entry leaves all three strings empty and still expects "primaryKey", which fixes
    // the order of the checks: primary key, then internal id, then provider id.
    for (const auto& c : std::vector<Bad>{
             {"", "", "", "primaryKey"}, {"k", "", "", "internalId"}, {"k", "i", "", "providerId"}}) {
        try {
            SyncResourceLocation bad(c.primaryKey, c.internalId, c.providerId, {}, 0, {}, {});
            ADD_FAILURE() << "no error for " << c.param;
        } catch (const Common::Extend::ArgumentMissingError& e) {
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
}

TEST_F(ContentLoadExTest, ReleasingANullBundleWarns) {
    engine::LogCapture log;
    Common::Extend::SyncBundleProvider provider(*package);
    auto location = BundleLocation("ui", "", 0);
    // An empty std::any stands for a bundle that was not loaded. The release must log a warning
    // and not throw, and the warning shows the internal id with its placeholder still unreplaced.
    provider.Release(*location, std::any{});
    EXPECT_TRUE(
        log.Contains("Releasing null asset bundle from location {Game.GameDefine.ASSETS_CDN_URL}/ui.bundle.  "
                     "This is an indication that the bundle failed to load."));
}
