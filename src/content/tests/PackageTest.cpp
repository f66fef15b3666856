// The package over packed sample content: loading by address, handles, caches.
#include <gtest/gtest.h>

#include <thread>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Strings.h"
#include "content/AssetBundle.h"
#include "content/Package.h"
#include "content/tests/TestContent.h"
#include "engine/core/Log.h"

using namespace content;
using namespace content::testing;

namespace {

// Fixture that packs the sample into a temporary folder and opens an initialized package over it
// without an engine. Tests therefore drive the package themselves: they start an operation, pump
// updates until it is done, read the result through the handle and release it.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PackSample(dir.path() / "out");
        // The runtime path holds what was packed, and the data path is a separate folder in the
        // same temporary directory, so each test starts with a download cache of its own.
        options.runtimePath = dir.path() / "out" / "aa";
        options.persistentDataPath = dir.path() / "data";
        package = std::make_unique<Package>(options);
        // Remote bundles point at a server that is never contacted in these tests.
        package->RuntimeProperties().SetPropertyValue("Game.GameDefine.ASSETS_CDN_URL", "http://127.0.0.1:9/content");
        auto init = package->InitializeAsync();
        ASSERT_TRUE(PumpUntilDone(*package, init));
        ASSERT_EQ(init.Status(), AsyncOperationStatus::Succeeded) << init.OperationException();
        // The fixture gives its handle back so that tests which count cached operations start
        // without one held here.
        init.Release();
    }

    // Loads an asset and pumps until the operation is done, whether it succeeded or failed. A load
    // that does not finish is reported but does not stop the test. The caller checks the status
    // and owns the returned handle.
    AsyncOperationHandle Load(const std::string& key, const ResourceType& type) {
        auto h = package->LoadAssetAsync(key, type);
        EXPECT_TRUE(PumpUntilDone(*package, h)) << key;
        return h;
    }

    // Declaration order matters: the package is destroyed before the folder its files lie in.
    TempDir dir;
    PackageOptions options;
    std::unique_ptr<Package> package;
};

}  // namespace

TEST_F(PackageTest, InitializeReadsSettingsAndTheBuiltInCatalog) {
    ASSERT_TRUE(package->runtimeData());
    ASSERT_EQ(package->runtimeData()->CatalogLocations.size(), 2u);
    // The location keeps its placeholder as written in the settings; the property set in SetUp
    // fills it in when the id is resolved.
    EXPECT_EQ(package->runtimeData()->CatalogLocations[0]->InternalId(), "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash");
    // One locator is registered although the settings name two catalog locations: these belong
    // together as a hash file and catalogs, and are not added one by one.
    ASSERT_EQ(package->ResourceLocators().size(), 1u);
    EXPECT_TRUE(package->Locate("Assets/Configs/LuaMapFile.txt"));
    EXPECT_EQ(package->CacheFolderTemplate(), "{content.PersistentDataPath}/ContentCache/");
    // The template becomes a real path only through ResolveInternalId. The expected value uses
    // generic_string because ids are written with forward slashes on every platform.
    EXPECT_EQ(package->ResolveInternalId(package->CacheFolderTemplate() + "catalog.json"),
              (package->PersistentDataPath() / "ContentCache" / "catalog.json").generic_string());
}

