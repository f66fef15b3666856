#pragma once
// The Lua face of the device facade: DeviceUtil, DeviceBase, DeviceInfo,
// ClipboardManager and RecordingDevice (see docs/lua-api.md).
#include "scripting/LuaEnv.h"

namespace Framework::Lua {
void BindPlatform(LuaEnv& env);
}  // namespace Framework::Lua
