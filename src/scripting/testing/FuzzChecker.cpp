/*
 * Loads a Lua chunk in a fresh state, runs it once with the native module, and keeps the function
 * it returns in the registry. Check calls that function once per input. A setup failure ends the
 * process, while a failed check comes back as text and leaves the state ready for the next input.
 */
#include "scripting/testing/FuzzChecker.h"

#include <cstdio>
#include <cstdlib>

#include "scripting/LuaInclude.h"

namespace Framework::Lua::Testing {

namespace {

[[noreturn]] void Die(const char* what, const char* message) {
    std::fprintf(stderr, "%s: %s\n", what, message ? message : "?");
    std::abort();
}

// The message handler: keeps the traceback of a failed check.
int Traceback(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

}  // namespace

FuzzChecker::FuzzChecker(const char* name, std::string_view source, const char* module, lua_CFunction open,
                         std::optional<std::string_view> argument) {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    const std::string chunk = std::string("=") + name;
    if (luaL_loadbufferx(L_, source.data(), source.size(), chunk.c_str(), "t") != LUA_OK)
        Die(name, lua_tostring(L_, -1));
    // Leaves the module on the stack right above the chunk, so it becomes the chunk's first
    // argument; the 0 keeps it from being set as a global.
    luaL_requiref(L_, module, open, 0);
    int args = 1;
    if (argument) {
        lua_pushlstring(L_, argument->data(), argument->size());
        ++args;
    }
    if (lua_pcall(L_, args, 1, 0) != LUA_OK) Die(name, lua_tostring(L_, -1));
    checker_ = luaL_ref(L_, LUA_REGISTRYINDEX);
}

FuzzChecker::~FuzzChecker() { lua_close(L_); }

std::optional<std::string> FuzzChecker::Check(const uint8_t* data, size_t size) {
    lua_pushcfunction(L_, &Traceback);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, checker_);
    lua_pushlstring(L_, reinterpret_cast<const char*>(data), size);
    std::optional<std::string> error;
    if (lua_pcall(L_, 1, 0, 1) != LUA_OK) {
        const char* message = lua_tostring(L_, -1);
        error = message ? message : "(an error that is not a string)";
    }
    // Drops the handler and any error message, so the next call again finds its handler at index
    // 1.
    lua_settop(L_, 0);
    // Values the check made are garbage now: collect them so that memory stays flat over a run.
    lua_gc(L_, LUA_GCSTEP, 0);
    return error;
}

}  // namespace Framework::Lua::Testing