// One asset of each kind is loaded by its address, and each check reads a value known from the
// sample, so an asset decoded as the wrong kind or with the wrong content fails here.
TEST_F(PackageTest, LoadsEveryAssetKindByAddress) {
    auto text = Load("Assets/Scripts/Game/Config.txt", types::TextAsset);
    ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.OperationException();
    auto* asset = text.ResultObjectAs<TextAsset>();
    ASSERT_NE(asset, nullptr);
    EXPECT_NE(asset->text().find("content version 1"), std::string::npos);

    auto tex = Load("Assets/Res/UI/Background.png", types::Texture2D);
    ASSERT_NE(tex.ResultObjectAs<Texture2D>(), nullptr) << tex.OperationException();
    EXPECT_EQ(tex.ResultObjectAs<Texture2D>()->width(), 16);
    EXPECT_EQ(tex.ResultObjectAs<Texture2D>()->height(), 9);

    auto sprite = Load("Assets/Res/UI/Coin.png", types::Sprite);
    ASSERT_NE(sprite.ResultObjectAs<Sprite>(), nullptr) << sprite.OperationException();
    EXPECT_EQ(sprite.ResultObjectAs<Sprite>()->rect().width, 8.0f);

    auto atlas = Load("Assets/Res/SpriteAltas/Common.spriteatlas", types::SpriteAtlas);
    ASSERT_NE(atlas.ResultObjectAs<SpriteAtlas>(), nullptr) << atlas.OperationException();
    EXPECT_EQ(atlas.ResultObjectAs<SpriteAtlas>()->spriteCount(), 2u);
    // Sprites in an atlas are looked up by the image's name without folder or extension.
    EXPECT_NE(atlas.ResultObjectAs<SpriteAtlas>()->GetSprite("Heart"), nullptr);

    auto mat = Load("Assets/Res/Materials/Outline.mat", types::Material);
    ASSERT_NE(mat.ResultObjectAs<Material>(), nullptr) << mat.OperationException();
    EXPECT_EQ(mat.ResultObjectAs<Material>()->shaderName(), "UI/Outline");
    EXPECT_EQ(mat.ResultObjectAs<Material>()->name(), "Outline");
    EXPECT_FLOAT_EQ(mat.ResultObjectAs<Material>()->GetFloat("_OutlineWidth"), 1.5f);
    EXPECT_EQ(mat.ResultObjectAs<Material>()->GetColor("_OutlineColor"), (engine::Color{0, 0, 0, 1}));
    // The texture lies in the bundle the material's bundle depends on.
    auto mainTex = mat.ResultObjectAs<Material>()->GetTexture("_MainTex");
    ASSERT_NE(mainTex, nullptr);
    EXPECT_EQ(mainTex->width(), 16);
    // Compares pointers and not contents: the material and a direct load must share one texture
    // object, otherwise the same picture would be held in memory twice.
    EXPECT_EQ(mainTex.get(), Load("Assets/Res/UI/Background.png", types::Texture2D).ResultObjectAs<Texture2D>())
        << "the very texture the bundle hands out";

    // "Object" gives the asset by its kind.
    auto any = Load("Assets/Res/Text/English.txt", types::Object);
    EXPECT_NE(any.ResultObjectAs<TextAsset>(), nullptr);
}

// Channel count, sample rate and length must come out of the WAV data itself. At 22050 samples a
// second, 0.1 seconds are 2205 samples, and the tolerance allows for about two samples of
// rounding.
TEST(AssetDecoding, AudioClipShapeComesFromTheFile) {
    auto bytes = base::ReadFile(SampleDir() / "Assets/Res/Audio/Click.wav");
    ASSERT_TRUE(bytes);
    auto clip = AudioClip::Decode("Click", bytes.value());
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip.value()->channels(), 1);
    EXPECT_EQ(clip.value()->frequency(), 22050);
    EXPECT_NEAR(clip.value()->length(), 0.1f, 1e-4);
    // Both inputs begin like the real format and then break off into junk, so a check of the first
    // bytes alone would not refuse them.
    EXPECT_FALSE(AudioClip::Decode("junk", "RIFF not really"));
    EXPECT_FALSE(DecodeTexture("junk", "\x89PNG broken"));
}

TEST(AssetDecoding, PicturesKeepTheEngineRowOrderAndRefuseHugeSizes) {
    // A 2 x 2 picture whose top-left pixel is red: the engine's row 0 is the bottom row.
    auto source = engine::Texture2D::Create(2, 2, engine::Color32{0, 0, 255, 255});
    // In a picture two pixels high, y = 1 is the top row. PNG stores the top row first, so
    // encoding and decoding each have to turn the rows over; a flip on one side only would swap
    // the two colours checked below.
    source->SetPixel(0, 1, {255, 0, 0, 255});
    auto png = source->EncodeToPNG();
    ASSERT_TRUE(png);
    auto decoded = DecodeTexture("Tiny", *png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded.value()->name(), "Tiny");
    EXPECT_EQ(decoded.value()->GetPixel(0, 1), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(decoded.value()->GetPixel(0, 0), (engine::Color32{0, 0, 255, 255}));

    // A header claiming 100000 x 1 pixels is refused before anything is decoded.
    std::string huge = *png;
    const uint32_t side = 100000;
    // Bytes 16 to 19 of a PNG hold the width, highest byte first, after the 8-byte signature and
    // the chunk's length and type. 100000 is 0x000186A0, so the loop writes 00, 01, 86, A0. The
    // header's checksum is not updated, yet the error must name the size limit.
    for (int i = 0; i < 4; ++i) huge[16 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xff);
    auto refused = DecodeTexture("Huge", huge);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("more than 8192"), std::string::npos) << refused.error();
}

