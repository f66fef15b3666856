// The HEADERS proxy's metamethods. They are plain C functions: they raise Lua
// errors only before any C++ object is alive.
#include "net/HeadersProxy.h"

#include <string>
#include <string_view>

#include "net/HTTPManager.h"

namespace netlua {

using Framework::Lua::LuaTable;
using Table = HTTPManager::Table;

namespace {

int HeaderIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    size_t len = 0;
    const char* key = lua_tolstring(L, 2, &len);
    const std::string* value = HTTPManager::HEADERS().Find(std::string_view(key, len));
    if (value)
        lua_pushlstring(L, value->data(), value->size());
    else
        lua_pushnil(L);
    return 1;
}

int HeaderNewIndex(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) return luaL_error(L, "HTTPManager.HEADERS: header names are strings");
    const int valueType = lua_type(L, 3);
    if (valueType != LUA_TNIL && valueType != LUA_TSTRING && valueType != LUA_TNUMBER)
        return luaL_error(L, "HTTPManager.HEADERS: header values are strings");
    size_t keyLen = 0;
    const char* key = lua_tolstring(L, 2, &keyLen);
    if (valueType == LUA_TNIL) {
        HTTPManager::HEADERS().Remove(std::string_view(key, keyLen));
        return 0;
    }
    size_t valueLen = 0;
    const char* value = lua_tolstring(L, 3, &valueLen);
    HTTPManager::HEADERS().Set(std::string(key, keyLen), std::string(value, valueLen));
    return 0;
}

int HeaderNext(lua_State* L) {
    const lua_Integer at = lua_tointeger(L, lua_upvalueindex(1));
    const Table& headers = HTTPManager::HEADERS();
    if (at < 0 || static_cast<size_t>(at) >= headers.size()) return 0;
    const auto& [key, value] = *(headers.begin() + at);
    lua_pushinteger(L, at + 1);
    lua_replace(L, lua_upvalueindex(1));
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, value.data(), value.size());
    return 2;
}

int HeaderPairs(lua_State* L) {
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &HeaderNext, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

}  // namespace

LuaTable MakeHeadersProxy(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &HeaderIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &HeaderNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &HeaderPairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushstring(L, "HTTPManager.HEADERS");
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    LuaTable proxy(L, -1);
    lua_pop(L, 1);
    return proxy;
}

}  // namespace netlua
