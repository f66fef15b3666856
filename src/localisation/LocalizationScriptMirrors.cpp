// LocalizationManager: the scripts' copies of table entries, emptied whenever
// the table changes.
#include "localisation/LocalizationManager.h"

#include <utility>
#include <vector>

#include "scripting/LuaInclude.h"

std::vector<Framework::Lua::LuaTable>& LocalizationManager::ScriptMirrors() {
    static std::vector<Framework::Lua::LuaTable> mirrors;
    return mirrors;
}

void LocalizationManager::AddScriptMirror(Framework::Lua::LuaTable mirror) {
    auto& mirrors = ScriptMirrors();
    std::erase_if(mirrors, [](const Framework::Lua::LuaTable& t) { return !t.valid(); });
    if (mirror.valid()) mirrors.push_back(std::move(mirror));
}

void LocalizationManager::ClearScriptMirrors() {
    auto& mirrors = ScriptMirrors();
    std::erase_if(mirrors, [](const Framework::Lua::LuaTable& t) { return !t.valid(); });
    for (const Framework::Lua::LuaTable& mirror : mirrors) {
        lua_State* L = mirror.state();
        if (!L || !lua_checkstack(L, 4)) continue;
        const int top = lua_gettop(L);
        mirror.Push(L);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);         // the value
            lua_pushvalue(L, -1);  // the key, for the next step
            lua_pushnil(L);
            lua_rawset(L, -4);  // clearing a present field during the walk is allowed
        }
        lua_settop(L, top);
    }
}