TEST(AssetDecoding, AMeshFileBecomesAnEngineMesh) {
    auto mesh = ParseMesh("Assets/Res/Meshes/Roof.mesh",
                          R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
                              "subMeshes": [[0, 2, 1], [1, 2, 3]]})");
    ASSERT_TRUE(mesh) << mesh.error();
    // The mesh takes its name from the file name, without folder and extension.
    EXPECT_EQ(mesh.value()->name(), "Roof");
    EXPECT_EQ(mesh.value()->vertexCount(), 4);
    EXPECT_EQ(mesh.value()->subMeshCount(), 2);
    EXPECT_EQ(mesh.value()->GetTriangles(1), (std::vector<int>{1, 2, 3}));
    // The corners run from (0, 0, 0) to (1, 1, 0), so the flat square has a depth of zero.
    EXPECT_EQ(mesh.value()->bounds().size(), (engine::Vector3{1, 1, 0}));
    struct Case {
        const char* json;
        const char* error;
    };
    // Each case breaks one rule. With three vertices the valid indices are 0 to 2, so index 3 is
    // refused, under the same message as a list whose length is not a multiple of three. An empty
    // "uv" list is also refused, because it has no entry for the one vertex.
    for (const Case c : {
             Case{R"({"triangles": [0, 1, 2]})", "no vertices"},
             Case{R"({"vertices": [[0, 0, 0]]})", "no triangles"},
             Case{R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 3]})", "not whole triangles"},
             Case{R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1]})", "not whole triangles"},
             Case{R"({"vertices": [[0, 0]], "triangles": []})", "not 3 numbers"},
             Case{R"({"vertices": [[0, 0, 0]], "uv": [], "triangles": []})", "one entry per vertex"},
             Case{R"({"vertices": [[0, 0, 0]], "triangles": [0.5]})", "whole numbers"},
             Case{"[]", "not a JSON object"},
         }) {
        // Adds the JSON to any failure inside this pass of the loop, which tells the cases apart.
        SCOPED_TRACE(c.json);
        auto refused = ParseMesh("Bad.mesh", c.json);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find(c.error), std::string::npos) << refused.error();
    }
}

// A material is made in two steps: Parse turns the JSON into a plain record without touching any
// texture, and MakeMaterial then asks the given function for each texture by its address.
TEST(AssetDecoding, AMaterialRecordBecomesAnEngineMaterial) {
    auto record = MaterialRecord::Parse(
        "Red.mat", R"({"shader": "Lit", "floats": {"_Glossiness": 0.25}, "colors": {"_Color": [1, 0, 0, 1],
                       "_Bad": [1, 2]}, "textures": {"_MainTex": "Assets/A.png", "_Missing": "Assets/B.png"}})");
    ASSERT_TRUE(record) << record.error();
    // Both textures are in the record, including the one that cannot be found later; addresses are
    // not looked up while parsing.
    EXPECT_EQ(record->textures.size(), 2u);
    EXPECT_EQ(record->colors.count("_Bad"), 0u) << "a colour that is not four numbers is skipped";
    auto texture = engine::Texture2D::Create(3, 3);
    // Has to exist before MakeMaterial runs, so that it catches the warning checked below.
    engine::LogCapture log;
    auto material = MakeMaterial("Red", *record, [&](const std::string& address) {
        return address == "Assets/A.png" ? texture : nullptr;
    });
    EXPECT_EQ(material->shaderName(), "Lit");
    EXPECT_EQ(material->name(), "Red");
    EXPECT_EQ(material->color(), engine::Color::Red());
    EXPECT_FLOAT_EQ(material->GetFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(material->GetTexture("_MainTex"), texture);
    // A texture that cannot be found costs only its own property and a log line; the rest of the
    // material is still built.
    EXPECT_FALSE(material->HasProperty("_Missing"));
    EXPECT_TRUE(log.Contains("texture Assets/B.png of _Missing is not loaded"));
    EXPECT_FALSE(MaterialRecord::Parse("Bad.mat", "[1, 2]"));
}

