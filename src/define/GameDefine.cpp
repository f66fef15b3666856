// GameDefine: the lookup endpoints (from the build settings), the access code,
// the content paths and the language table.
#include "define/GameDefine.h"

#include "base/Strings.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"

namespace Game {

namespace {

constexpr std::string_view kDefaultServerLinkHost = "serverlink.sunkettle.com";
constexpr std::string_view kDefaultAccessCode = "4b1f7d2e-9a63-4c58-b0e1-6d2a8f3c7e95";
constexpr std::string_view kLookupPath = "/ServerLink/server/getUrl4codeAndType";

// What GameDefine keeps between calls, for one engine.
struct DefineState {
    // Set on the first read; from then on the two lists stay as they are, and later changes to the
    // settings are not picked up.
    bool endpointsRead = false;
    std::vector<std::string> devCdn;
    std::vector<std::string> pubCdn;
    std::string cdnUrl;
};

// arrDevCDN, arrPubCDN and ASSETS_CDN_URL hand out references into this object, not copies.
DefineState& State() {
    static engine::EngineLocal<DefineState> state;
    return state.get();
}

// Fills both URL lists once, on the first request for either. With no current engine the settings
// are skipped and the built-in host is used.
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
    // An explicit list replaces the built URL altogether, so the host setting and the access code
    // then play no part.
    if (!list.empty()) {
        // Spaces around entries are trimmed and blank ones dropped: "a, b, ," gives "a" and "b".
        for (auto& part : base::Split(list, ',')) {
            std::string url = base::Trim(part);
            if (!url.empty()) urls.push_back(url);
        }
    } else {
        urls.push_back("https://" + host + std::string(kLookupPath) + "?code=" + code + "&type=all");
    }
    // Both lists get the same URLs, so CDN() currently returns equal content in debug and release.
    s.devCdn = urls;
    s.pubCdn = urls;
}

std::string PersistentDataPath() {
    return engine::Application::persistentDataPath();
}

}  // namespace

// Looked up on every call, unlike the URL lists, so it follows the settings; the URL already built
// keeps the code it was made with.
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

// Returns a reference that callers can assign through. It starts empty, and reading the endpoints
// doesn't touch it.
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

// Row order matters, because the lookups below return the first match.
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

// Decided again on each call, so a change of the debug flag takes effect at once.
const std::vector<std::string>& GameDefine::CDN() {
    return VersionInfo::IsDebug() ? arrDevCDN() : arrPubCDN();
}

// A substring match, so a partial name is enough: "Chinese" fits both Chinese rows and gives "cn",
// since that row comes first.
std::string GameDefine::SimpleLanguageFor(std::string_view deviceLanguage) {
    for (const auto& [code, name] : LANGUAGE_AERA_FULL_NAME()) {
        if (base::Contains(name, deviceLanguage)) return code;
    }
    return "en";
}

// Uses the same matching and row order as SimpleLanguageFor, so when a row matches, both answers
// come from that row.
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

}  // namespace Game
