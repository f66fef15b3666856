#pragma once
// The engine types scripts handle, in the `Engine` table:
//   values (owned by Lua, with arithmetic): Engine.Vector2, Engine.Vector3,
//     Engine.Quaternion, Engine.Color, Engine.Rect, Engine.Touch
//   engine objects (weak handles): Engine.Object, Engine.GameObject,
//     Engine.Component, Engine.Behaviour, Engine.Transform, Engine.RectTransform,
//     Engine.Prefab
//   services: Engine.Time, Engine.Screen, Engine.Application, Engine.Input,
//     Engine.Prefs (stored settings), Engine.Resources, Engine.Debug
//   enums: Engine.Space, Engine.TouchPhase, Engine.KeyCode, Engine.RuntimePlatform,
//     Engine.SystemLanguage, Engine.NetworkReachability, Engine.SleepTimeout
// See docs/lua-api.md. A module that binds its own components derives them from
// engine::Component or engine::Behaviour with `.Base<engine::Behaviour>()`, so
// the members below work on them too.
namespace Framework::Lua {

class LuaEnv;

void BindEngine(LuaEnv& env);

}  // namespace Framework::Lua
