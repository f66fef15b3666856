/*
 * Makes the device object that a build setting names, with a plain DeviceBase as the fallback.
 */
#include "platform/PlatformDevice.h"

#include <string>

#include "engine/core/BuildSettings.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/android/AndroidDevice.h"

namespace Game::Plat {

std::unique_ptr<DeviceBase> MakeConfiguredDevice() {
    engine::Engine* e = engine::Engine::Current();
    // Without a running engine there are no settings to read, so the default name is used and no
    // warning follows.
    const std::string choice = e ? e->settings().GetString(kDeviceSetting, "DeviceBase") : std::string("DeviceBase");
    if (choice == "AndroidDevice") return std::make_unique<AndroidDevice>();
    if (choice != "DeviceBase")
        engine::Log::Format(engine::LogLevel::Warning, "DeviceUtil: unknown device '{0}' in setting {1}; using DeviceBase",
                            choice, kDeviceSetting);
    return std::make_unique<DeviceBase>();
}

}  // namespace Game::Plat
