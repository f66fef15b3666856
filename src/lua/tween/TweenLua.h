#pragma once
// Registers the tweens with a Lua environment: Common.Utils.TweenUtil, the tween
// values (Engine.Tween), Engine.Tweens (factories and the manager), the enums
// Engine.Ease, Engine.LoopType, Engine.RotateMode, and the components
// Engine.TweenAnimation and Engine.TweenPathAnimation. See docs/lua-api.md.
namespace Framework::Lua {
class LuaEnv;

void BindTweens(LuaEnv& env);
}  // namespace Framework::Lua
