/*
 * Carries dialogue events and vectors over to Lua, doing nothing, or giving nil, when the host is
 * absent.
 */
#include "scene/dialogue/ScriptEvents.h"

#include "lua/LuaManager.h"
#include "scripting/LuaBridge.h"

namespace Game::DialogueScript {

void Post(const std::vector<Framework::Lua::LuaValue>& args) {
    if (LuaManager* host = LuaManager::InstanceIfExists()) (void)host->DispathcLuaEvent(args);
}

Framework::Lua::LuaValue Vector(engine::Vector3 v) {
    LuaManager* host = LuaManager::InstanceIfExists();
    Framework::Lua::LuaEnv* env = host ? host->LuaEnv() : nullptr;
    lua_State* L = env ? env->state() : nullptr;
    if (!L) return {};
    Framework::Lua::PushValue(L, v);
    // The value must be taken before the pop, which leaves the stack as deep as it was.
    Framework::Lua::LuaValue value = Framework::Lua::LuaValue::FromStack(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace Game::DialogueScript
