// SceneHelper: the script-bound behaviour of a scene object.
#include "scene/SceneHelperLuaBehavior.h"

#include "lua/behaviours/LuaBehavior.h"
#include "scene/SceneHelper.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

// Gives scripts one behaviour per object: a component already present is returned as it is, and a
// new one is added only when none is found. A null object gives null and adds nothing.
Framework::Lua::LuaBehavior* SceneHelper::GetOrAddLuaBehavior(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* existing = go->GetComponent<Framework::Lua::LuaBehavior>()) return existing;
    return go->AddComponent<Framework::Lua::LuaBehavior>();
}

void BindSceneHelperLuaBehavior(Framework::Lua::LuaEnv& env) {
    env.Class<SceneHelper>("Common.Utils.SceneHelper").Static("GetOrAddLuaBehavior", &SceneHelper::GetOrAddLuaBehavior);
}

}  // namespace Common::Utils