TEST_F(PackageTest, UnknownKeyFailsWithAClearText) {
    auto h = package->LoadAssetAsync("Assets/Nope.txt", types::TextAsset);
    // An unknown key is refused inside the call, so the handle is done without a single update.
    ASSERT_TRUE(h.IsDone());
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(h.OperationException().find("No Location found for Key=Assets/Nope.txt"), std::string::npos);
    h.Release();
}

TEST_F(PackageTest, CompletionIsRaisedFromUpdateOrAtOnceWhenAlreadyDone) {
    auto h = package->LoadAssetAsync("Assets/Scripts/Main.txt", types::TextAsset);
    int calls = 0;
    h.Completed([&](AsyncOperationHandle done) {
        ++calls;
        EXPECT_TRUE(done.IsDone());
        // The callback receives a handle equal to the one the caller holds. Capturing `h` by
        // reference works because it outlives the wait below.
        EXPECT_EQ(done, h);
    });
    EXPECT_EQ(calls, 0);  // the bundle is read on a worker: nothing is done inside the call
    // Waits for the callback and not for IsDone, since it is the callback that is being tested.
    ASSERT_TRUE(PumpUntil(*package, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    package->Update();
    EXPECT_EQ(calls, 1);  // raised once
    // Subscribing to a finished operation calls back inside Completed itself.
    int late = 0;
    // A late subscriber is called on the spot, so code that calls Completed must be ready for its
    // callback to run before the next line.
    h.Completed([&](AsyncOperationHandle) { ++late; });
    EXPECT_EQ(late, 1);
    h.Release();
}

TEST_F(PackageTest, HandlesShareOperationsAndCountReleases) {
    auto a = package->LoadAssetAsync("Assets/Scripts/Main.txt", types::TextAsset);
    auto b = package->LoadAssetAsync("Assets/Scripts/Main.txt", types::TextAsset);
    // Same key and type while the first load is held: both calls return the same operation, and
    // each adds one reference.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.ReferenceCount(), 2);
    ASSERT_TRUE(PumpUntilDone(*package, a));
    AsyncOperationHandle copy = a;  // a copy is the same reference, not a new one
    // The count goes from 2 to 1. References are counted per operation and not per variable, so
    // `a` and `copy` would still be valid too, and each load needs exactly one release.
    a.Release();
    EXPECT_TRUE(b.IsValid());
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(b.ReferenceCount(), 1);
    // Counted while the asset's bundle is still loaded, so that the last release must bring the
    // number down by exactly one.
    size_t bundlesBefore = AssetBundle::GetAllLoadedAssetBundles().size();
    b.Release();
    // The last release frees the operation: every copy is stale and reads as empty.
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(copy.IsDone());
    EXPECT_EQ(copy.Status(), AsyncOperationStatus::None);
    // Reading through a stale handle gives empty values, so code holding an old copy need not test
    // IsValid before each read.
    EXPECT_FALSE(copy.Result().has_value());
    EXPECT_EQ(copy.ResultObject(), nullptr);
    copy.Release();  // harmless
    // ... and the bundle the asset came from is unloaded with it.
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), bundlesBefore - 1);
    EXPECT_EQ(package->ResourceManager().OperationCacheCount(), 0u);
    // Loading again makes a new operation; the stale copy stays invalid.
    auto c = package->LoadAssetAsync("Assets/Scripts/Main.txt", types::TextAsset);
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(c.IsValid());
    // No update has run since this load began, so the release may come before the load has
    // finished.
    c.Release();
}

