#include "lua/LuaComponents.h"

#include "engine/core/ComponentTypes.h"
#include "lua/behaviours/LuaBehavior.h"
#include "lua/behaviours/LuaBridge.h"
#include "lua/events/EventTriggerListener.h"
#include "lua/events/PassEventHander.h"

namespace Framework::Lua {

void RegisterLuaComponentTypes() {
    engine::ComponentTypes::Register<LuaBehavior>();
    engine::ComponentTypes::Register<LuaBridge>();
    engine::ComponentTypes::Register<Common::Utils::EventTriggerListener>();
    engine::ComponentTypes::Register<PassEventHander>();
}

}  // namespace Framework::Lua
