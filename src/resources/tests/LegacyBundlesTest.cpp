// The legacy bundle manager and the per-path records over it: which copy of a
// bundle is used, dependencies (sync and over frames, shared, cyclic, failed),
// progress, and the fall-back to the built-in resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/testing/TempDir.h"
#include "common/CoroutineController.h"
#include "content/BundleRegistry.h"
#include "content/ContentSignature.h"
#include "content/LegacyLayout.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/testing/StepUntil.h"
#include "resources/AssetsBundleManager.h"
#include "resources/ResManager.h"

namespace fs = std::filesystem;
using content::AssetBundleManifest;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Writes small bundles and manifests into a temporary persistent (downloaded) and streaming
// (application) folder, then checks what the bundle manager and the asset records over it load
// from them. A test lays out its files first and calls M() afterwards, because a new manager takes
// its root manifest from what is on disk. Synchronous loads answer in the call; loads over frames
// need StepUntil to drive the engine. Bundle texts, names and log lines tell which copy was used.
class LegacyBundlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        // Managers left by an earlier test would still hold records for that test's folders, so
        // they go before the new engine is given its paths.
        AssetsBundleManager::DestroyInstance();
        ResManager::DestroyInstance();
        fs::create_directories(persistent());
        fs::create_directories(streaming());
        engine::EngineOptions options;
        options.persistentDataPath = persistent();
        options.streamingAssetsPath = streaming();
        options.loadSettingsFiles = false;
        engineInstance = std::make_unique<engine::Engine>(options);
    }
    void TearDown() override {
        AssetsBundleManager::DestroyInstance();
        ResManager::DestroyInstance();
        // Built-ins are registered through a static call and not through this fixture's engine, so
        // they are taken out by path or the next test would find them.
        for (const std::string& path : builtins) engine::Resources::RemoveBuiltin(path);
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    fs::path persistent() const { return dir.path() / "persistent"; }
    fs::path streaming() const { return dir.path() / "streaming"; }

    // A bundle file; returns its CRC-32.
    uint32_t WriteBundle(const fs::path& folder, const std::string& name, const Entries& entries) {
        auto bytes = content::build::MakeBundleBytes(entries);
        EXPECT_TRUE(bytes) << name;
        EXPECT_TRUE(base::WriteFileAtomic(folder / name, bytes.value()));
        // The CRC covers the whole file as written, which is the number a manifest entry carries
        // for the bundle.
        return base::Crc32(bytes.value());
    }
    // A bundle with one text asset "Which.txt" saying where it lies.
    uint32_t WriteTextBundle(const fs::path& folder, const std::string& name, const std::string& text) {
        return WriteBundle(folder, name, {{"Which.txt", text}});
    }
    // The root is itself a bundle, holding the manifest as JSON under the asset name
    // AssetBundleManifest. The tests fill an entry as name, an empty text, CRC and direct
    // dependencies.
    void WriteRoot(const fs::path& folder, std::vector<AssetBundleManifest::Entry> entries) {
        WriteBundle(folder, "AssetBundles", {{"AssetBundleManifest", AssetBundleManifest(std::move(entries)).ToJson()}});
    }
    std::string TextOf(engine::Object* object) const {
        auto* text = dynamic_cast<content::TextAsset*>(object);
        return text ? text->text() : std::string("<none>");
    }
    void AddBuiltin(const std::string& path, const std::string& name) {
        ASSERT_TRUE(engine::Resources::AddBuiltin(path, R"({"name": ")" + name + R"("})"));
        // Noted only after the registration succeeded, so TearDown removes just what this test
        // added.
        builtins.push_back(path);
    }

    bool StepUntil(const std::function<bool()>& done, int frames = 2000) {
        return engine::testing::StepUntil(*engineInstance, done, frames);
    }
    // Asked for anew at each use, since some tests destroy the manager midway and a kept pointer
    // would dangle.
    AssetsBundleManager* M() { return AssetsBundleManager::Instance(); }

    base::testing::TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    std::vector<std::string> builtins;
    engine::LogCapture log;
};