TEST_F(PackageTest, TwoAssetsOfOneBundleShareTheBundleOperation) {
    auto a = package->LoadAssetAsync("Assets/Res/UI/Coin.png", types::Sprite);
    auto b = package->LoadAssetAsync("Assets/Res/UI/Heart.png", types::Sprite);
    ASSERT_TRUE(PumpUntil(*package, [&] { return a.IsDone() && b.IsDone(); }));
    EXPECT_EQ(a.Status(), AsyncOperationStatus::Succeeded);
    // Two asset operations plus the one bundle operation are cached.
    EXPECT_EQ(package->ResourceManager().OperationCacheCount(), 3u);
    a.Release();
    // The first release must not unload the bundle, because the second asset still depends on it.
    EXPECT_TRUE(b.ResultObjectAs<Sprite>() != nullptr);
    b.Release();
    // With the last asset gone, the bundle operation has no user left and is dropped as well.
    EXPECT_EQ(package->ResourceManager().OperationCacheCount(), 0u);
}

TEST_F(PackageTest, WaitForCompletionFinishesALoadAndRunsItsCallbacks) {
    auto h = package->LoadAssetAsync("Assets/Configs/LuaMapFile.txt", types::TextAsset);
    bool called = false;
    h.Completed([&](AsyncOperationHandle) { called = true; });
    // The test pumps no updates here: the wait itself must carry the load to its end, and the
    // callback must have run by the time it returns.
    ASSERT_TRUE(h.WaitForCompletion());
    EXPECT_TRUE(called);
    EXPECT_NE(h.ResultObjectAs<TextAsset>()->text().find("Assets/Scripts/Main.txt"), std::string::npos);
    h.Release();
}

TEST_F(PackageTest, InternalIdTransformRedirectsBundles) {
    // Move the scripts bundle somewhere else inside the runtime path and redirect to it.
    fs::create_directories(options.runtimePath / "moved");
    // Nothing has been loaded from this bundle yet. Once it is moved, its usual path no longer
    // exists, so the load can succeed only through the redirect.
    fs::rename(options.runtimePath / "scripts.bundle", options.runtimePath / "moved" / "scripts.bundle");
    std::vector<std::string> seen;
    package->SetInternalIdTransformFunc([&](const IResourceLocation& loc) {
        seen.push_back(loc.InternalId());
        // BundleOptions is non-null for bundle locations, which is how the hook tells them from
        // assets; the asset's id is passed on unchanged. The returned id may still hold a
        // placeholder, since it is resolved after the hook.
        if (BundleOptions(loc)) return std::string("{content.RuntimePath}/moved/scripts.bundle");
        return loc.InternalId();
    });
    auto h = Load("Assets/Scripts/Main.txt", types::TextAsset);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    EXPECT_EQ(seen.size(), 2u);  // the bundle and the asset both pass through the hook
    h.Release();
}

TEST_F(PackageTest, CatalogIsReadAgainWhenReloaded) {
    // The cache folder may not exist yet, so it is created before the packed catalog is copied in.
    fs::path cache = package->CacheFolder();
    fs::create_directories(cache);
    fs::copy_file(options.runtimePath / "catalog.json", cache / "catalog.json");
    auto first = package->LoadContentCatalogAsync((cache / "catalog.json").string());
    ASSERT_TRUE(PumpUntilDone(*package, first));
    ASSERT_EQ(first.Status(), AsyncOperationStatus::Succeeded) << first.OperationException();
    // The launcher replaces the cached catalog and loads it again while still holding the first handle.
    std::string v2 = R"({"version":1,"locations":[{"primaryKey":"x","internalId":"x","provider":"content.TextDataProvider"}],"keys":{"only-in-v2":[0]}})";
    // The new catalog has a single key that the packed one lacks, so finding that key proves which
    // text was read.
    ASSERT_TRUE(base::WriteFileAtomic(cache / "catalog.json", v2));
    package->ClearResourceLocators();
    // The path is the same and the first handle is still held, so sharing operations by path, as
    // asset loads do by key, would hand back the old catalog here.
    auto second = package->LoadContentCatalogAsync((cache / "catalog.json").string());
    ASSERT_TRUE(PumpUntilDone(*package, second));
    const LocatorPtr* locator = second.ResultAs<LocatorPtr>();
    ASSERT_NE(locator, nullptr);
    LocationList found;
    EXPECT_TRUE((*locator)->Locate("only-in-v2", types::Object, found));
    // The locators were cleared before the second load, so just the new catalog is left to answer
    // lookups.
    ASSERT_EQ(package->ResourceLocators().size(), 1u);
    first.Release();
    second.Release();
}

