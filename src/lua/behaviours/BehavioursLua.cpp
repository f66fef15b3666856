// The Lua face of the script-bound behaviours.
#include <string>

#include "lua/LuaComponents.h"
#include "lua/behaviours/LuaBehavior.h"
#include "lua/behaviours/LuaBridge.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

// The instance table, or nil when there is none.
LuaTable InstanceTable(const std::string& className, const std::string& instName) {
    // A failed lookup drops the error and yields an empty LuaTable, so a script tests the result
    // for nil and gets no reason.
    base::Result<LuaInstanceView> view = LuaBridge::GetInst(className, instName);
    return view ? view->table() : LuaTable();
}

}  // namespace

void BindLuaBehaviours(LuaEnv& env) {
    // The lambdas build the Callback by hand because its constructor from a LuaFunction is
    // explicit. SetDestroyedEvent adds like AddDestroyedEvent does: calling it twice leaves two
    // entries, so a script that wants to replace one calls ClearDestroyedEvent first.
    env.Class<LuaBehavior>("Framework.Lua.LuaBehavior")
        .Base<engine::Behaviour>()
        .Method("SetDestroyedEvent",
                [](LuaBehavior& self, LuaFunction cb) { self.SetDestroyedEvent(LuaBehavior::Callback(std::move(cb))); })
        .Method("AddDestroyedEvent",
                [](LuaBehavior& self, LuaFunction cb) { self.AddDestroyedEvent(LuaBehavior::Callback(std::move(cb))); })
        .Method("RemoveDestroyedEvent",
                [](LuaBehavior& self, LuaFunction cb) {
                    // This new Callback still matches the stored one, because script callbacks
                    // compare by Lua function. A script must keep the function it added; a second
                    // closure with the same body is another function and removes nothing.
                    self.RemoveDestroyedEvent(LuaBehavior::Callback(std::move(cb)));
                })
        .Method("ClearDestroyedEvent", &LuaBehavior::ClearDestroyedEvent);

    // The class table is the bridge helpers' namespace too (IsNull, IsAlive).
    env.Class<LuaBridge>("Framework.Lua.LuaBridge")
        .Base<engine::Behaviour>()
        .Field("ScriptName", &LuaBridge::ScriptName)
        .Field("LuaKV", &LuaBridge::LuaKV)
        .Static("GetInst", &InstanceTable)
        .Method("GetInst", [](const LuaBridge&, const std::string& className,
                              const std::string& instName) { return InstanceTable(className, instName); });

    env.Class<LuaKeyValue>("Framework.Lua.LuaKeyValue")
        .Constructor<>()
        .Constructor<std::string, float>()
        .Field("Key", &LuaKeyValue::Key)
        .Field("Value", &LuaKeyValue::Value);
}

}  // namespace Framework::Lua
