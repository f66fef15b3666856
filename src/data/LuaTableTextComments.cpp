// Comment and whitespace removal: the text is read once, byte by byte, and
// comments and every whitespace character are dropped. Whether a "--" starts a
// comment depends on the quoting rule of LuaTableTextSyntax.h: inside quotes it
// is plain text, so this pass follows the same parts as the body scanner.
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

// Byte classes outside quotes.
enum : unsigned char {
    kPlain = 0,    // belongs to the part
    kBlank,        // ASCII whitespace: dropped
    kDash,         // may start a comment
    kQuote,        // " or '
    kStructural,   // = ,
    kOpen,         // {
    kClose,        // }
    kBracket,      // [
    kLead,         // first byte of a possible Unicode space
};
constexpr std::array<unsigned char, 256> MakeOutsideClasses() {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>(' ')] = kBlank;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kBlank;
    table[static_cast<unsigned char>('-')] = kDash;
    table[static_cast<unsigned char>('"')] = kQuote;
    table[static_cast<unsigned char>('\'')] = kQuote;
    table[static_cast<unsigned char>('=')] = kStructural;
    table[static_cast<unsigned char>(',')] = kStructural;
    table[static_cast<unsigned char>('{')] = kOpen;
    table[static_cast<unsigned char>('}')] = kClose;
    table[static_cast<unsigned char>('[')] = kBracket;
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kLead;
    return table;
}
constexpr std::array<unsigned char, 256> kOutside = MakeOutsideClasses();

// Inside quotes only blanks, Unicode spaces and the closing quote matter.
enum : unsigned char { kInPlain = 0, kInBlank, kInLead, kInQuote };
constexpr std::array<unsigned char, 256> MakeInsideClasses() {
    std::array<unsigned char, 256> table{};
    table[static_cast<unsigned char>(' ')] = kInBlank;
    for (int c = '\t'; c <= '\r'; ++c) table[static_cast<size_t>(c)] = kInBlank;
    table[0xC2] = table[0xE1] = table[0xE2] = table[0xE3] = kInLead;
    table[static_cast<unsigned char>('"')] = kInQuote;
    table[static_cast<unsigned char>('\'')] = kInQuote;
    return table;
}
constexpr std::array<unsigned char, 256> kInside = MakeInsideClasses();

// Where the part being read stands (LuaTableTextSyntax.h).
enum class Part : unsigned char { Start, Bare, Quoted };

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

    // A block comment ends at the first "]]" after its "[["; when the text holds
    // no "]]" beyond a point, no search past it is needed (this keeps many
    // unclosed "--[[" linear).
    const size_t lastDoubleClose = text.rfind("]]");
    bool maybeJoined = false;

    out.resize(n);
    char* const base = out.data();
    char* dst = base;
    Part part = Part::Start;
    unsigned char partQuote = 0;  // the quote character of a quoted part
    bool inside = false;          // between an odd and the next even quote of the part
    size_t i = 0;
    while (i < n) {
        if (inside) {
            // Inside quotes: copy up to the closing quote, dropping blanks.
            while (i < n) {
                const unsigned char c = bytes[i];
                const unsigned char kind = kInside[c];
                if (kind == kInPlain) {
                    *dst++ = static_cast<char>(c);
                    ++i;
                    continue;
                }
                if (kind == kInBlank) {
                    ++i;
                    continue;
                }
                if (kind == kInLead) {
                    if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
                        i += ws;
                        continue;
                    }
                    if (!IsCompleteSequence(bytes + i, n - i)) maybeJoined = true;
                    *dst++ = static_cast<char>(c);
                    ++i;
                    continue;
                }
                *dst++ = static_cast<char>(c);
                ++i;
                if (c == partQuote) {
                    inside = false;  // the part goes on outside quotes
                    break;
                }
            }
            continue;
        }
        const unsigned char c = bytes[i];
        switch (kOutside[c]) {
            case kPlain:
                *dst++ = static_cast<char>(c);
                if (part == Part::Start) part = Part::Bare;
                ++i;
                break;
            case kBlank: ++i; break;
            case kDash:
                if (i + 1 < n && bytes[i + 1] == '-') {
                    const void* nl = std::memchr(bytes + i + 2, '\n', n - i - 2);
                    const size_t lineEnd = nl ? static_cast<size_t>(static_cast<const unsigned char*>(nl) - bytes) : n;
                    // A comment whose line holds "[[" runs to the first "]]" after it
                    // (with at least one character between them); any other runs to
                    // the end of its line.
                    const size_t open = text.substr(0, lineEnd).find("[[", i + 2);
                    if (open != npos && lastDoubleClose != npos && lastDoubleClose >= open + 3) {
                        i = text.find("]]", open + 3) + 2;
                        break;
                    }
                    i = lineEnd < n ? lineEnd + 1 : n;
                    break;
                }
                *dst++ = '-';
                if (part == Part::Start) part = Part::Bare;
                ++i;
                break;
            case kQuote:
                *dst++ = static_cast<char>(c);
                if (part == Part::Start) {
                    part = Part::Quoted;
                    partQuote = c;
                    inside = true;
                } else if (part == Part::Quoted && c == partQuote) {
                    inside = true;
                }
                ++i;
                break;
            case kStructural:
                *dst++ = static_cast<char>(c);
                part = Part::Start;
                ++i;
                break;
            case kOpen:
                if (result.firstOpen == npos) result.firstOpen = static_cast<size_t>(dst - base);
                *dst++ = '{';
                part = Part::Start;
                ++i;
                break;
            case kClose:
                result.lastClose = static_cast<size_t>(dst - base);
                *dst++ = '}';
                part = Part::Start;
                ++i;
                break;
            case kBracket:
                *dst++ = '[';
                ++i;
                break;
            case kLead:
                if (size_t ws = WhitespaceLength(bytes + i, n - i)) {
                    i += ws;
                    break;
                }
                if (!IsCompleteSequence(bytes + i, n - i)) maybeJoined = true;
                *dst++ = static_cast<char>(c);
                if (part == Part::Start) part = Part::Bare;
                ++i;
                break;
        }
    }
    out.resize(static_cast<size_t>(dst - base));
    if (maybeJoined) RemoveJoinedSpaces(out, result.firstOpen, result.lastClose);
    return result;
}

std::string LuaTableText::RemoveCommentsAndBlanks(std::string_view text) { return Clean(text).text; }

}  // namespace Common::Utils
