#pragma once
// Framework::Lua::LuaBridge: a scene object that owns an instance of a script
// class. Templates carry it with the class name and the values to hand over:
//
//     { "type": "LuaBridge", "fields": { "ScriptName": "Enemy",
//       "LuaKV": [ { "Key": "speed", "Value": 2.5 }, { "Key": "range", "Value": 10 } ] } }
//
// When the component wakes (its object is created active, or first activated) it
// takes the global table ScriptName of the host's environment, asks it for a new
// instance (`Enemy:CreateInst("Enemy")` returns the instance's name), finds the
// instance at luaMonoMap[ScriptName][name], sets its `owner` to this component,
// calls `instance:LinkValue(Key, Value)` for each entry of LuaKV in order, and then
// `instance:Awake()`. When the component is destroyed it calls
// `instance:OnDistroy()` and `instance:DestroyInst(name)` and drops the instance.
//
// The host's environment must exist and the class must be loaded before the
// object wakes; the bridge does not wait. Without an environment, or when a step
// of the creation fails (a missing table or function, a script error), the error
// is logged and the component has no instance: its destroy then does nothing.
// An instance that the class made before a later step failed is handed back to
// the class's DestroyInst at once, so luaMonoMap keeps no half-made instance.
// Once the environment is disposed, a destroy calls nothing either.
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/core/Component.h"
#include "lua/behaviours/LuaInstanceView.h"
#include "lua/behaviours/LuaKeyValue.h"

namespace Framework::Lua {

class LuaEnv;

class LuaBridge : public engine::Behaviour {
    STOREY_COMPONENT(LuaBridge)

  public:
    // The name of the script class: a global table of the host's environment.
    std::string ScriptName = "DefaultName";
    // Handed to the instance through LinkValue, in order, before its Awake.
    std::vector<LuaKeyValue> LuaKV;

    // luaMonoMap[className][instName] of the host's environment.
    static base::Result<LuaInstanceView> GetInst(const std::string& className, const std::string& instName);

    // The instance's name ("" without one) and the instance itself.
    const std::string& InstName() const { return _instName; }
    const LuaInstanceView& Instance() const { return _luaObj; }

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    // Creates the instance; false (logged) when a step fails.
    bool CreateInstance();
    void LogFailure(const char* step, const std::string& error) const;

    std::string _instName;
    LuaInstanceView _luaObj;
};

// The host's environment, or null when there is none (or it is disposed).
LuaEnv* HostLuaEnv();

}  // namespace Framework::Lua
