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
#include "lua/bridge/LuaBridge.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneLua.h"

using namespace loctest;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaRef;

namespace {

constexpr const char* kPrelude = R"lua(
local Test = ...
function Test.Step(frames) coroutine.yield(math.tointeger(frames or 1)) end
function Test.WaitUntil(predicate, frames)
    for _ = 1, frames or 5000 do
        if predicate() then return true end
        coroutine.yield(1)
    end
    return predicate()
end
function Test.Eq(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: expected %q, got %q", what, tostring(expected), tostring(actual)), 2)
    end
end
)lua";

class LuaSideTest : public LocalisationTest {
  protected:
    void SetUp() override {
        LocalisationTest::SetUp();
        if (HasFatalFailure()) return;
        auto& services = LuaManager::Services();
        // In the application's order: the toolkit's classes come after this module's.
        services.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindResources,
                            &Framework::Lua::BindLocalization, &Common::Utils::RegisterSceneLua};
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
        const fs::path file = fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / name;
        auto text = base::ReadFile(file);
        ASSERT_TRUE(text) << text.error();
        LuaEnv& env = *host->LuaEnv();
        lua_State* L = env.state();
        auto testTable = env.Globals().Get<Framework::Lua::LuaTable>("Test");
        ASSERT_TRUE(testTable && !testTable->empty());
        ASSERT_EQ(luaL_loadbufferx(L, kPrelude, std::char_traits<char>::length(kPrelude), "=prelude", "t"),
                  LUA_OK);
        testTable->Push(L);
        ASSERT_EQ(lua_pcall(L, 1, 0, 0), LUA_OK) << lua_tostring(L, -1);

        lua_State* co = lua_newthread(L);
        LuaRef thread(L, -1);
        lua_pop(L, 1);
        const std::string chunk = "@" + name;
        ASSERT_EQ(luaL_loadbufferx(co, text->data(), text->size(), chunk.c_str(), "t"), LUA_OK)
            << lua_tostring(co, -1);
        for (int guard = 0; guard < 100000; ++guard) {
            int status;
            {
                Framework::Lua::CallScope scope(env.context());
                status = lua_resume(co, L, 0);
            }
            if (status == LUA_YIELD) {
                const int frames = lua_isinteger(co, 1) ? static_cast<int>(lua_tointeger(co, 1)) : 1;
                lua_settop(co, 0);
                for (int i = 0; i < frames; ++i) {
                    engineInstance->Step();
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(200));  // bundle reads run on workers
                }
                continue;
            }
            if (status != LUA_OK) {
                luaL_traceback(L, co, lua_tostring(co, -1), 0);
                ADD_FAILURE() << lua_tostring(L, -1);
                lua_pop(L, 1);
            }
            return;
        }
        ADD_FAILURE() << name << " did not finish";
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
