// LuaManager: the scripts' event dispatcher, and native events relayed to it.
#include "lua/LuaManager.h"

#include <utility>

using Framework::Lua::LuaFunction;
using Framework::Lua::LuaValue;

void LuaManager::SetDispathcLuaEventFunc(LuaFunction action) {
    m_pDispatcher = std::move(action);
}

base::Status LuaManager::DispathcLuaEvent(const std::vector<LuaValue>& args) {
    if (!m_pDispatcher) return base::Ok();
    auto results = m_pDispatcher.Invoke(args);
    if (!results) return base::Fail(results.error());
    return base::Ok();
}
