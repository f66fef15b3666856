// LocalizationManager and the text components from the scripts: files under
// tests/lua run inside the Lua host's environment (engine, resource and
// localisation classes bound) over the packed sample content, with the
// scheduler's pump every frame. A script calls Test.Step(n) / Test.WaitUntil(fn)
// to let frames pass; an error fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Files.h"
#include "localisation/LocalisationLua.h"
#include "localisation/tests/LocalisationFixture.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/ResourcesLua.h"
#include "lua/UIToolkitBindings.h"

using namespace loctest;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaRef;

namespace {

class LuaSideTest : public LocalisationTest {
  protected:
    void SetUp() override {
        LocalisationTest::SetUp();
        if (HasFatalFailure()) return;
        auto& services = LuaManager::Services();
        // In the application's order: the toolkit's classes come after this module's.
        services.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindResources,
                            &Framework::Lua::BindLocalization, &Framework::Lua::BindUIToolkit};
        Framework::Lua::InstallResourceServicesForLuaHost(services);
        pump = engineInstance->AddFrameHook(engine::FramePhase::Update,
                                            [] { ResManager::Instance()->OnUpdate(); });
        host = LuaManager::Instance();
        host->InitLuaEnv();
        ASSERT_NE(host->LuaEnv(), nullptr);
        host->LuaEnv()
            ->Namespace("Test")
            .Function("LogContains", [this](std::string_view part) { return log.Contains(part); })
            .Function("LogCount", [this](std::string_view part) { return log.Count(part); })
            .Function("Listed", [this] { return loc->LocalizitionList().size(); });
    }
    void TearDown() override {
        pump.Reset();
        LocalisationTest::TearDown();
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
};

TEST_F(LuaSideTest, ManagerFromScripts) {
    RunScript("manager.lua");
}

TEST_F(LuaSideTest, ComponentsFromScripts) {
    RunScript("components.lua");
}

}  // namespace
