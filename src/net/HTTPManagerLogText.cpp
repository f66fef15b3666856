// HTTPManager::ForLog: text fit for the log, credential query values masked and long
// texts cut short.
#include "net/HTTPManager.h"

#include <algorithm>
#include <array>

#include "base/Strings.h"

namespace {
// The whole name must match, in any letter case: "Token" is masked, "user_token" is not.
bool IsCredentialName(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kNames = {
        "code",    "token",    "access_token", "accesstoken", "key", "apikey",
        "api_key", "password", "passwd",       "secret",      "auth"};
    const std::string lower = base::ToLower(name);
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// Masks the values of credential query parameters ("?code=...&", "&token=...").
std::string MaskCredentials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        out += c;
        ++i;
        if (c != '?' && c != '&') continue;
        size_t eq = i;
        while (eq < text.size() && text[eq] != '=' && text[eq] != '&' && text[eq] != '#' && text[eq] != ' ' &&
               text[eq] != '?')
            ++eq;
        // On a mismatch i stays at the start of the name, so the outer loop copies it and still
        // sees a later "?" or "&".
        if (eq >= text.size() || text[eq] != '=' || !IsCredentialName(text.substr(i, eq - i))) continue;
        out.append(text.substr(i, eq - i + 1));
        size_t end = eq + 1;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != ' ' &&
               text[end] != '\n')
            ++end;
        // The mask has a fixed length and so hides the value's size; an empty value gets none. The
        // scan resumes on the delimiter, so the next parameter is checked too: "?code=12&key=ab"
        // becomes "?code=****&key=****".
        if (end > eq + 1) out += "****";
        i = end;
    }
    return out;
}
}  // namespace

std::string HTTPManager::ForLog(std::string_view text) {
    std::string masked = MaskCredentials(text);
    if (masked.size() <= kMaxLoggedChars) return masked;
    size_t cut = kMaxLoggedChars;
    // Steps back while the first dropped byte is a UTF-8 continuation byte: a three-byte character
    // starting at 1023 moves the cut from 1024 to 1023.
    while (cut > 0 && (static_cast<unsigned char>(masked[cut]) & 0xC0) == 0x80)
        --cut;  // keep whole characters
    const size_t size = masked.size();
    masked.resize(cut);
    masked += "... (" + std::to_string(size) + " bytes)";
    return masked;
}

