/*
 * Converts between UTF-8 bytes and code points. Decoding goes through a single-position decoder
 * that also reports how far to advance, and encoding appends one code point at a time to a string.
 * Malformed input yields a replacement character rather than an error.
 */
#include "base/Utf8.h"

namespace base {

char32_t DecodeUtf8At(std::string_view s, size_t i, size_t& length) {
    // Requires i < s.size(). The length stays 1 on failure, so decoding resumes at the very next
    // byte.
    length = 1;
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; a stray continuation byte (0x80 to 0xBF) gives 0.
    const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) return kReplacementCharacter;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((cb >> 6) != 2) return kReplacementCharacter;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        cp = (cp << 6) | (cb & 0x3F);
    }
    length = static_cast<size_t>(len);
    return cp;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t length = 1;
        out.push_back(DecodeUtf8At(s, i, length));
        i += length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

}  // namespace base
