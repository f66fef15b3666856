// GameDefine::VersionInfo: the local version record (streaming assets, else the
// content runtime folder) and the server's, parsed once, and their fields with
// the defaults a build without them runs on.
#include "define/VersionInfo.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "base/Files.h"
#include "base/Strings.h"
#include "data/LuaTableText.h"
#include "define/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace Game {

using Common::Utils::LuaTableText;

namespace {

// What VersionInfo keeps between calls, for one engine.
struct RecordState {
    // Stays empty until a local text is found, and keeps that text even when it does not parse.
    std::optional<std::string> srcStr;
    std::optional<std::string> tarStr;
    GameDefine::VersionInfo::Record data;
    GameDefine::VersionInfo::Record serverData;
};

RecordState& State() {
    static engine::EngineLocal<RecordState> state;
    return state.get();
}

std::optional<std::string> ReadText(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto text = base::ReadFile(path);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

// An unreadable text gives a null record and a warning. Field answers none for a null record, so
// the accessors fall back to their defaults exactly as they do for a missing field.
GameDefine::VersionInfo::Record Parse(const std::string& text) {
    auto parsed = LuaTableText::ParseFromStringEx(text);
    if (!parsed) {
        engine::Log::Warning("version record unreadable: " + parsed.error());
        return nullptr;
    }
    return parsed.value();
}

std::optional<std::string> Field(const GameDefine::VersionInfo::Record& record, std::string_view key) {
    if (!record) return std::nullopt;
    return record->GetField(key);
}

std::string LocalOr(std::string_view key, std::string_view fallback) {
    return Field(GameDefine::VersionInfo::Data(), key).value_or(std::string(fallback));
}

std::string ServerOr(std::string_view key, std::string_view fallback) {
    return Field(GameDefine::VersionInfo::ServerData(), key).value_or(std::string(fallback));
}

// The fallback works per field, not per record: a server record that lacks "res_ver" still leaves
// the local "res_ver" in effect.
std::optional<std::string> ServerThenLocal(std::string_view key) {
    if (auto value = Field(GameDefine::VersionInfo::ServerData(), key)) return value;
    return Field(GameDefine::VersionInfo::Data(), key);
}

std::string EntryOr(std::string_view key, std::string_view fallback) {
    return Field(GameDefine::VersionInfo::CurGateServer(), key).value_or(std::string(fallback));
}

bool Switch(const std::string& text) {
    // The comparison is exact, so "True", "1" or an empty value mean false, even for switches
    // whose default is "true". The default applies only when the field is absent.
    return text == "true";
}

}  // namespace

const std::optional<std::string>& GameDefine::VersionInfo::SrcStr() {
    return State().srcStr;
}

std::optional<std::string>& GameDefine::VersionInfo::TarStr() {
    return State().tarStr;
}

GameDefine::VersionInfo::Record GameDefine::VersionInfo::Data() {
    auto& s = State();
    if (s.data) return s.data;
    const std::string streaming = engine::Application::streamingAssetsPath();
    if (auto text = StreamingAssets::ReadAllText(ASSET_VERSION_INFO_LOCAL)) {
        s.srcStr = std::move(text);
    } else if (auto fallback = ReadText(streaming + "/aa/version.txt")) {
        // The content runtime folder is "<streaming assets>/aa": the built-in content's own copy.
        s.srcStr = std::move(fallback);
    }
    // Data stays null when the text does not parse, so the next access looks for the file again; a
    // parsed record is returned from the early exit above and later changes to the file go unseen.
    if (s.srcStr) s.data = Parse(*s.srcStr);
    return s.data;
}

GameDefine::VersionInfo::Record GameDefine::VersionInfo::ServerData() {
    auto& s = State();
    // Parsing happens on the first access after TarStr is set. Once it succeeds, a new TarStr has
    // no effect for this engine; after a failed parse, a replacement text is still picked up.
    if (!s.serverData && s.tarStr) s.serverData = Parse(*s.tarStr);
    return s.serverData;
}

std::string GameDefine::VersionInfo::AppVer() {
    return LocalOr("app_ver", "1.0.0");
}
std::string GameDefine::VersionInfo::NewVer() {
    return ServerOr("app_ver", "1.0.0");
}

int GameDefine::VersionInfo::ForceUpdate() {
    // A value that is not a whole number counts as missing (0) instead of failing the version check.
    auto value = base::ParseInt(ServerOr("force_update", "0"));
    // The parsed value can be wider than int, so the range is checked before the cast:
    // "99999999999" gives 0, not a truncated number.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(*value);
}

std::string GameDefine::VersionInfo::ResVer() {
    return ServerThenLocal("res_ver").value_or("1");
}
bool GameDefine::VersionInfo::ClearCache() {
    // Without a server record, or without this field in it, the answer is true; the server has to
    // send some other value, such as "false", to turn it off.
    return Switch(ServerOr("del_cache", "true"));
}
bool GameDefine::VersionInfo::CustomDownloader() {
    return Switch(ServerOr("custom_downloader", "true"));
}
std::optional<std::string> GameDefine::VersionInfo::CurPlatform() {
    return Field(Data(), "platform");
}
std::optional<std::string> GameDefine::VersionInfo::Date() {
    return ServerThenLocal("date");
}
std::string GameDefine::VersionInfo::Channel() {
    return LocalOr("channel", "Default");
}
bool GameDefine::VersionInfo::EnableUpdate() {
    return Switch(LocalOr("enable_update", "false"));
}
std::string GameDefine::VersionInfo::IOSAppID() {
    return LocalOr("ios_appid", "");
}
bool GameDefine::VersionInfo::ShowFps() {
    return Switch(LocalOr("showFps", "false"));
}
std::string GameDefine::VersionInfo::FrameRate() {
    return LocalOr("frameRate", "60");
}

GameDefine::VersionInfo::Record GameDefine::VersionInfo::PlatformList() {
    auto data = Data();
    return data ? data->GetTable("platform_list") : nullptr;
}

// Two steps pick the entry: the top-level "platform" value is the key, and the table of that name
// inside "platform_list" is the result. Locale, Device, Platform and IsDebug all read from it.
GameDefine::VersionInfo::Record GameDefine::VersionInfo::CurGateServer() {
    auto list = PlatformList();
    auto platform = CurPlatform();
    // Without a top-level "platform" there is no entry to look up: the entry defaults apply.
    if (!list || !platform) return nullptr;
    return list->GetTable(*platform);
}

std::string GameDefine::VersionInfo::Locale() {
    return EntryOr("locale", "cn_dev");
}
std::string GameDefine::VersionInfo::Device() {
    return EntryOr("device", "iphone");
}
// This is the "platform" field inside the selected entry, unlike CurPlatform, which is the
// top-level key that selects it. A record can hold "android_google_play" as the key and "android"
// here.
std::string GameDefine::VersionInfo::Platform() {
    return EntryOr("platform", "dev");
}
// A build without a matching entry counts as a debug build.
bool GameDefine::VersionInfo::IsDebug() {
    return Switch(EntryOr("isDebug", "true"));
}
std::optional<std::string> GameDefine::VersionInfo::WhitePackage() {
    return Field(Data(), "white_package");
}

// Characters other than digits only separate runs, so "build3" is 30000 and a text without digits
// is 0. Numeric order matches version order while the second and third runs stay below 100:
// "1.100.0" gives 20000, as "2" does.
int GameDefine::VersionInfo::VerInt(std::string_view ver) {
    // Computed in 64 bits and clamped, so a long digit run saturates instead of wrapping.
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    int64_t sum = 0;
    int exponent = 4;
    size_t i = 0;
    while (i < ver.size()) {
        if (ver[i] < '0' || ver[i] > '9') {
            ++i;
            continue;
        }
        int64_t run = 0;
        while (i < ver.size() && ver[i] >= '0' && ver[i] <= '9') {
            // Clamping after each digit keeps the next step near 21 billion at most, far inside 64
            // bits, however long the run is.
            run = std::min<int64_t>(run * 10 + (ver[i] - '0'), kMax);
            ++i;
        }
        int64_t weight = exponent == 4 ? 10000 : exponent == 2 ? 100 : 1;
        // The product is clamped before it is added, so the sum of two clamped values cannot
        // overflow either.
        sum = std::min<int64_t>(sum + std::min<int64_t>(run * weight, kMax), kMax);
        if (exponent - 2 >= 0) exponent -= 2;
    }
    return static_cast<int>(sum);
}

bool GameDefine::VersionInfo::IsGoogPlayVersion() {
    // An absent platform compares unequal to the wrapped string, so a missing record gives false.
    return CurPlatform() == std::optional<std::string>("android_google_play");
}

}  // namespace Game
