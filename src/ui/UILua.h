#pragma once
// The UI module's Lua binder and component registration.
//
//   o.binders.push_back(&Game::RegisterUILua);   // Game.GridLayoutGroupEx, Game.FloatUIRange, ...
//   Game::RegisterUIComponentTypes();            // before object trees name them
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

void RegisterUILua(Framework::Lua::LuaEnv& env);
void RegisterUIComponentTypes();

}  // namespace Game
