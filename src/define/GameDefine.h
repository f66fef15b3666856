#pragma once
// Game::GameDefine: the build-wide constants (lookup endpoints, the access
// code, content paths, the language table). Its nested GameDefine::VersionInfo,
// the build's version record, is in define/VersionInfo.h (included below).
//
// Values that a real build compiles in (the server-link lookup URL and its access
// code) are build settings with the shipped values as defaults:
//   launcher.server_link_host   host of the server-link lookup service
//   launcher.access_code        the build's access code (a UUID)
//   launcher.lookup_urls        overrides the whole endpoint list (comma separated)
//
// The UI canvas (GameDefine.UICanvas for scripts) is built by the UI layer:
// Game::GameCanvas in ui/GameCanvas.h.
//
// The mutable class-wide values (ASSETS_CDN_URL, the endpoint lists)
// belong to the running engine: a new engine starts with fresh values, so tests
// that create many engines never see an earlier one's state.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Game {

class GameDefine {
  public:
    // Lookup endpoints for debug builds and for release builds (one entry each by default).
    static const std::vector<std::string>& arrDevCDN();
    static const std::vector<std::string>& arrPubCDN();
    // The build's access code for the server lookup (setting "launcher.access_code").
    // A secret of the build: never log it.
    static std::string AccessCode();

    static constexpr std::string_view ASSETS_BUNDLE_MANAGER_ROOT_NAME = "AssetBundles";

    // Base URL of the content server; set by the server lookup; scripts may read and write it.
    static std::string& ASSETS_CDN_URL();

    // Persistent data folder + "/" + the content package's cache folder name.
    static std::string ASSET_CACHED_PATH();
    static constexpr std::string_view ASSET_CATALOG_INFO = "aa/catalog.json";
    static constexpr std::string_view ASSET_CATALOG_HASH = "aa/catalog.hash";
    static constexpr std::string_view ASSET_VERSION_INFO_LOCAL = "aa/version.txt";
    // Persistent data folder + "/version.txt" (not read by the framework).
    static std::string ASSET_VERSION_INFO();
    static constexpr std::string_view ASSET_LUA_MAP_FILES_BUILD = "Assets/Configs/LuaMapFile.txt";
    // Persistent data folder + "/LuaMapFile.txt" (not read by the framework).
    static std::string ASSET_LUA_MAP_FILES();

    // Language code -> language name, in this order (the order decides lookups).
    static const std::vector<std::pair<std::string, std::string>>& LANGUAGE_AERA_FULL_NAME();

    // The cache folder name the content package uses inside the persistent data folder.
    static constexpr std::string_view kContentCacheFolderName = "ContentCache";

    // arrDevCDN when VersionInfo.IsDebug, else arrPubCDN.
    static const std::vector<std::string>& CDN();

    // The device language's code / name from LANGUAGE_AERA_FULL_NAME: the first row whose
    // name contains the device language's English name; "en" / "Russian" when none does.
    static std::string SimpleLanguage();
    static std::string FullLanguage();
    // The same walk for a given device language name (for callers that already have one).
    static std::string SimpleLanguageFor(std::string_view deviceLanguage);
    static std::string FullLanguageFor(std::string_view deviceLanguage);

    class VersionInfo;
};

}  // namespace Game

// GameDefine::VersionInfo, for the callers that reach it through this header.
#include "define/VersionInfo.h"