TEST_F(LegacyBundlesTest, RecordsByNameAndRefusedNames) {
    // The name is lowered before the lookup, so "Res_UI.PKG" and "res_ui.pkg" share one record.
    // The root name "AssetBundles" below is the exception and keeps its capitals.
    AssetBundleInfoPtr ui = M()->GetAssetBundleInfo("Res_UI.PKG");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->Name(), "res_ui.pkg");
    EXPECT_EQ(ui->Path(), (streaming() / "res_ui.pkg").generic_string());
    // The folders under Assets make the bundle name: Res/UI becomes res_ui.pkg, and the file name
    // plays no part. This is the second successful lookup of the record, which gives the count of
    // 2 below.
    EXPECT_EQ(M()->GetAssetBundleInfoByPath("Assets/Res/UI/Bg.png"), ui);
    EXPECT_EQ(ui->RefCount(), 2);
    EXPECT_EQ(M()->GetAssetBundleInfo("AssetBundles")->Name(), "AssetBundles");
    // No root bundle: no manifest, and records without a dependency list.
    EXPECT_EQ(M()->RootManifest(), nullptr);
    EXPECT_TRUE(log.Contains("[AssetsBundleManager]: AssetsBundleManager init!"));
    EXPECT_TRUE(log.Contains("no root bundle AssetBundles"));
    // An absent list differs from an empty one: without a manifest the dependencies are unknown,
    // not none.
    EXPECT_FALSE(ui->Dependencies().has_value());
    EXPECT_FALSE(M()->GetAllDependencies("res_ui.pkg").has_value());

    // Taken before the refused names so that the same count afterwards proves they left no record
    // behind.
    const size_t records = M()->LocalRecordCount();
    // The cases are a step to the parent folder, both kinds of slash, two dots inside a name, a
    // colon, and the empty name.
    for (const std::string& name : {std::string("../escape.pkg"), std::string("sub/x.pkg"), std::string("sub\\x.pkg"),
                                    std::string("x..pkg"), std::string("c:x.pkg"), std::string()}) {
        EXPECT_EQ(M()->GetAssetBundleInfo(name), nullptr) << name;
    }
    EXPECT_EQ(M()->GetAssetBundleInfoByPath("Assets/../../secret/key.png"), nullptr);
    EXPECT_EQ(M()->Load("Assets/../../secret/key.png"), nullptr);
    bool answered = false;
    // No frame is stepped here, so the flag can be true only if the callback ran, with null,
    // before LoadAsync returned.
    M()->LoadAsync("Assets/../../secret/key.png", [&](content::AssetBundle* b) { answered = b == nullptr; });
    EXPECT_TRUE(answered) << "a refused name answers at once, with nothing";
    EXPECT_EQ(M()->LocalRecordCount(), records);
    EXPECT_TRUE(log.Contains("refused bundle name ../escape.pkg"));
}

TEST_F(LegacyBundlesTest, ADownloadedCopyIsUsedOnlyWhenTheManifestVouchesForIt) {
    // Every name has an application copy, so a refused download still has something to fall back
    // to, and the text "app" shows that it did.
    for (const char* name : {"named.pkg", "unnamed.pkg", "damaged.pkg"}) WriteTextBundle(streaming(), name, "app");
    const uint32_t namedCrc = WriteTextBundle(persistent(), "named.pkg", "download");
    WriteTextBundle(persistent(), "unnamed.pkg", "download");
    WriteTextBundle(persistent(), "damaged.pkg", "download");
    // The three downloads hold the same text. named.pkg is listed with its real CRC, damaged.pkg
    // with the lowest bit flipped so the check fails, and unnamed.pkg is not listed at all.
    WriteRoot(streaming(), {{"named.pkg", "", namedCrc, {}}, {"damaged.pkg", "", namedCrc ^ 1u, {}}});

    EXPECT_EQ(TextOf(M()->LoadAssetSync("Assets/Named/Which.txt")), "download");
    // The record's path points at the copy in use, here the downloaded one.
    EXPECT_EQ(M()->GetAssetBundleInfo("named.pkg")->Path(), (persistent() / "named.pkg").generic_string());
    EXPECT_EQ(TextOf(M()->LoadAssetSync("Assets/Unnamed/Which.txt")), "app");
    EXPECT_TRUE(log.Contains("unnamed.pkg in the persistent data folder is not vouched for by the manifest"));
    // A copy that fails its check falls back to the application's copy.
    EXPECT_EQ(TextOf(M()->LoadAssetSync("Assets/Damaged/Which.txt")), "app");
    EXPECT_TRUE(log.Contains("CRC mismatch"));
    EXPECT_EQ(M()->CachedRecordCount(), 2u);
}

