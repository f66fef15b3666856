#pragma once
// The Lua face of the engine's UI toolkit: Engine.Canvas, Engine.Button, ... :
// canvases, graphics, controls, scroll views, layout groups, the event system and
// pointer event data. The engine's own classes and values (Engine.GameObject,
// Engine.Vector2, ...) come from BindEngine (lua/EngineBindings.h).
namespace Framework::Lua {
class LuaEnv;

void BindUIToolkit(LuaEnv& env);
}  // namespace Framework::Lua
