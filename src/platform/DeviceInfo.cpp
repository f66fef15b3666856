/*
 * Gathers read-only values from three sources: the identifiers come from the current device object
 * by way of DeviceUtil, the versions from the game's version record, and the region and package
 * name from the engine.
 */
#include "platform/DeviceInfo.h"

#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "platform/DeviceUtil.h"

std::string DeviceInfo::GetDeviceUDID() { return DeviceUtil::GetDeviceUDID(); }
std::string DeviceInfo::GetDeviceIDFA() { return DeviceUtil::GetDeviceIDFA(); }
std::string DeviceInfo::GetAppVersion() { return Game::GameDefine::VersionInfo::AppVer(); }
std::string DeviceInfo::GetResVersion() { return Game::GameDefine::VersionInfo::ResVer(); }
std::string DeviceInfo::GetCountry() { return engine::Application::regionName(); }
std::string DeviceInfo::GetAppBundleIdentifier() { return engine::Application::identifier(); }
