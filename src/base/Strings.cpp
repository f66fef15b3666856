/*
 * String helpers that work on bytes and take views, so inputs need no terminator. The parsers
 * report bad input as nullopt and accept a text only when all of it was consumed. JSON escaping
 * scans eight bytes at a time, with AnyNeedsEscape deciding whether a block can be skipped, and
 * copies plain runs whole between escapes.
 */
#include "base/Strings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace base {

// substr clamps the length, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The result points into `text` and must not outlive its characters. Text that is all whitespace
// gives an empty view.
std::string_view TrimView(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(sep, start);
        // The rest after the last separator is always added, even when empty: "a,,b," gives "a",
        // "", "b", "".
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would match at `start` without moving it on, and the loop would never end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (true) {
        size_t pos = text.find(from, start);
        if (pos == std::string_view::npos) break;
        out.append(text.substr(start, pos - start));
        out.append(to);
        start = pos + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, so bytes of 0x80 and up must go
    // through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool OnlyAsciiAlnumOr(std::string_view text, std::string_view extra) {
    for (char c : text) {
        // Explicit ranges keep the answer independent of the locale, which isalnum would not.
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<int64_t> ParseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    size_t i = 0;
    // The sign is taken off here because from_chars accepts no '+', and no '-' for an unsigned
    // type. That also refuses a second sign, as in "+-5".
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    uint64_t value = 0;
    auto digits = text.substr(i);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    if (negative) {
        // The magnitude of INT64_MIN is one more than INT64_MAX, so 9223372036854775808 is allowed
        // only after '-'. Negating while still unsigned avoids signed overflow.
        if (value > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
        return static_cast<int64_t>(0 - value);
    }
    if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(value);
}

std::optional<double> ParseDouble(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // strtod needs a terminated string, which a view does not promise. It also sets the accepted
    // forms: leading whitespace, "inf" and hexadecimal pass, and an overflowing number comes back
    // as infinity.
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

namespace {
// True when one of the eight bytes in `v` needs escaping in a JSON string:
// below 0x20, '"', '\\' or 0x7f (exact for "any", bytes of 0x80 and up never count).
bool AnyNeedsEscape(uint64_t v) {
    // Subtracting 0x20 sets a byte's high bit when it was smaller: 0x0a becomes 0xea, while 0x41
    // becomes 0x21. Masking with ~v drops bytes that had the high bit already, such as UTF-8 ones.
    // A borrow can wrongly mark a higher byte, but only a real match starts one, so the answer for
    // the whole word holds.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // XOR with a repeated character turns each equal byte into zero, which this test then finds.
    auto hasZero = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    return (((v - kOnes * 0x20) & ~v & kHighs) | hasZero(v ^ (kOnes * '"')) | hasZero(v ^ (kOnes * '\\')) |
            hasZero(v ^ (kOnes * 0x7f))) != 0;
}

}  // namespace

// Runs of plain characters are found eight bytes at a time and copied at once.
void AppendJsonEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Start of the run not yet copied to `out`; everything before it has been written, plain or
    // escaped.
    size_t plain = 0;
    size_t i = 0;
    while (i < text.size()) {
        // Only full words are tested, so the read stays inside `text`. The last bytes, and those
        // of a word with a match, are stepped through singly below.
        if (i + 8 <= text.size()) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof(word));
            if (!AnyNeedsEscape(word)) {
                i += 8;
                continue;
            }
        }
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\' && u != 0x7f) {
            ++i;
            continue;
        }
        out.append(text.data() + plain, i - plain);
        // Moves past the escaped byte, so the next run starts after it.
        plain = ++i;
        switch (u) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xf];
        }
    }
    // Copies the run still open at the end; after a final escape it is empty.
    out.append(text.data() + plain, text.size() - plain);
}

std::string JsonQuoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    AppendJsonEscaped(out, text);
    out += '"';
    return out;
}

std::string ToHex(const unsigned char* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 0x0f];
    }
    return out;
}

}  // namespace base