TEST_F(LegacyBundlesTest, ADownloadedRootIsUsedOnlyWhenItsSignatureVerifiesOrNoKeyIsSet) {
    // The two roots differ in length, one entry against two, so the size of the manifest in use
    // tells which root was taken. The listed bundles are never written, as no test step loads
    // them.
    WriteRoot(streaming(), {{"app.pkg", "", 0, {}}});
    WriteRoot(persistent(), {{"app.pkg", "", 0, {}}, {"new.pkg", "", 0, {}}});
    auto key = content::SigningKey::Generate();
    ASSERT_TRUE(key);
    // The signature is made over the root file's exact bytes, so they are read back from disk
    // after writing.
    auto rootBytes = base::ReadFile(persistent() / "AssetBundles");
    ASSERT_TRUE(rootBytes);
    struct Case {
        bool keySet;
        bool signedRoot;
        size_t bundles;  // in the manifest in use: 2 downloaded, 1 the application's
    };
    // Without a key the unsigned download is taken (2 entries); with a key and no signature the
    // application's root is used (1); with a key and a matching signature the download is taken
    // again (2).
    for (const Case& c : {Case{false, false, 2}, Case{true, false, 1}, Case{true, true, 2}}) {
        // The root is chosen when a manager starts, so each round drops the old one and has the
        // key and signature file in place before M() makes the next.
        AssetsBundleManager::DestroyInstance();
        if (c.keySet) {
            engineInstance->settings().Set(AssetsBundleManager::kPublicKeySetting, key->PublicKeyText());
        } else {
            engineInstance->settings().Clear(AssetsBundleManager::kPublicKeySetting);
        }
        std::error_code ec;
        // The error code form does not throw, and a file that is not there, as in the first round,
        // is no failure. Removing it keeps one round's signature out of the next.
        fs::remove(persistent() / "AssetBundles.sig", ec);
        if (c.signedRoot) {
            ASSERT_TRUE(base::WriteFileAtomic(persistent() / "AssetBundles.sig", key->Sign(rootBytes.value()) + "\n"));
        }
        ASSERT_NE(M()->RootManifest(), nullptr);
        EXPECT_EQ(M()->RootManifest()->GetAllAssetBundles().size(), c.bundles)
            << "key " << c.keySet << " signed " << c.signedRoot;
    }
    // The capture spans all rounds; this line belongs to the one with a key and no signature.
    EXPECT_TRUE(log.Contains("signature refused"));
}

TEST_F(LegacyBundlesTest, InitUnloadsOnlyTheBundlesAManagerLoaded) {
    WriteTextBundle(streaming(), "mine.pkg", "mine");
    WriteTextBundle(dir.path(), "other.bundle", "other");
    // Loaded directly and not through the manager, so it is not filed under the manager's loader
    // name and must survive the new manager's Init.
    auto other = content::AssetBundle::LoadFromFile(dir.path() / "other.bundle");
    ASSERT_TRUE(other);
    ASSERT_NE(M()->Load("Assets/Mine/Which.txt"), nullptr);
    // Holding the bundle here keeps the object alive after the manager is gone, so its loaded()
    // state can still be asked.
    std::shared_ptr<content::AssetBundle> mine = M()->GetAssetBundleInfo("mine.pkg")->SharedBundle();
    ASSERT_TRUE(mine && mine->loaded());
    EXPECT_EQ(content::BundleRegistry::Current().LoadedBy(AssetsBundleManager::kLoaderName).size(), 1u);

    AssetsBundleManager::DestroyInstance();
    M();  // a new manager: its Init
    EXPECT_FALSE(mine->loaded());
    EXPECT_TRUE(other.value()->loaded());
}

TEST_F(LegacyBundlesTest, ASyncLoadBringsItsDependenciesAndACycleEnds) {
    for (const char* name : {"a.pkg", "b.pkg", "c.pkg"}) WriteTextBundle(streaming(), name, name);
    // a.pkg and b.pkg need each other, so a load that followed dependencies blindly would never
    // return. missing.pkg is in the manifest but has no file, which makes c.pkg fail though its
    // own file is good.
    WriteRoot(streaming(), {{"a.pkg", "", 0, {"b.pkg"}},
                            {"b.pkg", "", 0, {"a.pkg"}},
                            {"c.pkg", "", 0, {"missing.pkg"}},
                            {"missing.pkg", "", 0, {}}});
    EXPECT_EQ(TextOf(M()->LoadAssetSync("Assets/A/Which.txt")), "a.pkg");
    EXPECT_TRUE(M()->GetAssetBundleInfo("b.pkg")->IsValid());
    EXPECT_EQ(M()->LoadAssetSync("Assets/C/Which.txt"), nullptr);
    // The synchronous load logs the same "async" text as the load over frames.
    EXPECT_TRUE(log.Contains("[AssetBundleInfo]: c.pkg async load dependency failed"));
    EXPECT_FALSE(M()->GetAssetBundleInfo("c.pkg")->IsLoading());
}

