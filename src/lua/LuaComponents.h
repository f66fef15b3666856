#pragma once
// The Lua host's components: the script-bound behaviours (Framework.Lua.LuaBehavior,
// Framework.Lua.LuaBridge with its Framework.Lua.LuaKeyValue records) and the
// pointer-event relay (Common.Utils.EventTriggerListener, PassEventHander).
//
// RegisterLuaComponentTypes makes the component types known by name to object
// trees ("LuaBridge", "LuaBehavior", "EventTriggerListener", "PassEventHander");
// the binders register the classes with an environment (docs/lua-api.md).
namespace Framework::Lua {

class LuaEnv;

void RegisterLuaComponentTypes();

// Framework.Lua.LuaBehavior, Framework.Lua.LuaBridge, Framework.Lua.LuaKeyValue.
void BindLuaBehaviours(LuaEnv& env);
// Common.Utils.EventTriggerListener, PassEventHander, and the event values they
// hand over: Engine.AxisEventData, Engine.MoveDirection, Engine.EventTriggerType.
void BindPointerEventRelay(LuaEnv& env);

}  // namespace Framework::Lua
