#pragma once
// The Lua face of SceneHelper's script-bound behaviour operation
// (GetOrAddLuaBehavior); RegisterSceneLua calls it.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindSceneHelperLuaBehavior(Framework::Lua::LuaEnv& env);

}  // namespace Common::Utils