TEST_F(LegacyBundlesTest, ProgressWithTwoDependenciesOneAlreadyLoaded) {
    for (const char* name : {"top.pkg", "d1.pkg", "d2.pkg"}) WriteTextBundle(streaming(), name, name);
    WriteRoot(streaming(), {{"top.pkg", "", 0, {"d1.pkg", "d2.pkg"}}, {"d1.pkg", "", 0, {}}, {"d2.pkg", "", 0, {}}});
    // Loaded up front, so that the load of top.pkg starts with one of its two dependencies already
    // there.
    ASSERT_NE(M()->Load("Assets/D1/Which.txt"), nullptr);

    struct Seen {
        float progress;
        uint32_t loaded;
        bool done;
    };
    std::vector<Seen> seen;
    content::AssetBundle* got = nullptr;
    auto result = M()->LoadAsyncEx(
        "Assets/Top/Which.txt", [&](content::AssetBundle* b) { got = b; },
        [&](const std::shared_ptr<AssetBundleInfoLoadResult>& r) {
            // The result object is shared and changes as the load goes on, so its values are
            // copied at each report; keeping the pointer would show only the final state.
            seen.push_back({r->Progress(), r->LoadedCount(), r->IsDone()});
        });
    ASSERT_NE(result, nullptr);
    // The total counts the dependencies d1.pkg and d2.pkg, not top.pkg itself.
    EXPECT_EQ(result->TotalCount(), 2u);
    ASSERT_TRUE(StepUntil([&] { return result->IsDone(); }));
    ASSERT_NE(got, nullptr);
    // The wait above ends on IsDone, so the bundle callback must have run by the time the result
    // counts as done.
    EXPECT_EQ(got, result->AssetBundle());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().loaded, 1u) << "the loaded dependency counts at once";
    EXPECT_TRUE(seen.back().done);
    EXPECT_EQ(seen.back().progress, 1.0f);
    EXPECT_EQ(seen.back().loaded, 2u);
    // Neighbouring reports may be equal, but progress must not fall back or pass 1.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].progress, seen[i - 1].progress) << i;
        EXPECT_LE(seen[i].progress, 1.0f) << i;
    }
    EXPECT_FALSE(M()->GetAssetBundleInfo("top.pkg")->IsLoading());
}

TEST_F(LegacyBundlesTest, ADependencyLoadingIsSharedAndACycleEndsOverFrames) {
    for (const char* name : {"x.pkg", "y.pkg", "shared.pkg", "p.pkg", "q.pkg"}) WriteTextBundle(streaming(), name, name);
    // x.pkg and y.pkg meet at shared.pkg, while p.pkg and q.pkg form a cycle. All of them are
    // started before any frame runs, so the loads overlap.
    WriteRoot(streaming(), {{"x.pkg", "", 0, {"shared.pkg"}},
                            {"y.pkg", "", 0, {"shared.pkg"}},
                            {"shared.pkg", "", 0, {}},
                            {"p.pkg", "", 0, {"q.pkg"}},
                            {"q.pkg", "", 0, {"p.pkg"}}});
    std::vector<std::string> loaded;
    auto note = [&](content::AssetBundle* b) { loaded.push_back(b ? b->name() : "<none>"); };
    // Only the folder matters to a bundle load: "Assets/X/a" leads to x.pkg, and no asset "a" has
    // to exist in it.
    M()->LoadAsyncEx("Assets/X/a", note, nullptr);
    M()->LoadAsyncEx("Assets/Y/a", note, nullptr);
    M()->LoadAsyncEx("Assets/X/a", note, nullptr);  // the same bundle again: shares the running load
    M()->LoadAsyncEx("Assets/P/a", note, nullptr);
    ASSERT_TRUE(StepUntil([&] { return loaded.size() == 4; }));
    // The order in which the loads finish is not fixed, so the names are sorted before comparing.
    std::sort(loaded.begin(), loaded.end());
    // x.pkg appears twice because both of its callers are answered. q.pkg and shared.pkg are
    // missing because they came in as dependencies and had no caller of their own.
    EXPECT_EQ(loaded, (std::vector<std::string>{"p.pkg", "x.pkg", "x.pkg", "y.pkg"}));
    EXPECT_TRUE(M()->GetAssetBundleInfo("q.pkg")->IsValid());
    // Two bundles depend on shared.pkg, yet the registry must list one load of it under the
    // manager's name.
    size_t sharedLoads = 0;
    for (const auto& entry : content::BundleRegistry::Current().LoadedBy(AssetsBundleManager::kLoaderName))
        sharedLoads += entry.bundle->name() == "shared.pkg";
    EXPECT_EQ(sharedLoads, 1u);
    for (const char* name : {"x.pkg", "y.pkg", "shared.pkg", "p.pkg", "q.pkg"})
        EXPECT_FALSE(M()->GetAssetBundleInfo(name)->IsLoading()) << name;
}

