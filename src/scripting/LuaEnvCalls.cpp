// LuaEnv: running chunks, calling global functions and reaching globals.
#include "scripting/LuaEnv.h"

#include <string>

namespace Framework::Lua {

base::Result<std::vector<LuaValue>> LuaEnv::DoString(std::string_view text, std::string_view chunkName) {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    lua_State* L = L_;
    CallScope scope(context_.get());
    int top = lua_gettop(L);
    lua_pushcfunction(L, &TracebackHandler);
    std::string name(chunkName);
    int status = luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, top + 1);
    if (status != LUA_OK) {
        std::string error = ReportCallError(L, status);
        lua_settop(L, top);
        return base::Fail(std::move(error));
    }
    std::vector<LuaValue> results;
    for (int i = top + 2; i <= lua_gettop(L); ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, top);
    return results;
}

base::Result<std::vector<LuaValue>> LuaEnv::Call(std::string_view functionPath,
                                                 const std::vector<LuaValue>& args) {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    int top = lua_gettop(L_);
    PushGlobalPath(functionPath);
    if (lua_isnil(L_, -1)) {
        lua_settop(L_, top);
        return base::Fail("no Lua function '" + std::string(functionPath) + "'");
    }
    LuaFunction fn(L_, -1);
    lua_settop(L_, top);
    return fn.Invoke(args);
}

void LuaEnv::PushGlobalPath(std::string_view path) const {
    lua_pushglobaltable(L_);
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        std::string_view part =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (lua_type(L_, -1) != LUA_TTABLE) {
            lua_pop(L_, 1);
            lua_pushnil(L_);
            return;
        }
        lua_pushlstring(L_, part.data(), part.size());
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

LuaTable LuaEnv::Globals() const {
    if (!L_) return {};
    lua_pushglobaltable(L_);
    LuaTable globals(L_, -1);
    lua_pop(L_, 1);
    return globals;
}

}  // namespace Framework::Lua
