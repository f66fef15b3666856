#pragma once
// The Lua face and the registered types of the UI's graphics, masks, world-space UI,
// visibility relay and controls (see docs/lua-api.md): UI_outline, PolygonImage,
// EmptyRaycast, RectMask3D, RectMaskItem3D, Canvas3D, UIFollow, ObjectCrossCamera,
// ButtonAnim, MapRect.
namespace Framework::Lua {
class LuaEnv;
}

namespace Game {

void RegisterUIComponentsLua(Framework::Lua::LuaEnv& env);
void RegisterUIComponentsTypes();

}  // namespace Game