TEST_F(PackageTest, DownloadSizeCountsOnlyRemoteBundlesMissingFromTheCache) {
    auto remote = package->Locate("Assets/Res/Audio/Click.wav");
    ASSERT_TRUE(remote);
    // The asset's first dependency is its bundle, whose options carry the name, hash and size used
    // below. `remote` must stay alive, because this pointer leads into its data.
    const auto* audio = BundleOptions(*remote->Dependencies()[0]);
    ASSERT_NE(audio, nullptr);
    // Gets the size in one call and expects the answer without an update. The number is copied out
    // before the release, since the result belongs to the operation.
    auto sizeOf = [&](std::vector<ContentKey> keys) {
        auto h = package->GetDownloadSizeAsync(keys);
        EXPECT_TRUE(h.IsDone());
        int64_t size = *h.ResultAs<int64_t>();
        h.Release();
        return size;
    };
    EXPECT_EQ(sizeOf({std::string("Assets/Scripts/Main.txt")}), 0);  // built-in
    EXPECT_EQ(sizeOf({std::string("Assets/Res/Audio/Click.wav")}), audio->BundleSize);
    // The bundle key and the asset key lead to the same bundle: counted once.
    EXPECT_EQ(sizeOf({std::string("Assets/Res/Audio/Click.wav"), remote->Dependencies()[0]->PrimaryKey()}),
              audio->BundleSize);
    // Cached with that hash: nothing to fetch. Cached with another hash: still the full size.
    fs::path file = dir.path() / "fake.bin";
    // One byte is enough content: the size query goes by the bundle's name and hash in the cache,
    // and does not open the file.
    ASSERT_TRUE(base::WriteFileAtomic(file, "x"));
    ASSERT_TRUE(package->BundleCache().Commit(audio->BundleName, "00000000000000000000000000000000", file));
    EXPECT_EQ(sizeOf({std::string("Assets/Res/Audio/Click.wav")}), audio->BundleSize);
    ASSERT_TRUE(base::WriteFileAtomic(file, "x"));
    // Now the hash matches the catalog's, so the same asset costs nothing to download.
    ASSERT_TRUE(package->BundleCache().Commit(audio->BundleName, audio->Hash, file));
    EXPECT_EQ(sizeOf({std::string("Assets/Res/Audio/Click.wav")}), 0);
    // Clearing the dependency cache drops every version of that bundle name.
    auto clear = package->ClearDependencyCacheAsync({std::string("Assets/Res/Audio/Click.wav")});
    EXPECT_TRUE(*clear.ResultAs<bool>());
    clear.Release();
    EXPECT_TRUE(package->BundleCache().GetCachedVersions(audio->BundleName).empty());
    // With the cache cleared, the bundle counts in full once more.
    EXPECT_EQ(sizeOf({std::string("Assets/Res/Audio/Click.wav")}), audio->BundleSize);
}

TEST_F(PackageTest, NothingToDownloadCompletesAtOnce) {
    // Only built-in bundles: zero bytes, success, no transfer and no wait for one.
    int called = 0;
    auto h = package->DownloadDependenciesAsync({std::string("Assets/Scripts/Main.txt")});
    // Done before any update, so a caller may wait on this handle without a special case for
    // content that is already there.
    ASSERT_TRUE(h.IsDone());
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded);
    h.Completed([&](AsyncOperationHandle) { ++called; });
    EXPECT_EQ(called, 1);
    // With zero bytes in total, progress must still read as complete and not as 0 divided by 0.
    EXPECT_FLOAT_EQ(h.PercentComplete(), 1.0f);
    EXPECT_EQ(h.GetDownloadStatus().TotalBytes, 0);
    h.Release();
}

