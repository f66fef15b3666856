#pragma once
// DeviceInfo: read-only identity and version values of the device and the build.
#include <string>

class DeviceInfo {
public:
    // The device identifier, as DeviceUtil gives it (the same value for both).
    static std::string GetDeviceUDID();
    static std::string GetDeviceIDFA();
    // The version record's application version and resource version.
    static std::string GetAppVersion();
    static std::string GetResVersion();
    // Two-letter name of the device's current region, such as "US".
    static std::string GetCountry();
    // The application identifier (package name).
    static std::string GetAppBundleIdentifier();
};
