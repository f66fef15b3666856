// The resource side from the scripts: Lua files under tests/lua run inside the
// Lua host's environment (engine and resource classes bound, the host's content
// services filled by this module), over the packed sample content, with the
// scheduler's pump running every frame. A script calls Test.Step(n) /
// Test.WaitUntil(fn) to let frames pass; an error fails the test.
//
// They run here rather than through `storey exec` because a content package is
// needed, and only the launcher makes one in the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "data/Serialization.h"
#include "engine/core/Resources.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/ResourcesLua.h"
#include "resources/tests/ResourcesFixture.h"

using namespace restest;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaRef;
using Framework::Lua::LuaValue;

namespace {

class LuaSideTest : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        if (HasFatalFailure()) return;
        Common::Extend::ContentLoadEx::Init();
        Common::Extend::ContentLoadEx::ResetTransformFunc();
        auto& services = LuaManager::Services();
        services.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindResources};
        Framework::Lua::InstallResourceServicesForLuaHost(services);
        pump = engineInstance->AddFrameHook(engine::FramePhase::Update,
                                            [] { ResManager::Instance()->OnUpdate(); });
        host = LuaManager::Instance();
        host->InitLuaEnv();
        ASSERT_NE(host->LuaEnv(), nullptr);
        BindTest(*host->LuaEnv());
    }
    void TearDown() override {
        pump.Reset();
        for (const std::string& path : builtins) engine::Resources::RemoveBuiltin(path);
        ResourcesTest::TearDown();
    }

    void BindTest(LuaEnv& env) {
        env.Namespace("Test")
            .Function("LogContains", [this](std::string_view part) { return log.Contains(part); })
            // A load registered from native code, with a native object as owner.
            .Function("RegisterFromNative",
                      [](std::string path, engine::Object* owner) {
                          ResManager::Instance()->LuaAPI_ALoadSync(path, owner, nullptr);
                      })
            .Function(
                "HeldByNative",
                [](engine::Object* owner) { return ResManager::Instance()->ReferAssetInfoCount(owner); })
            .Function("LiveOperations", [this] { return LiveOperations(); })
            .Function("WaitPoolCount", [] { return ResManager::Instance()->WaitPoolCount(); })
            // A built-in resource template for the legacy loads (removed after the test).
            .Function("AddBuiltin", [this](std::string path, std::string json) {
                if (!engine::Resources::AddBuiltin(path, json).ok()) return false;
                builtins.push_back(std::move(path));
                return true;
            });
    }

    // Runs tests/lua/<name> as a coroutine; each yield lets that many frames pass.
    void RunScript(const std::string& name) {
        Framework::Lua::testing::RunScriptFile(
            *host->LuaEnv(), fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / name, [this] {
                engineInstance->Step();
                std::this_thread::sleep_for(std::chrono::microseconds(200));  // bundle reads run on workers
            });
    }

    engine::LogCapture log;
    engine::FrameHook pump;
    LuaManager* host = nullptr;
    std::vector<std::string> builtins;
};

}  // namespace

TEST_F(LuaSideTest, QueuedLoadsOwnersAndCallbacks) {
    RunScript("queued_loads.lua");
}

TEST_F(LuaSideTest, BlockingLoadsRecordsAndLegacyLoads) {
    RunScript("blocking_and_records.lua");
}

// The host loads its script map and scripts through the resource manager and releases them.
TEST_F(LuaSideTest, TheHostsScriptLoaderUsesTheResourceManager) {
    auto mapText =
        base::ReadFile(std::filesystem::path(STOREY_SOURCE_DIR) / "sample/Assets/Configs/LuaMapFile.txt");
    ASSERT_TRUE(mapText);
    auto map = Common::Template::Serialization<std::string>::FromJson(*mapText);
    ASSERT_TRUE(map);
    host->RestartLua();
    ASSERT_TRUE(StepUntil([&] {
        res->OnUpdate();
        return host->InitCompleted();
    }));
    Step(3);
    EXPECT_EQ(host->Failed(), 0);
    EXPECT_EQ(host->Total(), static_cast<int>(map->target.size()));
    auto main = host->LuaEnv()->DoString("return type(Awake), type(Init)");
    ASSERT_TRUE(main);
    EXPECT_EQ((*main)[0].AsString(), "function");
    EXPECT_EQ((*main)[1].AsString(), "function");
    // The map was held by the host and each script by its address: all released
    // (what the game's own scripts load afterwards is theirs).
    EXPECT_EQ(res->ObjectAssetCount(LuaValue(host)), 0u);
    for (const std::string& address : map->target) EXPECT_EQ(res->ObjectAssetCount(address), 0u) << address;
    const size_t baseline = LiveOperations();

    // A missing module fails its require with the load's text.
    auto missing = host->LuaEnv()->DoString("return pcall(require, 'Game.Nowhere')");
    ASSERT_TRUE(missing);
    EXPECT_FALSE((*missing)[0].Truthy());
    EXPECT_NE((*missing)[1].AsString().find("Sync LoadAsset has null result Assets/Scripts/Game/Nowhere.txt"),
              std::string::npos)
        << (*missing)[1].AsString();
    EXPECT_EQ(LiveOperations(), baseline);
}
