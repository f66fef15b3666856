#pragma once
// The scene module's Lua binder: the scene helper library, the follow camera's
// zoom limits and click records, together with the engine's UI toolkit classes
// that scripts use (Framework::Lua::BindUIToolkit, lua/UIToolkitBindings.h). The
// engine's own classes and values (Engine.GameObject, Engine.Vector2, ...) come
// from the Lua host's BindEngine. Add it to the environment's binders:
//
//   Framework::Lua::LuaEnvOptions o;
//   o.binders.push_back(&Common::Utils::RegisterSceneLua);
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void RegisterSceneLua(Framework::Lua::LuaEnv& env);
// Makes the scene module's component types known by name to object trees.
void RegisterSceneComponentTypes();

}  // namespace Common::Utils
