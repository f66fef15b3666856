// rapidjson decode: JSON text into Lua values, numbers kept exact, nesting bounded.
#include "scripting/RapidJsonParts.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Framework::Lua::RapidJsonParts {

namespace {

// The parser refuses a high surrogate escape (\uD800..\uDBFF) that no low one
// follows, but takes a low one (\uDC00..\uDFFF) on its own as a character and
// gives bytes that are not UTF-8. A low surrogate is valid only as the escape
// right after a high one. Escapes occur only inside strings and are read left
// to right, so walking the backslashes finds them all. Returns the offset of
// the first lone low surrogate, or -1.
long LoneLowSurrogateAt(const char* text, size_t len) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    size_t i = 0;
    size_t highEnd = SIZE_MAX;  // where the escape after a high surrogate must start
    while (i < len) {
        const void* hit = std::memchr(text + i, '\\', len - i);
        if (!hit) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
        if (at + 1 >= len) break;
        if (text[at + 1] != 'u' || at + 6 > len) {
            i = at + 2;
            continue;
        }
        unsigned code = 0;
        bool ok = true;
        for (size_t k = 2; k < 6; ++k) {
            const int digit = hex(text[at + k]);
            if (digit < 0) ok = false;
            code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
        }
        if (ok && code >= 0xD800 && code <= 0xDBFF) {
            highEnd = at + 6;
        } else if (ok && code >= 0xDC00 && code <= 0xDFFF && at != highEnd) {
            return static_cast<long>(at);
        }
        i = at + 6;
    }
    return -1;
}

// Builds the DOM with numbers converted from their text here, not by the reader.
// RapidJSON 1.1's full-precision path normalises a zero significand with clz(0):
// "0e308" came out as a large number of the other sign. Integers keep the reader's
// rule (int64, then uint64, beyond that a double); doubles come from strtod, which
// rounds correctly; a magnitude past the double range is refused as the reader does.
class ExactNumbers {
public:
    explicit ExactNumbers(rapidjson::Document& doc) : doc_(doc) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool StartObject() { return doc_.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType n) { return doc_.EndObject(n); }
    bool StartArray() { return doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return doc_.EndArray(n); }

    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const char* end = s + n;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            int64_t i = 0;
            if (auto r = std::from_chars(s, end, i); r.ec == std::errc() && r.ptr == end) return doc_.Int64(i);
            uint64_t u = 0;
            if (auto r = std::from_chars(s, end, u); r.ec == std::errc() && r.ptr == end) return doc_.Uint64(u);
        }
        const std::string text(s, n);  // strtod needs the terminating NUL
        errno = 0;
        const double d = std::strtod(text.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(d)) {
            tooBig_ = true;
            return false;
        }
        return doc_.Double(d);
    }

    bool tooBig() const { return tooBig_; }

private:
    rapidjson::Document& doc_;
    bool tooBig_ = false;
};

// Parses into a DOM first, then builds the tables with their final sizes
// (no rehashing while they grow).
class TableBuilder {
public:
    explicit TableBuilder(lua_State* L) : L_(L) {}

    bool Push(const rapidjson::Value& v, int depth) {
        switch (v.GetType()) {
            case rapidjson::kNullType: lua_pushvalue(L_, lua_upvalueindex(kNull)); return true;
            case rapidjson::kFalseType: lua_pushboolean(L_, 0); return true;
            case rapidjson::kTrueType: lua_pushboolean(L_, 1); return true;
            case rapidjson::kNumberType:
                if (v.IsInt64())
                    lua_pushinteger(L_, static_cast<lua_Integer>(v.GetInt64()));
                else if (v.IsUint64())  // beyond the signed range: a float keeps the magnitude
                    lua_pushnumber(L_, static_cast<lua_Number>(v.GetUint64()));
                else
                    lua_pushnumber(L_, v.GetDouble());
                return true;
            case rapidjson::kStringType: lua_pushlstring(L_, v.GetString(), v.GetStringLength()); return true;
            case rapidjson::kArrayType: {
                if (depth >= kMaxDepth || !lua_checkstack(L_, 4)) return Fail("nesting too deep");
                rapidjson::SizeType n = v.Size();
                lua_createtable(L_, static_cast<int>(n), 0);
                lua_Integer i = 0;
                for (const rapidjson::Value& e : v.GetArray()) {
                    if (!Push(e, depth + 1)) return false;
                    lua_rawseti(L_, -2, ++i);
                }
                if (n == 0) Mark(kArrayMeta);
                return true;
            }
            case rapidjson::kObjectType: {
                if (depth >= kMaxDepth || !lua_checkstack(L_, 4)) return Fail("nesting too deep");
                rapidjson::SizeType n = v.MemberCount();
                lua_createtable(L_, 0, static_cast<int>(n));
                for (const auto& m : v.GetObject()) {
                    lua_pushlstring(L_, m.name.GetString(), m.name.GetStringLength());
                    if (!Push(m.value, depth + 1)) return false;
                    lua_rawset(L_, -3);
                }
                if (n == 0) Mark(kObjectMeta);
                return true;
            }
        }
        return Fail("unknown value");
    }

