/*
 * Builds the table that scripts receive as the module and binds its four functions as closures
 * over the same three upvalues. Encoding and decoding are forwarded to EncodeImpl and DecodeImpl,
 * while Mark attaches a marker metatable to a table. The markers live in the registry and must be
 * stored there before the closures that capture them are made.
 */
#include "scripting/RapidJson.h"

#include <rapidjson/rapidjson.h>

#include "scripting/RapidJsonParts.h"

namespace Framework::Lua {

namespace {

using namespace RapidJsonParts;

// The lua_CFunctions: no C++ objects live in them.
int Encode(lua_State* L) { return EncodeImpl(L); }
int Decode(lua_State* L) { return DecodeImpl(L); }

// object([t]) / array([t]): mark t (or a new table). Upvalue 3 / 2: the marker.
int Mark(lua_State* L, int marker) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_settop(L, 0);
        lua_newtable(L);
    } else {
        // Extra arguments are dropped so that t sits at index 1 and is the value on top when the
        // function returns.
        lua_settop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(marker));
    lua_setmetatable(L, 1);
    return 1;
}
int MarkObject(lua_State* L) { return Mark(L, kObjectMeta); }
int MarkArray(lua_State* L) { return Mark(L, kArrayMeta); }

constexpr char kNullTag = 0;

}  // namespace

int luaopen_rapidjson(lua_State* L) {
    lua_createtable(L, 0, 8);
    // Upvalues shared by the functions: null, array marker, object marker.
    const struct {
        const char* kind;
        const char* key;
    } markers[] = {{"array", "storey.rapidjson.array"}, {"object", "storey.rapidjson.object"}};
    for (const auto& m : markers) {
        // A marker left by an earlier opening in this state is reused, so tables marked before and
        // after share one metatable.
        if (lua_getfield(L, LUA_REGISTRYINDEX, m.key) == LUA_TTABLE) {
            lua_pop(L, 1);
            continue;
        }
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, m.kind);
        lua_setfield(L, -2, "__jsontype");
        lua_setfield(L, LUA_REGISTRYINDEX, m.key);
    }
    const struct {
        const char* name;
        lua_CFunction fn;
    } functions[] = {{"encode", &Encode}, {"decode", &Decode}, {"object", &MarkObject}, {"array", &MarkArray}};
    for (const auto& f : functions) {
        // The push order fixes the upvalue numbers and must match kNull, kArrayMeta and
        // kObjectMeta.
        lua_pushlightuserdata(L, const_cast<char*>(&kNullTag));
        lua_getfield(L, LUA_REGISTRYINDEX, "storey.rapidjson.array");
        lua_getfield(L, LUA_REGISTRYINDEX, "storey.rapidjson.object");
        lua_pushcclosure(L, f.fn, 3);
        lua_setfield(L, -2, f.name);
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kNullTag));
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "rapidjson");
    lua_setfield(L, -2, "_NAME");
    lua_pushliteral(L, RAPIDJSON_VERSION_STRING);
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

}  // namespace Framework::Lua
