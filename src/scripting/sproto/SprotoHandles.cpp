// The schema and type handles of the "sproto.core" module: their metatables,
// making them, and the checks of handle and buffer arguments.
#include "scripting/sproto/SprotoLuaParts.h"

#include <new>

namespace Framework::Lua::SprotoLua {

namespace {

// Finalizers only drop the reference: a handle reached again from another
// finalizer then reads as released instead of pointing at freed memory.
int SchemaGc(lua_State* L) {
    static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta))->schema.reset();
    return 0;
}
int TypeGc(lua_State* L) {
    static_cast<TypeBox*>(luaL_checkudata(L, 1, kTypeMeta))->schema.reset();
    return 0;
}
int SchemaToString(lua_State* L) {
    auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta));
    lua_pushfstring(L, box->schema ? "sproto schema: %p" : "sproto schema (deleted): %p", lua_topointer(L, 1));
    return 1;
}
int TypeToString(lua_State* L) {
    auto* box = static_cast<TypeBox*>(luaL_checkudata(L, 1, kTypeMeta));
    if (box->schema)
        lua_pushfstring(L, "sproto type: %s", box->type->name.c_str());
    else
        lua_pushliteral(L, "sproto type (released)");
    return 1;
}

}  // namespace

void RegisterMetatables(lua_State* L) {
    if (luaL_newmetatable(L, kSchemaMeta)) {
        lua_pushcfunction(L, &SchemaGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &SchemaToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushliteral(L, "sproto schema");
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
    if (luaL_newmetatable(L, kTypeMeta)) {
        lua_pushcfunction(L, &TypeGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &TypeToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushliteral(L, "sproto type");
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

// Pushes a new, empty schema handle.
SchemaBox* PushSchemaBox(lua_State* L) {
    void* mem = lua_newuserdata(L, sizeof(SchemaBox));
    auto* box = new (mem) SchemaBox();
    luaL_setmetatable(L, kSchemaMeta);
    return box;
}

// Gives the schema handle at idx its user value (names and type cache).
void SetUpSchemaValue(lua_State* L, int idx, const Schema& schema) {
    idx = lua_absindex(L, idx);
    lua_createtable(L, schema.fieldCount(), 1);
    for (const Type& t : schema.types())
        for (const Field& f : t.fields) {
            lua_pushlstring(L, f.name.data(), f.name.size());
            lua_rawseti(L, -2, f.nameSlot);
        }
    lua_createtable(L, static_cast<int>(schema.types().size()), 0);
    lua_setfield(L, -2, "types");
    lua_setuservalue(L, idx);
}

// "bad argument #n to 'f' (<what> expected, got <type>)".
int ArgTypeError(lua_State* L, int idx, const char* what) {
    return luaL_argerror(L, idx, lua_pushfstring(L, "%s expected, got %s", what, luaL_typename(L, idx)));
}

const SchemaBox* CheckSchema(lua_State* L, int idx) {
    auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, idx, kSchemaMeta));
    if (!box->schema) luaL_argerror(L, idx, "the sproto schema has been deleted");
    return box;
}

// The type at idx, or null for the NULL light userdata ("response nil").
const TypeBox* CheckTypeOrNull(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TLIGHTUSERDATA && lua_touserdata(L, idx) == nullptr) return nullptr;
    auto* box = static_cast<TypeBox*>(luaL_testudata(L, idx, kTypeMeta));
    if (!box) ArgTypeError(L, idx, "sproto type");
    if (!box->schema) luaL_argerror(L, idx, "the sproto type has been released");
    return box;
}

// Pushes the handle of type `index` of the schema whose user value (U) is at uvIdx.
void PushType(lua_State* L, int uvIdx, const std::shared_ptr<const Schema>& schema, int index) {
    uvIdx = lua_absindex(L, uvIdx);
    lua_getfield(L, uvIdx, "types");
    if (lua_rawgeti(L, -1, index + 1) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(TypeBox));
    auto* box = new (mem) TypeBox();
    luaL_setmetatable(L, kTypeMeta);
    box->schema = schema;
    box->type = &schema->types()[static_cast<size_t>(index)];
    lua_pushvalue(L, uvIdx);
    lua_setuservalue(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, index + 1);
    lua_remove(L, -2);
}

// The bytes of a buffer argument: a string (optionally limited by a size at
// idx+1), or a full userdata with its size at idx+1. Returns the index after it.
int CheckBuffer(lua_State* L, int idx, const uint8_t** data, size_t* size) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            size_t len = 0;
            *data = reinterpret_cast<const uint8_t*>(lua_tolstring(L, idx, &len));
            *size = len;
            if (lua_type(L, idx + 1) == LUA_TNUMBER) {
                lua_Integer sz = luaL_checkinteger(L, idx + 1);
                luaL_argcheck(L, sz >= 0 && static_cast<size_t>(sz) <= len, idx + 1, "size out of the string's range");
                *size = static_cast<size_t>(sz);
                return idx + 2;
            }
            return idx + 1;
        }
        case LUA_TUSERDATA: {
            lua_Integer sz = luaL_checkinteger(L, idx + 1);
            luaL_argcheck(L, sz >= 0 && static_cast<size_t>(sz) <= lua_rawlen(L, idx), idx + 1,
                          "size out of the userdata's range");
            *data = static_cast<const uint8_t*>(lua_touserdata(L, idx));
            *size = static_cast<size_t>(sz);
            return idx + 2;
        }
        case LUA_TLIGHTUSERDATA:
            luaL_argerror(L, idx, "string or userdata expected (a light userdata has no known size)");
            return idx;
        default: ArgTypeError(L, idx, "string"); return idx;
    }
}

}  // namespace Framework::Lua::SprotoLua
