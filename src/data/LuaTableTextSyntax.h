#pragma once
// The rules of Lua-table text that the reader and the writer share, on text that
// is already free of comments and whitespace.
//
// A table body is a run of entries. Every entry is made of parts: the text
// between two structural characters ("=", ",", "{", "}"). A part is either
//   - quoted: after any leading "[", it opens with a quote character q (" or ').
//     From there on only q counts: between an odd and the next even q the text
//     is inside quotes, and structural characters, "--" and the other quote
//     character are plain text there. The part ends at the first structural
//     character at an even count, so "say "hi"" and "{"a":1,"b":2}" are one part
//     each, as stored files written with inner quotes expect; or
//   - bare: no quote character at all (a quote there is an error).
// The same rule decides, in the raw text, where a "--" starts a comment: only
// outside quotes (LuaTableTextComments.cpp).
#include <cstddef>
#include <cstring>
#include <string_view>

namespace Common::Utils::detail {

inline bool IsQuote(char c) { return c == '"' || c == '\''; }
inline bool IsStructural(char c) { return c == '=' || c == ',' || c == '{' || c == '}'; }

// Bytes that end a run of bare text: the structural characters and the quotes.
struct BareStops {
    bool stop[256] = {};
    constexpr BareStops() {
        for (char c : std::string_view("=,{}\"'")) stop[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr BareStops kBareStops{};

struct PartEnd {
    size_t at;          // the structural character that ends the part, or the end of the text
    const char* error;  // why the part cannot be read, or none
};

// Finds the end of the part that starts at `begin`.
inline PartEnd ScanPart(std::string_view text, size_t begin, size_t end) {
    const char* data = text.data();
    size_t p = begin;
    while (p < end && data[p] == '[') ++p;
    if (p < end && IsQuote(data[p])) {
        const char q = data[p++];
        for (;;) {
            const void* close = std::memchr(data + p, q, end - p);
            if (!close) return {end, "a quoted text without its closing quote"};
            p = static_cast<size_t>(static_cast<const char*>(close) - data) + 1;
            // Outside quotes again: up to the next structural character, or the
            // next quote, which opens another quoted stretch of the same part.
            while (p < end) {
                const char c = data[p];
                if (c == q) break;
                if (IsStructural(c)) return {p, nullptr};
                if (c == '-' && p + 1 < end && data[p + 1] == '-') return {p, "\"--\" outside the quotes"};
                ++p;
            }
            if (p == end) return {end, nullptr};
            ++p;
        }
    }
    while (p < end && !kBareStops.stop[static_cast<unsigned char>(data[p])]) ++p;
    if (p < end && IsQuote(data[p])) return {p, "a quote character inside unquoted text"};
    return {p, nullptr};
}

// The key a part gives: without its leading "[" and double quotes and its
// trailing "]" and double quotes (name, ["name"] and [1] give name, name and 1;
// single quotes stay). A quoted key may be followed by "]" only.
inline bool KeyOfPart(std::string_view part, std::string_view& key, const char*& error) {
    size_t b = 0;
    while (b < part.size() && part[b] == '[') ++b;
    if (b < part.size() && IsQuote(part[b])) {
        size_t e = part.size();
        while (e > b && part[e - 1] == ']') --e;
        if (e <= b + 1 || part[e - 1] != part[b]) {
            error = "text after the closing quote of a key";
            return false;
        }
    }
    b = 0;
    while (b < part.size() && (part[b] == '[' || part[b] == '"')) ++b;
    size_t e = part.size();
    while (e > b && (part[e - 1] == ']' || part[e - 1] == '"')) --e;
    key = part.substr(b, e - b);
    return true;
}

// The value a part gives: a quoted part must be the quoted text alone, and its
// value is what lies between its first and its last quote; a bare part is its
// own value.
inline bool ValueOfPart(std::string_view part, std::string_view& value, const char*& error) {
    if (part.empty()) {
        value = part;
        return true;
    }
    const char first = part.front();
    if (IsQuote(first)) {
        if (part.size() < 2 || part.back() != first) {
            error = "text after the closing quote of a value";
            return false;
        }
        value = part.substr(1, part.size() - 2);
        return true;
    }
    if (first == '[') {
        size_t b = part.find_first_not_of('[');
        if (b != std::string_view::npos && IsQuote(part[b])) {
            error = "a quoted value inside \"[\" \"]\"";
            return false;
        }
    }
    value = part;
    return true;
}

// Whether `written` (a key or value as the writer would print it) reads back as
// exactly `text`: one part, free of errors, giving that key or value.
inline bool ReadsBackAs(std::string_view written, std::string_view text, bool asKey) {
    PartEnd end = ScanPart(written, 0, written.size());
    if (end.error || end.at != written.size()) return false;
    std::string_view read;
    const char* error = nullptr;
    return (asKey ? KeyOfPart(written, read, error) : ValueOfPart(written, read, error)) && read == text;
}
inline bool ReadsBackAsValue(std::string_view written, std::string_view text) { return ReadsBackAs(written, text, false); }
inline bool ReadsBackAsKey(std::string_view written, std::string_view text) { return ReadsBackAs(written, text, true); }

}  // namespace Common::Utils::detail