TEST_F(LegacyBundlesTest, AFailedDependencyEndsEveryWaiterWithNothing) {
    WriteTextBundle(streaming(), "top.pkg", "top");
    // The file exists, so the failure comes from reading its content and not from a missing file.
    ASSERT_TRUE(base::WriteFileAtomic(streaming() / "broken.pkg", "not a bundle"));
    WriteRoot(streaming(), {{"top.pkg", "", 0, {"broken.pkg"}}, {"broken.pkg", "", 0, {}}});
    int answers = 0;
    bool anything = false;
    auto bundleCb = [&](content::AssetBundle* b) {
        ++answers;
        // Once true it stays true, so one bundle or asset handed to any of the callbacks is still
        // seen after the last answer.
        anything = anything || b;
    };
    auto first = M()->LoadAsyncEx("Assets/Top/Which.txt", bundleCb, nullptr);
    auto second = M()->LoadAsyncEx("Assets/Top/Which.txt", bundleCb, nullptr);
    EXPECT_EQ(first, second) << "the second load shares the first one's record";
    M()->LoadAssetAsync(
        "Assets/Top/Which.txt",
        [&](engine::Object* o) {
            ++answers;
            anything = anything || o;
        },
        nullptr);
    // Two bundle callbacks and one asset callback make three. A waiter left out after the failure
    // would keep the count below 3 and the wait would not succeed.
    ASSERT_TRUE(StepUntil([&] { return answers == 3; }));
    EXPECT_FALSE(anything);
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(first->AssetBundle(), nullptr);
    EXPECT_TRUE(log.Contains("[AssetBundleInfo]: top.pkg async load dependency failed"));
    EXPECT_FALSE(M()->GetAssetBundleInfo("top.pkg")->IsLoading());
}

TEST_F(LegacyBundlesTest, AssetLoadsOverFramesReportProgressToOne) {
    WriteBundle(streaming(), "ui.pkg", {{"Bg.txt", "background"}});
    struct Case {
        const char* path;
        bool withProgress;
        const char* text;  // null: nothing
    };
    // The rows are a found asset with and without a progress callback, an asset missing from a
    // good bundle, and a path whose bundle gone.pkg does not exist. The last two must still
    // answer, with null.
    for (const Case& c : {Case{"Assets/UI/Bg.txt", true, "background"}, Case{"Assets/UI/Bg.txt", false, "background"},
                          Case{"Assets/UI/None.txt", true, nullptr}, Case{"Assets/Gone/Bg.txt", true, nullptr}}) {
        int calls = 0;
        engine::Object* asset = nullptr;
        std::vector<float> progress;
        M()->LoadAssetAsync(
            c.path,
            [&](engine::Object* o) {
                ++calls;
                asset = o;
            },
            c.withProgress ? AssetsBundleManager::AssetProgress([&](float p) { progress.push_back(p); }) : nullptr);
        ASSERT_TRUE(StepUntil([&] { return calls > 0; })) << c.path;
        // Three more frames give a second, unwanted callback the chance to show up before the
        // count is checked.
        engineInstance->Step(3);
        EXPECT_EQ(calls, 1) << c.path;
        if (c.text) {
            EXPECT_EQ(TextOf(asset), c.text) << c.path;
        } else {
            EXPECT_EQ(asset, nullptr) << c.path;
        }
        // Progress is checked only where an asset is found and a callback was given; a failed load
        // is not held to reach 1.
        if (c.text && c.withProgress) {
            ASSERT_FALSE(progress.empty());
            EXPECT_EQ(progress.back(), 1.0f);
            for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << c.path;
        }
    }
    EXPECT_TRUE(log.Contains("[AssetsBundleManager]: ui.pkg async load asset Bg.txt success!"));
}

