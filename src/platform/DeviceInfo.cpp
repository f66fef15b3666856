#include "platform/DeviceInfo.h"

#include "boot/define/GameDefine.h"
#include "engine/core/Application.h"

std::string DeviceInfo::GetAppVersion() { return Game::GameDefine::VersionInfo::AppVer(); }
std::string DeviceInfo::GetResVersion() { return Game::GameDefine::VersionInfo::ResVer(); }
std::string DeviceInfo::GetCountry() { return engine::Application::regionName(); }
std::string DeviceInfo::GetAppBundleIdentifier() { return engine::Application::identifier(); }
