// The package inside an engine: its Update runs in the frame, prefabs become
// instances, scenes load and unload.
#include <gtest/gtest.h>

#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/testing/EngineWithContent.h"
#include "content/tests/TestContent.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/testing/StepUntil.h"

using namespace content;
using namespace content::testing;

namespace {

// Fixture that gives each test its own engine and content package, made from the sample content
// with a temporary folder of its own. A test starts an operation on the package, steps engine
// frames until the handle is done, checks the result and releases the handle.
class EngineTest : public ::testing::Test {
protected:
    // Engine and package arrive together in one result. If that fails, the fatal assert leaves
    // both pointers null; gtest then skips the test body but still runs TearDown, where resetting
    // null pointers does nothing.
    void SetUp() override {
        auto world = StartEngineWithContent(SampleDir(), dir.path());
        ASSERT_TRUE(world) << world.error();
        engineInstance = std::move(world->engine);
        package = std::move(world->package);
    }
    // The package goes first, while the engine whose frames drive it still exists.
    void TearDown() override {
        package.reset();
        engineInstance.reset();
    }
    // Only engine frames: the package must be driven by its frame hook.
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        return engine::testing::StepUntil(*engineInstance, done, frames);
    }

    // Declared first, so it is destroyed last and the folder outlives the engine and the package.
    TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<Package> package;
};

}  // namespace

TEST_F(EngineTest, PackageFollowsTheEngineFolders) {
    // Both sides are compared as normalized paths, because path equality looks at the spelling and
    // not at the file on disk.
    EXPECT_EQ(package->RuntimePath(), fs::path(dir.path() / "streaming" / "aa").lexically_normal());
    EXPECT_TRUE(package->Locate("Assets/Prefabs/Room.prefab", types::GameObject));
}

TEST_F(EngineTest, InstantiateBuildsTheTreeAndReleaseDestroysIt) {
    engine::GameObject* parent = engine::GameObject::Create("Holder");
    InstantiationParameters params;
    params.parent = parent->transform();
    auto h = package->InstantiateAsync(std::string("Assets/Prefabs/Room.prefab"), params);
    ASSERT_TRUE(StepUntil([&] { return h.IsDone(); }));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    auto* room = h.ResultObjectAs<engine::GameObject>();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->transform()->parent(), parent->transform());
    EXPECT_NE(room->transform()->Find("Door"), nullptr);
    EXPECT_NE(room->transform()->Find("Desk"), nullptr);
    // Taken before the release, because `room` itself must not be read once the object is
    // destroyed; the handle can still be asked and then reads as false.
    engine::Handle<engine::GameObject> kept(room);
    // Two instances of one template are two objects.
    auto second = package->InstantiateAsync(std::string("Assets/Prefabs/Room.prefab"));
    ASSERT_TRUE(StepUntil([&] { return second.IsDone(); }));
    EXPECT_NE(second.ResultObject(), h.ResultObject());
    h.Release();
    engineInstance->Step();  // destruction happens at the end of the frame
    EXPECT_FALSE(kept);
    // The second instance has its own operation, so releasing the first must leave it alive.
    EXPECT_TRUE(second.ResultObject() != nullptr);
    second.Release();
}

TEST_F(EngineTest, ScenesLoadAndUnload) {
    auto h = package->LoadSceneAsync(std::string("Assets/Res/Scenes/Lobby.scene"), LoadSceneMode::Additive);
    ASSERT_TRUE(StepUntil([&] { return h.IsDone(); }));
    ASSERT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    const SceneInstance* scene = h.ResultAs<SceneInstance>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name, "Lobby");
    EXPECT_NE(engine::GameObject::Find("LobbyFloor/Reception"), nullptr);
    auto unload = package->UnloadSceneAsync(h);
    // The status is read with no frame in between: the unload operation has already succeeded when
    // the call returns. The scene's objects are looked for only after the next step.
    EXPECT_EQ(unload.Status(), AsyncOperationStatus::Succeeded) << unload.OperationException();
    EXPECT_FALSE(h.IsValid());  // the scene's load handle goes with the scene
    engineInstance->Step();
    EXPECT_EQ(engine::GameObject::Find("LobbyFloor"), nullptr);
    unload.Release();
}

TEST_F(EngineTest, ABrokenPrefabFailsTheOperation) {
    // An unknown address fails inside the call, so no frame is stepped. A failed operation still
    // has a handle to release.
    auto missing = package->InstantiateAsync(std::string("Assets/Nope.prefab"));
    ASSERT_TRUE(missing.IsDone());
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
    missing.Release();
}

TEST_F(EngineTest, SceneManagerFindsScenesInBundlesByName) {
    // This goes through the engine's own scene manager and not through the package, and the
    // scene's objects can be found right after the call, without a frame.
    auto scene = engine::SceneManager::LoadScene("Lobby", engine::LoadSceneMode::Additive);
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_NE(engine::GameObject::Find("LobbyFloor/Reception"), nullptr);
    EXPECT_FALSE(engine::SceneManager::LoadScene("NoSuchScene", engine::LoadSceneMode::Additive));
}

namespace {
// The handle is taken by value so that the coroutine keeps its own copy while it is suspended.
// `done` and `text` point at the caller's locals, which must live until the routine has finished.
engine::Routine AwaitLoad(AsyncOperationHandle handle, bool* done, std::string* text) {
    co_await handle;  // operation handles are awaitable in routines
    // With no text asset the text stays empty but `done` is still set, so a failed load ends the
    // wait and shows up in the text check.
    if (auto* asset = handle.ResultObjectAs<TextAsset>()) *text = asset->text();
    *done = true;
}
}  // namespace

TEST_F(EngineTest, RoutinesAwaitOperationHandles) {
    auto h = package->LoadAssetAsync(std::string("Assets/Configs/LuaMapFile.txt"), types::TextAsset);
    bool done = false;
    std::string text;
    engineInstance->StartRoutine(AwaitLoad(h, &done, &text));
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_NE(text.find("Assets/Scripts/Main.txt"), std::string::npos);
    h.Release();
}