TEST_F(LegacyBundlesTest, AStoppedLoadLeavesNothingWaiting) {
    WriteTextBundle(streaming(), "top.pkg", "top");
    WriteTextBundle(streaming(), "dep.pkg", "dep");
    WriteRoot(streaming(), {{"top.pkg", "", 0, {"dep.pkg"}}, {"dep.pkg", "", 0, {}}});
    // Both callbacks may be null; the load runs all the same and marks the record as loading.
    M()->LoadAsyncEx("Assets/Top/a", nullptr, nullptr);
    EXPECT_TRUE(M()->GetAssetBundleInfo("top.pkg")->IsLoading());
    // The runner goes (its object destroyed): every routine on it stops.
    engine::Destroy(Common::Utils::CoroutineController::Instance()->gameObject());
    engineInstance->Step(2);
    // The mark has to go with the stopped routine. If it stayed, the next load of top.pkg would
    // join one that can no longer finish, and its callback would not come.
    EXPECT_FALSE(M()->GetAssetBundleInfo("top.pkg")->IsLoading());
    content::AssetBundle* got = nullptr;
    M()->LoadAsyncEx("Assets/Top/a", [&](content::AssetBundle* b) { got = b; }, nullptr);
    // The second load succeeding shows that a new runner takes the place of the destroyed one.
    ASSERT_TRUE(StepUntil([&] { return got != nullptr; }));
    EXPECT_EQ(got->name(), "top.pkg");
}

// ---- the per-path records (AssetInfo) over the manager ----

TEST_F(LegacyBundlesTest, AssetRecordsReadTheBundleFirstThenTheBuiltInResources) {
    // This path leads to res_legacy.pkg and the next to res_broken.pkg. Both also exist as
    // built-ins named BuiltInDoor, so the prefab's name shows which source answered.
    const std::string door = "Assets/Res/Legacy/Door.prefab";
    const std::string broken = "Assets/Res/Broken/Door.prefab";
    AddBuiltin(door, "BuiltInDoor");
    AddBuiltin(broken, "BuiltInDoor");
    WriteBundle(streaming(), "res_legacy.pkg", {{"Door.prefab", R"({"name": "BundleDoor"})"}});
    ASSERT_TRUE(base::WriteFileAtomic(streaming() / "res_broken.pkg", "not a bundle"));
    ResManager* res = ResManager::Instance();

    auto* fromBundle = dynamic_cast<engine::Prefab*>(res->Load(door));
    ASSERT_NE(fromBundle, nullptr);
    EXPECT_EQ(fromBundle->tree().name, "BundleDoor");

    // The bundle does not load: the asynchronous record still ends, from the built-in resources.
    engine::Object* got = nullptr;
    int calls = 0;
    std::shared_ptr<AssetInfo> info;
    // The record comes back through the last argument, so its loading state can be checked after
    // the callback.
    res->LoadAsync(
        broken,
        [&](engine::Object* o) {
            got = o;
            ++calls;
        },
        nullptr, info);
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    // Comparing pointers works because the built-in resources give the same object for the same
    // path.
    EXPECT_EQ(got, engine::Resources::Load(broken));
    EXPECT_FALSE(info->IsLoading());

    // A "Resources/" path loads synchronously from the built-in resources only, with
    // the folder removed, even when a bundle of that folder exists.
    AddBuiltin("UI/Panel", "BuiltInPanel");
    // resources_ui.pkg is the bundle that the folder Resources/UI would lead to, so a lookup on
    // the bundle side would find something and the test would notice.
    WriteBundle(streaming(), "resources_ui.pkg", {{"Panel", R"({"name": "BundlePanel"})"}});
    const size_t records = M()->LocalRecordCount();
    engine::Object* panel = res->Load("Resources/UI/Panel", info);
    EXPECT_EQ(panel, engine::Resources::Load("UI/Panel"));
    // The record keeps the shortened path, the one under which the built-in was registered.
    EXPECT_EQ(info->Path(), "UI/Panel");
    EXPECT_EQ(M()->LocalRecordCount(), records) << "the bundle side was not asked";
}

}  // namespace
