// Comment and whitespace removal: the text is read once, byte by byte, and what the
// StrReg rule removes (comments, every whitespace character) is dropped.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "data/LuaTableText.h"

namespace Common::Utils {

namespace {

constexpr size_t npos = std::string_view::npos;

// Length of the whitespace character at `p` (the ASCII controls \t..\r, the
// blank, NEL and the Unicode space separators), 0 when it is none.
size_t WhitespaceLength(const unsigned char* p, size_t left) {
    unsigned char c = p[0];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (left >= 2 && c == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
    if (left < 3) return 0;
    if (c == 0xE1) return (p[1] == 0x9A && p[2] == 0x80) ? 3 : 0;                    // U+1680
    if (c == 0xE2 && p[1] == 0x80) {
        unsigned char d = p[2];
        return ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) ? 3 : 0;  // U+2000..200A, 2028, 2029, 202F
    }
    if (c == 0xE2 && p[1] == 0x81) return p[2] == 0x9F ? 3 : 0;                      // U+205F
    if (c == 0xE3) return (p[1] == 0x80 && p[2] == 0x80) ? 3 : 0;                    // U+3000
    return 0;
}

// Byte classes of the comment pass: kept as is, an ASCII blank (dropped), or a
// byte that needs a closer look ("-" of a comment, the lead byte of a Unicode space).
enum : unsigned char { kKeep = 0, kBlank = 1, kLook = 2 };
constexpr std::array<unsigned char, 256> MakeByteClasses() {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>(' ')] = kBlank;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kBlank;
    table[static_cast<unsigned char>('-')] = kLook;
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kLook;
    return table;
}
constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

}  // namespace

std::string LuaTableText::RemoveCommentsAndBlanks(std::string_view input) {
    std::string_view text = input;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    const size_t n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;

    // The "--...[[" comment runs to the last "]]" of the whole text.
    const size_t lastClose = text.rfind("]]");
    // Forward searches are cached: their targets only move forward, so every
    // byte is searched at most once however many "--" the text holds.
    size_t newlineAt = 0, newlineFrom = 0;
    bool newlineKnown = false;
    size_t openAt = 0, openFrom = 0;
    bool openKnown = false;
    auto nextNewline = [&](size_t from) {
        if (!newlineKnown || (newlineAt != npos && newlineAt < from) || from < newlineFrom) {
            newlineAt = text.find('\n', from);
            newlineFrom = from;
            newlineKnown = true;
        }
        return newlineAt == npos ? n : newlineAt;
    };
    auto nextOpen = [&](size_t from) {
        if (!openKnown || (openAt != npos && openAt < from) || from < openFrom) {
            openAt = text.find("[[", from);
            openFrom = from;
            openKnown = true;
        }
        return openAt;
    };

    out.resize(n);
    char* dst = out.data();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        const unsigned char kind = kByteClasses[c];
        if (kind != kLook) {
            // Kept bytes and ASCII blanks without a branch on which one it is.
            *dst = static_cast<char>(c);
            dst += kind == kKeep;
            ++i;
            continue;
        }
        if (c == '-') {
            if (i + 1 < n && bytes[i + 1] == '-') {
                size_t lineEnd = nextNewline(i + 2);
                size_t open = nextOpen(i + 2);
                if (open != npos && open < lineEnd && lastClose != npos && lastClose >= open + 3) {
                    i = lastClose + 2;
                    continue;
                }
                if (lineEnd < n) {
                    i = lineEnd + 1;
                    continue;
                }
            }
            *dst++ = '-';
            ++i;
            continue;
        }
        if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
            i += ws;
            continue;
        }
        *dst++ = static_cast<char>(c);
        ++i;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return out;
}

}  // namespace Common::Utils
