#pragma once
// The cameras' Lua face: Game.Camera.CameraFollow, Game.Camera.CameraFocus,
// Game.Camera.CameraMove, Game.Camera.CameraShake and FloatCameraUpdate (docs/lua-api.md).
namespace Framework::Lua {
class LuaEnv;
}

namespace Game::Camera {

void BindCameras(Framework::Lua::LuaEnv& env);
// Makes the camera behaviours known by name to object trees.
void RegisterCameraComponentTypes();

}  // namespace Game::Camera