TEST_F(PackageTest, AnUnreachableServerFailsTheLoadCleanly) {
    // Port 9 on loopback: nothing listens, the connection is refused.
    auto h = Load("Assets/Res/Audio/Click.wav", types::AudioClip);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    // The error names the bundle that could not be fetched, not only the asset that was asked for.
    EXPECT_NE(h.OperationException().find("audio.bundle"), std::string::npos) << h.OperationException();
    h.Release();
    // A failed download must leave no entry behind, or a later load would take it for the real
    // bundle.
    EXPECT_EQ(package->BundleCache().CachedCount(), 0u);
}

TEST_F(PackageTest, ADamagedCachedBundleFailsCleanlyAndLeavesTheCache) {
    auto remote = package->Locate("Assets/Res/Audio/Click.wav");
    const auto* audio = BundleOptions(*remote->Dependencies()[0]);
    // What a power cut can leave behind: the right name, zeros inside.
    fs::path file = dir.path() / "zeros.bin";
    // The file has exactly the expected size, so comparing sizes would not notice the damage; only
    // the checksum over the contents does.
    ASSERT_TRUE(base::WriteFileAtomic(file, std::string(static_cast<size_t>(audio->BundleSize), '\0')));
    ASSERT_TRUE(package->BundleCache().Commit(audio->BundleName, audio->Hash, file));
    auto h = Load("Assets/Res/Audio/Click.wav", types::AudioClip);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(h.OperationException().find("CRC mismatch"), std::string::npos) << h.OperationException();
    h.Release();
    // The failed load must also remove the bad entry. Otherwise every later load would find it
    // again and fail the same way, without ever downloading the bundle anew.
    EXPECT_FALSE(package->BundleCache().IsVersionCached(audio->BundleName, audio->Hash));
    auto size = package->GetDownloadSizeAsync({std::string("Assets/Res/Audio/Click.wav")});
    EXPECT_EQ(*size.ResultAs<int64_t>(), audio->BundleSize);  // to be fetched again
    size.Release();
}

TEST_F(PackageTest, RuntimeDataAndJsonRecordsComeFromTheJsonProvider) {
    // The launcher's runtime-data load: settings.json in the runtime path as a record.
    auto location = std::make_shared<ResourceLocationBase>(
        "RuntimeData", (package->RuntimePath() / "settings.json").generic_string(), kJsonAssetProvider, types::RuntimeData);
    // ProvideResource takes a location made by hand, so neither a key nor a catalog is involved.
    // The requested type decides what the JSON provider returns: RuntimeData gives the parsed
    // settings.
    auto h = package->ProvideResource(location, types::RuntimeData);
    ASSERT_TRUE(PumpUntilDone(*package, h));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    const RuntimeData* data = h.ResultAs<RuntimeData>();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->CatalogLocations.size(), 2u);
    // The catalog's address is derived from that of its hash file: .hash is replaced by .json,
    // then the placeholder is filled in from the property set in SetUp.
    EXPECT_EQ(package->ResolveInternalId(base::ReplaceAll(data->CatalogLocations[0]->InternalId(), ".hash", ".json")),
              "http://127.0.0.1:9/content/catalog.json");
    h.Release();
    // Any other type gives the checked JSON text; text that is not JSON fails.
    auto record = package->ProvideResource(
        std::make_shared<ResourceLocationBase>("cat", "{content.RuntimePath}/catalog.json", kJsonAssetProvider, types::JsonRecord),
        types::JsonRecord);
    ASSERT_TRUE(PumpUntilDone(*package, record));
    ASSERT_NE(record.ResultAs<JsonRecord>(), nullptr);
    // The record holds the text itself, so its first character is the opening brace of the catalog
    // object.
    EXPECT_EQ(record.ResultAs<JsonRecord>()->text.front(), '{');
    record.Release();
    auto bad = package->ProvideResource(
        std::make_shared<ResourceLocationBase>("v", "{content.RuntimePath}/version.txt", kJsonAssetProvider, types::JsonRecord),
        types::JsonRecord);
    ASSERT_TRUE(PumpUntilDone(*package, bad));
    // The JSON is checked during the load, so bad text shows up as a failed operation and not
    // later in the code that uses the record.
    EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
    bad.Release();
}
