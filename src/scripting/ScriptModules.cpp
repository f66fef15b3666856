#include "scripting/ScriptModules.h"

#include <string>

#include "scripting/LuaEnv.h"
#include "scripting/RapidJson.h"
#include "scripting/sproto/SprotoLua.h"

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace Framework::Lua {

namespace {

// package.preload loader for an embedded file. Upvalue 1: its EmbeddedScript.
// Holds no C++ objects: a load or run error unwinds through it.
int LoadEmbedded(lua_State* L) {
    const auto* script = static_cast<const EmbeddedScript*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushfstring(L, "@%s", script->file);
    const char* chunkName = lua_tostring(L, -1);
    if (luaL_loadbufferx(L, reinterpret_cast<const char*>(script->text), script->size, chunkName, "t") != LUA_OK)
        return lua_error(L);
    lua_pushstring(L, script->module);
    lua_call(L, 1, 1);
    return 1;
}

// Framework.Lua.LuaBridge.IsNull(v): nil, or a native object that has been destroyed.
bool IsNull(const LuaValue& v) {
    if (v.IsNil()) return true;
    const ObjectRef* o = v.AsObjectRef();
    return o && !o->Live();
}

}  // namespace

void RegisterScriptModules(LuaEnv& env) {
    env.AddPreload("mime.core", &luaopen_mime_core);
    env.AddPreload("socket.core", &luaopen_socket_core);
    lua_State* L = env.state();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (size_t i = 0; i < kEmbeddedScriptCount; ++i) {
        const EmbeddedScript& script = kEmbeddedScripts[i];
        lua_pushlightuserdata(L, const_cast<EmbeddedScript*>(&script));
        lua_pushcclosure(L, &LoadEmbedded, 1);
        lua_setfield(L, -2, script.module);
    }
    lua_pop(L, 2);
    // The sproto codec and its schema compiler; the "sproto" wrapper is embedded above.
    env.AddPreload("sproto.core", &luaopen_sproto_core);
    env.AddPreload("sprotoparser", &luaopen_sprotoparser);
    env.AddPreload("lpeg", &luaopen_lpeg);
    env.AddPreload("rapidjson", &luaopen_rapidjson);
}

void RegisterBridgeHelpers(LuaEnv& env) {
    env.Namespace("Framework.Lua.LuaBridge")
        .Function("IsNull", &IsNull)
        .Function("IsAlive", [](const LuaValue& v) { return !IsNull(v); });
}

}  // namespace Framework::Lua
