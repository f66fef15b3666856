// Finalizers scripts set, run protected; metatables of native objects behind
// stand-ins (see FinalizerGuards.h).
#include "scripting/FinalizerGuards.h"

#include <cstring>
#include <string>
#include <utility>

#include "scripting/Context.h"

namespace Framework::Lua {

namespace {

// Lua 5.3 re-raises an error from a __gc metamethod at whatever allocation
// triggered the collection step: inside native code (unwinding past C++ frames),
// or outside any protected call (a panic). It calls whatever function the
// object's metatable holds under "__gc" at that moment. So no finalizer that a
// script can set or change is ever left for Lua to call:
//   - setmetatable(t, mt) with a __gc in mt keeps Lua from marking t for
//     finalization (the field is hidden while the metatable is set) and gives t a
//     sentinel instead: a userdata whose user value is t, kept in a weak-keyed
//     registry table under t. When t becomes garbage the sentinel is collected
//     with it, and its native finalizer calls the __gc that t's metatable holds
//     then, protected, reporting an error. Scripts see their metatable as they set it.
//   - getmetatable(u) of a userdata (a native object, a file, a socket) gives a
//     stand-in: reads pass through to the metatable (but "__gc" reads nil),
//     writes go to it, except for "__gc", "__mode", "__metatable" and keys
//     that are not strings, which raise an error.

// Registry keys (their addresses).
const char kSentinels = 0;     // weak-keyed table: table -> its sentinel
const char kSentinelMeta = 0;  // the sentinels' metatable
const char kStandIns = 0;      // weak-keyed table: userdata metatable -> its stand-in

void ReportFinalizerError(lua_State* L) noexcept {
    try {
        const char* msg = lua_tostring(L, -1);
        LuaError error{std::string("error in __gc metamethod: ") + (msg ? msg : "(no message)"), {}};
        if (BridgeContext* ctx = BridgeContext::Of(L)) ctx->Report(error);
    } catch (...) {
    }
}

// The sentinel's __gc: runs the current finalizer of its table, protected.
int SentinelGc(lua_State* L) {
    if (lua_getuservalue(L, 1) != LUA_TTABLE) return 0;
    const int table = lua_gettop(L);
    // Finalized once, as Lua does: a table brought back to life gets a new
    // sentinel only from a new setmetatable.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);
    lua_pushvalue(L, table);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (!lua_getmetatable(L, table)) return 0;
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, -2) != LUA_TFUNCTION) return 0;
    lua_pushvalue(L, table);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) ReportFinalizerError(L);
    return 0;
}

// setmetatable(t, mt), with a script's __gc run through t's sentinel.
int GuardedSetMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    bool finalized = false;
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        finalized = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
    }
    if (!finalized) {
        lua_setmetatable(L, 1);
        return 1;
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);  // 3
    lua_pushvalue(L, 1);
    if (lua_rawget(L, 3) == LUA_TNIL) {
        lua_newuserdata(L, 0);  // 5
        lua_pushvalue(L, 1);
        lua_setuservalue(L, 5);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);
        lua_setmetatable(L, 5);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 5);
        lua_rawset(L, 3);
    }
    lua_settop(L, 2);
    // Nothing between hiding and restoring the field allocates, so no collection
    // step (and no script) runs while it is hidden.
    lua_pushliteral(L, "__gc");  // 3
    lua_pushvalue(L, 3);
    lua_rawget(L, 2);            // 4: the finalizer
    lua_pushvalue(L, 3);
    lua_pushnil(L);
    lua_rawset(L, 2);
    lua_pushvalue(L, 2);
    lua_setmetatable(L, 1);
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 4);
    lua_rawset(L, 2);
    lua_settop(L, 1);
    return 1;
}

// A metatable field a script may not touch through a stand-in.
bool Guarded(lua_State* L, int key) {
    if (lua_type(L, key) != LUA_TSTRING) return true;
    const char* name = lua_tostring(L, key);
    return std::strcmp(name, "__gc") == 0 || std::strcmp(name, "__mode") == 0 ||
           std::strcmp(name, "__metatable") == 0;
}

// Stand-in __index (stand-in, key). Upvalue 1: the metatable.
int StandInIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "__gc") == 0) return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// Stand-in __newindex (stand-in, key, value). Upvalue 1: the metatable.
int StandInNewIndex(lua_State* L) {
    if (Guarded(L, 2))
        return luaL_error(L, "cannot change '%s' of a native object's metatable", luaL_tolstring(L, 2, nullptr));
    lua_settop(L, 3);
    lua_rawset(L, lua_upvalueindex(1));
    return 0;
}

// next over the metatable, skipping the guarded fields. Upvalue 1: the metatable.
int StandInNext(lua_State* L) {
    lua_settop(L, 2);
    while (lua_next(L, lua_upvalueindex(1)) != 0) {
        if (!Guarded(L, -2)) return 2;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    return 1;
}

// Stand-in __pairs. Upvalue 1: the metatable.
int StandInPairs(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, &StandInNext, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// getmetatable(v), with a stand-in for the metatable of a userdata.
int GuardedGetMetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const int mt = lua_gettop(L);
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return 1;
    if (lua_type(L, 1) != LUA_TUSERDATA) return 1;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kStandIns);
    const int standIns = lua_gettop(L);
    lua_pushvalue(L, mt);
    if (lua_rawget(L, standIns) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_newtable(L);  // the stand-in
    lua_createtable(L, 0, 4);
    for (auto [name, fn] : {std::pair{"__index", &StandInIndex}, std::pair{"__newindex", &StandInNewIndex},
                            std::pair{"__pairs", &StandInPairs}}) {
        lua_pushvalue(L, mt);
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, -2, name);
    }
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, -2);
    lua_rawset(L, standIns);
    return 1;
}

}  // namespace

void InstallFinalizerGuards(lua_State* L) {
    for (const char* key : {&kSentinels, &kStandIns}) {
        lua_createtable(L, 0, 0);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &SentinelGc);
    lua_setfield(L, -2, "__gc");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);
    lua_pushglobaltable(L);
    lua_pushcfunction(L, &GuardedSetMetatable);
    lua_setfield(L, -2, "setmetatable");
    lua_pushcfunction(L, &GuardedGetMetatable);
    lua_setfield(L, -2, "getmetatable");
    lua_pop(L, 1);
}

}  // namespace Framework::Lua
