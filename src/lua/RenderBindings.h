#pragma once
// The Lua face of the engine's render module: Engine.Camera (with its render data and
// rendering into targets), Engine.Texture2D, Engine.RenderTexture, Engine.Sprite,
// Engine.Material, Engine.MaterialPropertyBlock, Engine.Mesh, the renderers,
// Engine.QualitySettings and Engine.LayerMask. Assets travel as holding references
// (lua/AssetStack.h). BindUIToolkit runs it first.
namespace Framework::Lua {
class LuaEnv;

void BindRender(LuaEnv& env);
}  // namespace Framework::Lua
