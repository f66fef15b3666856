#include "define/GameDefine.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/Files.h"
#include "base/Strings.h"
#include "define/StreamingAssets.h"
#include "data/LuaTableText.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace Game {

using Common::Utils::LuaTableText;

namespace {

constexpr std::string_view kDefaultServerLinkHost = "serverlink.sunkettle.com";
constexpr std::string_view kDefaultAccessCode = "4b1f7d2e-9a63-4c58-b0e1-6d2a8f3c7e95";
constexpr std::string_view kLookupPath = "/ServerLink/server/getUrl4codeAndType";

// Everything GameDefine and VersionInfo keep between calls, for one engine.
struct DefineState {
    bool endpointsRead = false;
    std::vector<std::string> devCdn;
    std::vector<std::string> pubCdn;
    std::string cdnUrl;
    std::optional<std::string> srcStr;
    std::optional<std::string> tarStr;
    GameDefine::VersionInfo::Record data;
    GameDefine::VersionInfo::Record serverData;
};

DefineState& State() {
    static engine::EngineLocal<DefineState> state;
    return state.get();
}

void ReadEndpoints(DefineState& s) {
    if (s.endpointsRead) return;
    s.endpointsRead = true;
    engine::Engine* current = engine::Engine::Current();
    std::string host(kDefaultServerLinkHost);
    const std::string code = GameDefine::AccessCode();
    std::string list;
    if (current) {
        host = current->settings().GetString("launcher.server_link_host", host);
        list = current->settings().GetString("launcher.lookup_urls", "");
    }
    std::vector<std::string> urls;
    if (!list.empty()) {
        for (auto& part : base::Split(list, ',')) {
            std::string url = base::Trim(part);
            if (!url.empty()) urls.push_back(url);
        }
    } else {
        urls.push_back("https://" + host + std::string(kLookupPath) + "?code=" + code + "&type=all");
    }
    s.devCdn = urls;
    s.pubCdn = urls;
}

std::string PersistentDataPath() {
    return engine::Application::persistentDataPath();
}

std::optional<std::string> ReadText(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto text = base::ReadFile(path);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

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

std::optional<std::string> ServerThenLocal(std::string_view key) {
    if (auto value = Field(GameDefine::VersionInfo::ServerData(), key)) return value;
    return Field(GameDefine::VersionInfo::Data(), key);
}

std::string EntryOr(std::string_view key, std::string_view fallback) {
    return Field(GameDefine::VersionInfo::CurGateServer(), key).value_or(std::string(fallback));
}

bool Switch(const std::string& text) {
    return text == "true";
}

}  // namespace

std::string GameDefine::AccessCode() {
    engine::Engine* current = engine::Engine::Current();
    return current ? current->settings().GetString("launcher.access_code", kDefaultAccessCode)
                   : std::string(kDefaultAccessCode);
}

const std::vector<std::string>& GameDefine::arrDevCDN() {
    auto& s = State();
    ReadEndpoints(s);
    return s.devCdn;
}

const std::vector<std::string>& GameDefine::arrPubCDN() {
    auto& s = State();
    ReadEndpoints(s);
    return s.pubCdn;
}

std::string& GameDefine::ASSETS_CDN_URL() {
    return State().cdnUrl;
}

std::string GameDefine::ASSET_CACHED_PATH() {
    return PersistentDataPath() + "/" + std::string(kContentCacheFolderName);
}

std::string GameDefine::ASSET_VERSION_INFO() {
    return PersistentDataPath() + "/version.txt";
}

std::string GameDefine::ASSET_LUA_MAP_FILES() {
    return PersistentDataPath() + "/LuaMapFile.txt";
}

const std::vector<std::pair<std::string, std::string>>& GameDefine::LANGUAGE_AERA_FULL_NAME() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"cn", "ChineseSimplified"},
        {"en", "English"},
        {"tc", "ChineseTraditional"},
        {"jp", "Japanese"},
        {"it", "Italy"},
        {"de", "German"},
        {"vn", "Vietnamese"},
        {"fr", "French"},
        {"pt", "Portuguese"},
        {"th", "Thai"},
        {"sp", "Spanish"},
        {"ko", "Korean"},
        {"tr", "Turkish"},
        {"ar", "Arabic"},
        {"ru", "Russian"},
        {"in", "Indonesia"},
    };
    return table;
}

const std::vector<std::string>& GameDefine::CDN() {
    return VersionInfo::IsDebug() ? arrDevCDN() : arrPubCDN();
}

std::string GameDefine::SimpleLanguageFor(std::string_view deviceLanguage) {
    for (const auto& [code, name] : LANGUAGE_AERA_FULL_NAME()) {
        if (base::Contains(name, deviceLanguage)) return code;
    }
    return "en";
}

std::string GameDefine::FullLanguageFor(std::string_view deviceLanguage) {
    for (const auto& [code, name] : LANGUAGE_AERA_FULL_NAME()) {
        if (base::Contains(name, deviceLanguage)) return name;
    }
    return "Russian";
}

std::string GameDefine::SimpleLanguage() {
    return SimpleLanguageFor(engine::Application::systemLanguageName());
}

std::string GameDefine::FullLanguage() {
    return FullLanguageFor(engine::Application::systemLanguageName());
}

// ---- VersionInfo ----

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
    if (s.srcStr) s.data = Parse(*s.srcStr);
    return s.data;
}

GameDefine::VersionInfo::Record GameDefine::VersionInfo::ServerData() {
    auto& s = State();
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
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(*value);
}

std::string GameDefine::VersionInfo::ResVer() {
    return ServerThenLocal("res_ver").value_or("1");
}
bool GameDefine::VersionInfo::ClearCache() {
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
std::string GameDefine::VersionInfo::Platform() {
    return EntryOr("platform", "dev");
}
bool GameDefine::VersionInfo::IsDebug() {
    return Switch(EntryOr("isDebug", "true"));
}
std::optional<std::string> GameDefine::VersionInfo::WhitePackage() {
    return Field(Data(), "white_package");
}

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
            run = std::min<int64_t>(run * 10 + (ver[i] - '0'), kMax);
            ++i;
        }
        int64_t weight = exponent == 4 ? 10000 : exponent == 2 ? 100 : 1;
        sum = std::min<int64_t>(sum + std::min<int64_t>(run * weight, kMax), kMax);
        if (exponent - 2 >= 0) exponent -= 2;
    }
    return static_cast<int>(sum);
}

bool GameDefine::VersionInfo::IsGoogPlayVersion() {
    return CurPlatform() == std::optional<std::string>("android_google_play");
}

}  // namespace Game
