/*
 * Expands tokens in location ids from a table of registered values, in one left-to-right scan that
 * copies the text between tokens as it stands.
 */
#include "content/InternalIdResolver.h"

namespace content {

void InternalIdResolver::SetPropertyValue(std::string_view name, std::string_view value) {
    values_[std::string(name)] = std::string(value);
}

std::optional<std::string> InternalIdResolver::GetPropertyValue(std::string_view name) const {
    auto it = values_.find(name);
    // nullopt means the name is not registered; a name registered with an empty value gives an
    // empty string.
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InternalIdResolver::ClearPropertyValue(std::string_view name) {
    auto it = values_.find(name);
    if (it != values_.end()) values_.erase(it);
}

std::string InternalIdResolver::Evaluate(std::string_view text) const {
    if (text.find('{') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 32);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find('{', pos);
        if (open == std::string_view::npos) break;
        size_t close = text.find('}', open + 1);
        // An unclosed brace ends the scan, and the append after the loop copies the rest, so "a{b"
        // stays whole.
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        std::string_view name = text.substr(open + 1, close - open - 1);
        auto it = values_.find(name);
        if (it != values_.end()) {
            out.append(it->second);
        } else {
            out.append(text.substr(open, close - open + 1));
        }
        // "{A}/x" with A = "/d": open is 0, close is 2, pos becomes 3, and the tail completes
        // "/d/x".
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace content
