#pragma once
// Which device object DeviceUtil makes on first use, by the build setting
// "platform.device" (environment STOREY_PLATFORM_DEVICE, or storey.toml [platform] device):
//
//   "DeviceBase"     (default) no platform bridge: the neutral answers of DeviceBase
//   "AndroidDevice"  AndroidDevice on the Java bridge in use (on Linux the recording
//                    bridge, for tests and `storey exec`)
//
// Any other value logs a warning and gives a DeviceBase.
#include <memory>

#include "platform/DeviceBase.h"

namespace Game::Plat {

inline constexpr const char* kDeviceSetting = "platform.device";

// May throw Game::Plat::JavaException when the AndroidDevice's bridge fails.
std::unique_ptr<DeviceBase> MakeConfiguredDevice();

}  // namespace Game::Plat