    const char* error() const { return error_; }

private:
    // Marked, so that an empty {} or [] encodes back as the same kind.
    void Mark(int marker) {
        lua_pushvalue(L_, lua_upvalueindex(marker));
        lua_setmetatable(L_, -2);
    }
    bool Fail(const char* why) {
        error_ = why;
        return false;
    }

    lua_State* L_;
    const char* error_ = nullptr;
};


}  // namespace

int DecodeImpl(lua_State* L) noexcept {
    try {
        if (lua_type(L, 1) != LUA_TSTRING) {
            lua_pushnil(L);
            lua_pushfstring(L, "rapidjson.decode: expected a string, got %s", luaL_typename(L, 1));
            return 2;
        }
        size_t len = 0;
        const char* text = lua_tolstring(L, 1, &len);
        // A raw NUL is never valid JSON (inside strings it must be escaped); the
        // in-place parser would take it for the end of the text.
        if (const void* nul = std::memchr(text, 0, len)) {
            lua_pushnil(L);
            lua_pushfstring(L, "rapidjson.decode: invalid character (NUL) at offset %d",
                            static_cast<int>(static_cast<const char*>(nul) - text));
            return 2;
        }
        if (long at = LoneLowSurrogateAt(text, len); at >= 0) {
            lua_pushnil(L);
            lua_pushfstring(L, "rapidjson.decode: %s at offset %d",
                            rapidjson::GetParseError_En(rapidjson::kParseErrorStringUnicodeSurrogateInvalid),
                            static_cast<int>(at));
            return 2;
        }
        int base = lua_gettop(L);
        // The in-place reader has no end but a NUL, and its UTF-8 check takes every
        // continuation byte a lead byte announces before it judges them: a text ending
        // in a lead byte would be read past its end. Three more NULs keep those reads
        // inside the buffer (raw NULs were refused above, so the first one ends the text).
        std::string buffer;
        buffer.reserve(len + 4);
        buffer.assign(text, len);
        buffer.append(3, '\0');
        rapidjson::Document doc;
        constexpr unsigned kFlags =
            rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
        rapidjson::ParseResult parsed;
        auto generate = [&](rapidjson::Document& target) {
            rapidjson::InsituStringStream stream(buffer.data());
            rapidjson::Reader reader;
            ExactNumbers numbers(target);
            parsed = reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, numbers);
            if (numbers.tooBig()) parsed.Set(rapidjson::kParseErrorNumberTooBig, parsed.Offset());
            return !parsed.IsError();
        };
        doc.Populate(generate);
        if (parsed.IsError()) {
            lua_pushnil(L);
            lua_pushfstring(L, "rapidjson.decode: %s at offset %d", rapidjson::GetParseError_En(parsed.Code()),
                            static_cast<int>(parsed.Offset()));
            return 2;
        }
        TableBuilder builder(L);
        if (!builder.Push(doc, 0)) {
            lua_settop(L, base);
            lua_pushnil(L);
            lua_pushfstring(L, "rapidjson.decode: %s", builder.error());
            return 2;
        }
        return 1;
    } catch (...) {
        lua_pushnil(L);
        lua_pushliteral(L, "rapidjson.decode: out of memory");
        return 2;
    }
}

}  // namespace Framework::Lua::RapidJsonParts
