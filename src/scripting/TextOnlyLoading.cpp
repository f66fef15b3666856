// Text-only loading: load, loadfile, dofile and the module searchers as
// scripts have them (see TextOnlyLoading.h).
#include "scripting/TextOnlyLoading.h"

#include <exception>
#include <optional>
#include <string>

#include "scripting/Context.h"
#include "scripting/ScriptLibraries.h"

namespace Framework::Lua {

namespace {

// These run as lua_CFunctions and may raise Lua errors, so they hold no C++ objects.

// They keep no reference to the library's own load/loadfile/setmetatable (not even as
// an upvalue, which the debug library could hand to a script), so every chunk a script
// loads is text.

// Ends a load: on success the chunk, its first upvalue set to `envArg` when given; on
// failure nil and the message.
int FinishLoad(lua_State* L, int status, int envArg) {
    if (status != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (envArg != 0) {
        lua_pushvalue(L, envArg);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

constexpr int kReaderSlot = 5;  // keeps the piece the reader returned alive

// Pieces of a chunk from the function at stack index 1.
const char* ChunkPieces(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// load(chunk [, chunkname [, mode [, env]]]); the mode is always "t".
int TextOnlyLoad(lua_State* L) {
    const int envArg = lua_isnone(L, 4) ? 0 : 4;
    size_t length = 0;
    if (const char* text = lua_tolstring(L, 1, &length)) {
        const char* name = luaL_optstring(L, 2, text);
        return FinishLoad(L, luaL_loadbufferx(L, text, length, name, "t"), envArg);
    }
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, kReaderSlot);
    return FinishLoad(L, lua_load(L, &ChunkPieces, nullptr, name, "t"), envArg);
}

// loadfile([filename [, mode [, env]]]); the mode is always "t". Upvalue 1: true
// when the file name follows the path rule.
int TextOnlyLoadFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    const int envArg = lua_isnone(L, 3) ? 0 : 3;
    if (name && lua_toboolean(L, lua_upvalueindex(1))) {
        if (!ConfineArgument(L, 1, "loadfile", PathAccess::Read)) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        name = lua_tostring(L, 1);
    }
    return FinishLoad(L, luaL_loadfilex(L, name, "t"), envArg);
}

// dofile([filename]), text only. Upvalue 1 as for loadfile.
int TextOnlyDoFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (name && lua_toboolean(L, lua_upvalueindex(1))) {
        if (!ConfineArgument(L, 1, "dofile", PathAccess::Read)) return lua_error(L);
        name = lua_tostring(L, 1);
    }
    if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The Lua file searcher of package.searchers, loading text only. Upvalue 1:
// package; upvalue 2: true when the search follows the path rule (then it asks the
// confined searchpath directly, whatever package.searchpath has become).
int TextFileSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (lua_toboolean(L, lua_upvalueindex(2)))
        lua_pushcfunction(L, &ConfinedSearchPath);
    else
        lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushvalue(L, 1);
    if (lua_getfield(L, lua_upvalueindex(1), "path") != LUA_TSTRING)
        return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the "no file" message
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(L, -1));
    lua_pushstring(L, file);
    return 2;
}

// Asks the native loaders. Returns 2 (loader function, chunk name), 1 (a
// "not found" message) or -1 (an error message) with the values pushed.
int AskLoaders(lua_State* L) noexcept {
    BridgeContext* ctx = BridgeContext::Of(L);
    try {
        std::string requested = lua_tostring(L, 1);
        for (const Loader& loader : ctx->loaders) {
            std::string name = requested;
            base::Result<std::optional<std::string>> found = loader(name);
            if (!found.ok()) {
                std::string msg = "error loading module '" + requested + "': " + found.error();
                lua_pushlstring(L, msg.data(), msg.size());
                return -1;
            }
            if (!found.value()) continue;
            const std::string& text = *found.value();
            std::string chunkName = "@" + name;
            if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
                std::string msg = "error loading module '" + requested + "':\n\t" + lua_tostring(L, -1);
                lua_pop(L, 1);
                lua_pushlstring(L, msg.data(), msg.size());
                return -1;
            }
            lua_pushlstring(L, name.data(), name.size());
            return 2;
        }
        std::string msg = "\n\tno native loader knows '" + requested + "'";
        lua_pushlstring(L, msg.data(), msg.size());
        return 1;
    } catch (const std::exception& e) {
        lua_pushfstring(L, "error loading module '%s': %s", lua_tostring(L, 1), e.what());
        return -1;
    } catch (...) {
        lua_pushfstring(L, "error loading module '%s'", lua_tostring(L, 1));
        return -1;
    }
}

int NativeSearcher(lua_State* L) {
    luaL_checkstring(L, 1);
    int n = AskLoaders(L);
    if (n < 0) return lua_error(L);
    return n;
}

}  // namespace

void InstallTextOnlyLoading(lua_State* L, bool developer) {
    lua_pushglobaltable(L);
    lua_pushcfunction(L, &TextOnlyLoad);
    lua_setfield(L, -2, "load");
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextOnlyLoadFile, 1);
    lua_setfield(L, -2, "loadfile");
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextOnlyDoFile, 1);
    lua_setfield(L, -2, "dofile");
    lua_pop(L, 1);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    int old = lua_gettop(L);
    lua_createtable(L, 5, 0);
    lua_rawgeti(L, old, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, &NativeSearcher);
    lua_rawseti(L, -2, 2);
    lua_pushvalue(L, old - 1);
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextFileSearcher, 2);
    lua_rawseti(L, -2, 3);
    if (developer) {
        lua_Integer next = 4;
        for (lua_Integer i = 3; lua_rawgeti(L, old, i) != LUA_TNIL; ++i) lua_rawseti(L, -2, next++);
        lua_pop(L, 1);
    }
    lua_setfield(L, old - 1, "searchers");
    lua_pop(L, 2);
}

}  // namespace Framework::Lua
