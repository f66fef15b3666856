#pragma once
// The launcher's Lua binder: Game.GameLauncher (see docs/lua-api.md).
//
//   o.binders.push_back(&Game::BindLauncher);
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

void BindLauncher(Framework::Lua::LuaEnv& env);

}  // namespace Game
