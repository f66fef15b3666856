/*
 * Runs a Lua test file as a coroutine from inside a GoogleTest body. A Lua prelude first adds the
 * waiting and comparing helpers to the bound Test table. The script then runs until it yields a
 * frame count, native code calls `step` that many times, and the coroutine is resumed. This
 * repeats until the script returns, raises an error or uses up its resumes.
 */
#include "lua/testing/ScriptRunner.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Files.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua::testing {

namespace {

// WaitUntil tests before it yields, so a predicate that already holds costs no frame, and once
// more after the last yield: with frames = 2 it runs up to three times. Error level 2 puts the
// caller's line in the message.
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

// Bounds resumes, not frames: Test.Step(500) costs one resume, while WaitUntil costs one per frame
// waited.
constexpr int kMaxResumes = 100000;

}  // namespace

void RunScriptFile(LuaEnv& env, const std::filesystem::path& file, const std::function<void()>& step) {
    auto text = base::ReadFile(file);
    ASSERT_TRUE(text) << text.error();
    lua_State* L = env.state();

    // The prelude adds its helpers to the "Test" table the test has bound.
    auto testTable = env.Globals().Get<LuaTable>("Test");
    ASSERT_TRUE(testTable && !testTable->empty()) << "bind a Test namespace before running " << file;
    ASSERT_EQ(luaL_loadbufferx(L, kPrelude, std::char_traits<char>::length(kPrelude), "=prelude", "t"),
              LUA_OK);
    testTable->Push(L);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), LUA_OK) << lua_tostring(L, -1);

    lua_State* co = lua_newthread(L);
    LuaRef thread(L, -1);  // keeps the coroutine alive while it runs
    lua_pop(L, 1);
    std::string chunk = "@";  // appended: GCC 12 warns falsely (-Wrestrict) on "literal" + temporary
    chunk += file.filename().string();
    ASSERT_EQ(luaL_loadbufferx(co, text->data(), text->size(), chunk.c_str(), "t"), LUA_OK)
        << lua_tostring(co, -1);
    for (int resumes = 0; resumes < kMaxResumes; ++resumes) {
        int status;
        {
            CallScope scope(env.context());
            status = lua_resume(co, L, 0);
        }
        if (status == LUA_YIELD) {
            // Anything but an integer counts as one frame: Test.Step(1.5) yields nil, because
            // math.tointeger finds no integer in it.
            const int frames = lua_isinteger(co, 1) ? static_cast<int>(lua_tointeger(co, 1)) : 1;
            lua_settop(co, 0);
            for (int i = 0; i < frames; ++i) step();
            continue;
        }
        if (status != LUA_OK) {
            // A failed coroutine keeps its stack, so the traceback can still be read from co while
            // the text is built on L.
            luaL_traceback(L, co, lua_tostring(co, -1), 0);
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return;
    }
    ADD_FAILURE() << file.filename().string() << " did not finish";
}

}  // namespace Framework::Lua::testing
