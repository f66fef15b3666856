// Comment and whitespace removal: the text is read once, byte by byte, and
// comments and every whitespace character are dropped. Whether a "--" starts a
// comment depends on the quoting rule of LuaTableTextSyntax.h: inside quotes it
// is plain text, so this pass follows the same parts as the body scanner.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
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

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool IsLeadOfUnicodeSpace(unsigned char c) { return c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3; }

// Whether the lead byte at `p` is followed by the continuation bytes its
// sequence needs. When it is not (text that is not valid UTF-8), removing a
// blank after it could join it with later bytes into a Unicode space.
bool IsCompleteSequence(const unsigned char* p, size_t left) {
    const size_t need = p[0] == 0xC2 ? 2 : 3;
    if (left < need) return false;
    for (size_t k = 1; k < need; ++k) {
        if ((p[k] & 0xC0) != 0x80) return false;
    }
    return true;
}

// What a byte does outside quotes: dropped (blanks), copied (plain text and "["),
// or handled one by one (structural characters, quotes, "-" and the lead bytes
// of Unicode spaces).
enum : unsigned char { kDrop = 0, kCopy = 1, kSlow = 2 };
constexpr std::array<unsigned char, 256> MakeOutsideActions() {
    std::array<unsigned char, 256> table{};
    for (auto& a : table) a = kCopy;
    table[static_cast<unsigned char>(' ')] = kDrop;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kDrop;
    for (char c : std::string_view("=,{}-\"'")) table[static_cast<unsigned char>(c)] = kSlow;
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kSlow;
    return table;
}
constexpr std::array<unsigned char, 256> kOutside = MakeOutsideActions();

// Inside quotes only blanks, Unicode spaces and the quote characters matter.
enum : unsigned char { kInPlain = 0, kInBlank, kInSlow };
constexpr std::array<unsigned char, 256> MakeInsideClasses() {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>(' ')] = kInBlank;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kInBlank;
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kInSlow;
    table[static_cast<unsigned char>('"')] = kInSlow;
    table[static_cast<unsigned char>('\'')] = kInSlow;
    return table;
}
constexpr std::array<unsigned char, 256> kInside = MakeInsideClasses();

// What is known of the part being read (LuaTableTextSyntax.h): not yet looked
// at (the copying loop does not keep track), bare, or quoted.
enum Part : unsigned char { kUnknown = 0, kBare = 1, kQuoted = 2 };

// Removes the Unicode spaces that the first pass formed by dropping bytes from
// between the bytes of a broken sequence, until none is left; the positions of
// the first "{" and the last "}" move with the text.
void RemoveJoinedSpaces(std::string& text, size_t& firstOpen, size_t& lastClose) {
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    const size_t n = text.size();
    size_t out = 0;
    size_t newOpen = npos, newClose = npos;
    for (size_t i = 0; i < n; ++i) {
        if (i == firstOpen) newOpen = out;
        if (i == lastClose) newClose = out;
        bytes[out++] = bytes[i];
        // A sequence ends with the byte just copied when it is one of at most
        // three bytes at the end of the output.
        for (size_t len = 2; len <= 3 && len <= out; ++len) {
            const size_t at = out - len;
            if (IsLeadOfUnicodeSpace(bytes[at]) && WhitespaceLength(bytes + at, len) == len) {
                out = at;
                break;
            }
        }
    }
    text.resize(out);
    firstOpen = newOpen;
    lastClose = newClose;
}

}  // namespace

LuaTableText::CleanText LuaTableText::Clean(std::string_view input) {
    std::string_view text = input;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    const size_t n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    CleanText result;
    std::string& out = result.text;

    // A block comment ends at the first "]]" after its "[["; once a search has
    // found none after some point, later ones from beyond it are not repeated
    // (this keeps many unclosed "--[[" linear).
    size_t noCloseFrom = npos;
    bool maybeJoined = false;
    out.resize(n);
    char* const base = out.data();
    char* dst = base;
    Part part = kUnknown;
    char* partStart = base;       // where the part being read begins in the output
    unsigned char partQuote = 0;  // the quote character of a quoted part
    size_t i = 0;
    while (i < n) {
        // Outside quotes: plain text is copied and blanks dropped without a branch each.
        unsigned char c = 0;
        while (i < n) {
            c = bytes[i];
            const unsigned char a = kOutside[c];
            if (a == kSlow) break;
            *dst = static_cast<char>(c);
            dst += a;
            ++i;
        }
        if (i >= n) break;
        switch (c) {
            case '=':
            case ',':
            case '{':
            case '}':
                if (c == '{' && result.firstOpen == npos) result.firstOpen = static_cast<size_t>(dst - base);
                if (c == '}') result.lastClose = static_cast<size_t>(dst - base);
                *dst++ = static_cast<char>(c);
                part = kUnknown;
                partStart = dst;
                ++i;
                continue;
            case '-':
                if (i + 1 < n && bytes[i + 1] == '-') {
                    const void* nl = std::memchr(bytes + i + 2, '\n', n - i - 2);
                    const size_t lineEnd = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - bytes) : n;
                    // A comment whose line holds "[[" runs to the first "]]" after it
                    // (with at least one character between them); any other runs to
                    // the end of its line.
                    const size_t open = text.substr(0, lineEnd).find("[[", i + 2);
                    size_t close = npos;
                    if (open != npos && open + 3 < noCloseFrom) {
                        close = text.find("]]", open + 3);
                        if (close == npos) noCloseFrom = open + 3;
                    }
                    i = close != npos ? close + 2 : (lineEnd < n ? lineEnd + 1 : n);
                    continue;
                }
                *dst++ = '-';
                ++i;
                continue;
            case '"':
            case '\'':
                if (part == kUnknown) {
                    // A part is quoted when its first character after any "[" is a quote.
                    part = std::all_of(partStart, dst, [](char b) { return b == '['; }) ? kQuoted : kBare;
                    if (part == kQuoted) partQuote = c;
                }
                *dst++ = static_cast<char>(c);
                ++i;
                if (part != kQuoted || c != partQuote) continue;  // a plain character here
                break;                                            // inside quotes now
            default:  // the lead byte of a possible Unicode space
                if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
                    i += ws;
                    continue;
                }
                if (!IsCompleteSequence(bytes + i, n - i)) maybeJoined = true;
                *dst++ = static_cast<char>(c);
                ++i;
                continue;
        }
        // Inside quotes: copy up to the closing quote, dropping blanks.
        while (i < n) {
            c = bytes[i];
            const unsigned char kind = kInside[c];
            if (kind != kInSlow) {
                *dst = static_cast<char>(c);
                dst += kind == kInPlain;
                ++i;
                continue;
            }
            if (c == partQuote) {
                *dst++ = static_cast<char>(c);
                ++i;
                break;  // the part goes on outside quotes
            }
            if (IsQuote(static_cast<char>(c))) {
                *dst++ = static_cast<char>(c);
                ++i;
                continue;
            }
            if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
                i += ws;
                continue;
            }
            if (!IsCompleteSequence(bytes + i, n - i)) maybeJoined = true;
            *dst++ = static_cast<char>(c);
            ++i;
        }
    }
    out.resize(static_cast<size_t>(dst - base));
    if (maybeJoined) RemoveJoinedSpaces(out, result.firstOpen, result.lastClose);
    return result;
}

std::string LuaTableText::RemoveCommentsAndBlanks(std::string_view text) { return Clean(text).text; }

}  // namespace Common::Utils
