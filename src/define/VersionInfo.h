#pragma once
// Game::GameDefine::VersionInfo: the answers to every question about the
// build's version record ("aa/version.txt") and the content server's record of
// the same format.
//
// The records read and parsed belong to the running engine: a new engine
// starts without them, so tests that create many engines never see an earlier
// one's records.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "define/GameDefine.h"

namespace Common::Utils {
class LuaTableText;
}

namespace Game {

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
