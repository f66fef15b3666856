#pragma once
// The boot module's Lua binder: Game.GameDefine (with Game.GameDefine.VersionInfo),
// Game.StreamingAssets, Game.BaseView, Game.UpdateView, Game.HintView,
// Game.GameScheduler, Game.GameEntry and Game.Reporter (see docs/lua-api.md).
//
//   o.binders.push_back(&Game::BindBoot);
//
// Binding also runs RegisterBootTypes(), so an environment that can reach the views
// can always build them.
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

void BindBoot(Framework::Lua::LuaEnv& env);

}  // namespace Game
