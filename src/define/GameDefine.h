#pragma once
// Game::GameDefine: the build-wide constants, and GameDefine::VersionInfo, the
// answers to every question about the build's version record ("aa/version.txt")
// and the content server's record of the same format.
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
// The mutable class-wide values (ASSETS_CDN_URL, the cached records)
// belong to the running engine: a new engine starts with fresh values, so tests
// that create many engines never see an earlier one's state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace Common::Utils {
class LuaTableText;
}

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

class GameDefine::VersionInfo {
  public:
    using Record = std::shared_ptr<Common::Utils::LuaTableText>;

    // The local record's text once read, and the server record's text (set by the launcher).
    static const std::optional<std::string>& SrcStr();
    static std::optional<std::string>& TarStr();

    // The parsed local record: read from the streaming-assets folder ("aa/version.txt"),
    // else from "version.txt" in the content runtime folder; searched again on every
    // access while no record was found. Null when there is none.
    static Record Data();
    // The parsed server record, once TarStr is set; kept for the rest of the run.
    static Record ServerData();

    static std::string AppVer();
    static std::string NewVer();
    static int ForceUpdate();
    static std::string ResVer();
    static bool ClearCache();
    static bool CustomDownloader();
    static std::optional<std::string> CurPlatform();
    static std::optional<std::string> Date();
    static std::string Channel();
    static bool EnableUpdate();
    static std::string IOSAppID();
    static bool ShowFps();
    static std::string FrameRate();
    static Record PlatformList();
    static Record CurGateServer();
    static std::string Locale();
    static std::string Device();
    static std::string Platform();
    static bool IsDebug();
    static std::optional<std::string> WhitePackage();

    // Digit runs weighted 10^4, 10^2, then 1 each: "1.2.3" -> 10203, "1.10.0" -> 11000.
    static int VerInt(std::string_view ver);
    static int AppVerInt() { return VerInt(AppVer()); }
    static int NewVerInt() { return VerInt(NewVer()); }
    static bool IsGoogPlayVersion();
};

}  // namespace Game
