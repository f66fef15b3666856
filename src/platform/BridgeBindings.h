#pragma once
// The Lua face of the platform bridges: AndroidDevice, the receivers
// Game.Plat.AndroidWapper and Game.Plat.IOSWapper, the native message bus, and the
// recording Java bridge and notification service (see docs/lua-api.md).
#include "scripting/LuaEnv.h"

namespace Framework::Lua {
void BindPlatformBridges(LuaEnv& env);
}  // namespace Framework::Lua
