#include "boot/launcher/LauncherSettings.h"

#include <algorithm>

#include "base/Strings.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/Engine.h"

namespace Game {

LauncherSettings LauncherSettings::From(const engine::BuildSettings& settings) {
    LauncherSettings s;
    s.hotUpdateHost = settings.GetString(kHotUpdateHostKey, kDefaultHotUpdateHost);
    s.testHotUpdateAddress = settings.GetString(kTestHotUpdateAddressKey, kDefaultTestHotUpdateAddress);
    s.storeHost = settings.GetString(kStoreHostKey, kDefaultStoreHost);
    // Limits: a value that is not positive keeps the default (none of them may be "no limit").
    auto positive = [&settings](std::string_view key, int64_t fallback) {
        const int64_t value = settings.GetInt(key, fallback);
        return value > 0 ? value : fallback;
    };
    s.maxLookupBytes = static_cast<uint64_t>(positive(kMaxLookupBytesKey, static_cast<int64_t>(kDefaultMaxLookupBytes)));
    s.maxVersionBytes = static_cast<uint64_t>(positive(kMaxVersionBytesKey, static_cast<int64_t>(kDefaultMaxVersionBytes)));
    s.catalogTimeoutSeconds =
        static_cast<int>(std::min<int64_t>(positive(kCatalogTimeoutKey, kDefaultCatalogTimeoutSeconds), 24 * 3600));
    return s;
}

LauncherSettings LauncherSettings::FromEngine() {
    engine::Engine* current = engine::Engine::Current();
    return current ? From(current->settings()) : LauncherSettings{};
}

std::string RewriteForTestEnvironment(std::string_view url, const LauncherSettings& settings) {
    // The path swap runs on the result of the host swap, and each replaces every occurrence, not
    // just the first.
    std::string out = base::ReplaceAll(url, settings.hotUpdateHost, settings.testHotUpdateAddress);
    return base::ReplaceAll(out, LauncherSettings::kOnlineHotUpdatePath,
                            LauncherSettings::kTestHotUpdatePath);
}

std::string StorePageUrl(const LauncherSettings& settings, std::string_view appId) {
    return "https://" + settings.storeHost + "/store/apps/details?id=" + std::string(appId);
}

std::string MaskAccessCode(std::string_view text) {
    static constexpr std::string_view kKey = "code=";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = text.find(kKey, i);
        // Testing at > 0 first keeps text[at - 1] in range when the text begins with "code=".
        if (at == std::string_view::npos) break;
        // Only a query parameter named exactly "code" ("?code=" or "&code=").
        const bool isParameter = at > 0 && (text[at - 1] == '?' || text[at - 1] == '&');
        // Text through "code=" is copied in both cases, so "zipcode=1" passes unchanged. For
        // "u?code=abc#frag", i becomes 7 and end 10; "****" replaces "abc" and the tail adds
        // "#frag".
        out.append(text.substr(i, at + kKey.size() - i));
        i = at + kKey.size();
        if (!isParameter) continue;
        size_t end = i;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != ' ' &&
               text[end] != '\n' && text[end] != '"' && text[end] != '\'')
            ++end;
        if (end > i) out += "****";
        i = end;
    }
    out.append(text.substr(i));
    return out;
}

}  // namespace Game
