#include "scripting/RapidJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Framework::Lua {

namespace {

// Upvalues of encode, decode, object and array.
constexpr int kNull = 1;
constexpr int kArrayMeta = 2;
constexpr int kObjectMeta = 3;

constexpr int kMaxDepth = 1000;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text, size_t len) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < len) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (len - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// ---- decode ------------------------------------------------------------------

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

// ---- encode ------------------------------------------------------------------

struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
    bool emptyAsArray = false;
};

enum class TableKind { Array, Object };

template <typename Writer>
class Encoder {
public:
    Encoder(lua_State* L, Writer& writer, const EncodeOptions& options) : L_(L), w_(writer), options_(options) {}

    bool Value(int idx) {
        switch (lua_type(L_, idx)) {
            case LUA_TNIL: return w_.Null();
            case LUA_TBOOLEAN: return w_.Bool(lua_toboolean(L_, idx) != 0);
            case LUA_TNUMBER: {
                if (lua_isinteger(L_, idx)) return w_.Int64(static_cast<int64_t>(lua_tointeger(L_, idx)));
                double d = lua_tonumber(L_, idx);
                if (!std::isfinite(d)) return Fail("cannot encode NaN or infinity");
                return w_.Double(d);
            }
            case LUA_TSTRING: {
                size_t len = 0;
                const char* s = lua_tolstring(L_, idx, &len);
                if (!IsValidUtf8(s, len)) return Fail("string is not valid UTF-8");
                return w_.String(s, static_cast<rapidjson::SizeType>(len));
            }
            case LUA_TTABLE: return Table(lua_absindex(L_, idx));
            case LUA_TLIGHTUSERDATA:
                if (lua_touserdata(L_, idx) == lua_touserdata(L_, lua_upvalueindex(kNull))) return w_.Null();
                return Fail("cannot encode a userdata value");
            default: return Fail(std::string("cannot encode a ") + luaL_typename(L_, idx) + " value");
        }
    }

    const std::string& error() const { return error_; }

private:
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    // The kind a marker metatable asks for, if any.
    bool MarkedKind(int idx, TableKind* kind) {
        if (!lua_getmetatable(L_, idx)) return false;
        lua_pushliteral(L_, "__jsontype");
        lua_rawget(L_, -2);
        bool marked = false;
        if (lua_type(L_, -1) == LUA_TSTRING) {
            const char* s = lua_tostring(L_, -1);
            if (std::string_view(s) == "array") {
                *kind = TableKind::Array;
                marked = true;
            } else if (std::string_view(s) == "object") {
                *kind = TableKind::Object;
                marked = true;
            }
        }
        lua_pop(L_, 2);
        return marked;
    }

    // An array when the keys are exactly 1..n (n > 0).
    TableKind Detect(int idx, size_t* length) {
        size_t n = lua_rawlen(L_, idx);
        size_t count = 0;
        bool sequence = true;
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            lua_pop(L_, 1);
            ++count;
            if (sequence) {
                if (!lua_isinteger(L_, -1)) {
                    sequence = false;
                } else {
                    lua_Integer k = lua_tointeger(L_, -1);
                    if (k < 1 || static_cast<size_t>(k) > n) sequence = false;
                }
            }
        }
        *length = n;
        if (count == 0) return options_.emptyAsArray ? TableKind::Array : TableKind::Object;
        return sequence && count == n ? TableKind::Array : TableKind::Object;
    }

    bool Table(int idx) {
        const void* self = lua_topointer(L_, idx);
        if (std::find(path_.begin(), path_.end(), self) != path_.end())
            return Fail("cycle detected: a table contains itself");
        if (path_.size() >= kMaxDepth) return Fail("nesting too deep");
        if (!lua_checkstack(L_, 6)) return Fail("nesting too deep");
        TableKind kind = TableKind::Object;
        size_t n = 0;
        if (MarkedKind(idx, &kind))
            n = kind == TableKind::Array ? lua_rawlen(L_, idx) : 0;
        else
            kind = Detect(idx, &n);
        path_.push_back(self);
        bool ok = kind == TableKind::Array ? Array(idx, n) : Object(idx);
        path_.pop_back();
        return ok;
    }

    bool Array(int idx, size_t n) {
        if (!w_.StartArray()) return Fail("cannot write an array");
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L_, idx, static_cast<lua_Integer>(i));
            bool ok = Value(-1);
            lua_pop(L_, 1);
            if (!ok) return false;
        }
        return w_.EndArray() || Fail("cannot write an array");
    }

    // Writes the key at the top of the stack (a string or a number).
    bool KeyAt(int idx) {
        int type = lua_type(L_, idx);
        if (type == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L_, idx, &len);
            if (!IsValidUtf8(s, len)) return Fail("key is not valid UTF-8");
            return w_.Key(s, static_cast<rapidjson::SizeType>(len));
        }
        if (type == LUA_TNUMBER) {
            std::string text;
            if (lua_isinteger(L_, idx)) {
                text = std::to_string(lua_tointeger(L_, idx));
            } else {
                lua_pushvalue(L_, idx);  // tostring on a copy: the key itself must stay a number
                text = lua_tostring(L_, -1);
                lua_pop(L_, 1);
            }
            return w_.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
        return Fail(std::string("cannot encode a table key of type ") + luaL_typename(L_, idx));
    }

    bool Object(int idx) {
        if (!w_.StartObject()) return Fail("cannot write an object");
        if (options_.sortKeys) return SortedMembers(idx) && (w_.EndObject() || Fail("cannot write an object"));
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            if (!KeyAt(-2) || !Value(-1)) {
                lua_pop(L_, 2);
                return false;
            }
            lua_pop(L_, 1);
        }
        return w_.EndObject() || Fail("cannot write an object");
    }

    bool SortedMembers(int idx) {
        struct Entry {
            std::string text;
            int keyType;
            lua_Integer integer;
            lua_Number number;
        };
        std::vector<Entry> keys;
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            lua_pop(L_, 1);
            Entry e{{}, lua_type(L_, -1), 0, 0};
            if (e.keyType == LUA_TSTRING) {
                size_t len = 0;
                const char* s = lua_tolstring(L_, -1, &len);
                e.text.assign(s, len);
            } else if (e.keyType == LUA_TNUMBER && lua_isinteger(L_, -1)) {
                e.integer = lua_tointeger(L_, -1);
                e.text = std::to_string(e.integer);
                e.keyType = LUA_TNUMBER;
            } else if (e.keyType == LUA_TNUMBER) {
                e.number = lua_tonumber(L_, -1);
                e.integer = 0;
                e.keyType = -LUA_TNUMBER;  // a float key
                lua_pushvalue(L_, -1);
                e.text = lua_tostring(L_, -1);
                lua_pop(L_, 1);
            } else {
                lua_pop(L_, 1);
                return Fail(std::string("cannot encode a table key of type ") + lua_typename(L_, e.keyType));
            }
            keys.push_back(std::move(e));
        }
        std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return a.text < b.text; });
        for (const Entry& e : keys) {
            if (!IsValidUtf8(e.text.data(), e.text.size())) return Fail("key is not valid UTF-8");
            if (!w_.Key(e.text.data(), static_cast<rapidjson::SizeType>(e.text.size()))) return false;
            if (e.keyType == LUA_TSTRING)
                lua_pushlstring(L_, e.text.data(), e.text.size());
            else if (e.keyType == LUA_TNUMBER)
                lua_pushinteger(L_, e.integer);
            else
                lua_pushnumber(L_, e.number);
            lua_rawget(L_, idx);
            bool ok = Value(-1);
            lua_pop(L_, 1);
            if (!ok) return false;
        }
        return true;
    }

    lua_State* L_;
    Writer& w_;
    EncodeOptions options_;
    std::vector<const void*> path_;
    std::string error_;
};

bool OptionFlag(lua_State* L, int idx, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, idx);
    bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

template <typename Writer>
int EncodeWith(lua_State* L, const EncodeOptions& options) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    Encoder<Writer> encoder(L, writer, options);
    if (!encoder.Value(1)) {
        std::string msg = "rapidjson.encode: " + encoder.error();
        lua_pushnil(L);
        lua_pushlstring(L, msg.data(), msg.size());
        return 2;
    }
    lua_pushlstring(L, buffer.GetString(), buffer.GetSize());
    return 1;
}

int EncodeImpl(lua_State* L) noexcept {
    try {
        EncodeOptions options;
        if (lua_type(L, 2) == LUA_TTABLE) {
            options.pretty = OptionFlag(L, 2, "pretty");
            options.sortKeys = OptionFlag(L, 2, "sort_keys");
            options.emptyAsArray = OptionFlag(L, 2, "empty_table_as_array");
        }
        lua_settop(L, 1);
        // Strings are checked by IsValidUtf8 before they reach the writer.
        using Plain = rapidjson::Writer<rapidjson::StringBuffer>;
        using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
        return options.pretty ? EncodeWith<Pretty>(L, options) : EncodeWith<Plain>(L, options);
    } catch (...) {
        lua_pushnil(L);
        lua_pushliteral(L, "rapidjson.encode: out of memory");
        return 2;
    }
}

// The lua_CFunctions: no C++ objects live in them.
int Encode(lua_State* L) { return EncodeImpl(L); }
int Decode(lua_State* L) { return DecodeImpl(L); }

// object([t]) / array([t]): mark t (or a new table). Upvalue 3 / 2: the marker.
int Mark(lua_State* L, int marker) {
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_settop(L, 0);
        lua_newtable(L);
    } else {
        lua_settop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(marker));
    lua_setmetatable(L, 1);
    return 1;
}
int MarkObject(lua_State* L) { return Mark(L, kObjectMeta); }
int MarkArray(lua_State* L) { return Mark(L, kArrayMeta); }

constexpr char kNullTag = 0;

}  // namespace

int luaopen_rapidjson(lua_State* L) {
    lua_createtable(L, 0, 8);
    // Upvalues shared by the functions: null, array marker, object marker.
    const struct {
        const char* kind;
        const char* key;
    } markers[] = {{"array", "storey.rapidjson.array"}, {"object", "storey.rapidjson.object"}};
    for (const auto& m : markers) {
        if (lua_getfield(L, LUA_REGISTRYINDEX, m.key) == LUA_TTABLE) {
            lua_pop(L, 1);
            continue;
        }
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushstring(L, m.kind);
        lua_setfield(L, -2, "__jsontype");
        lua_setfield(L, LUA_REGISTRYINDEX, m.key);
    }
    const struct {
        const char* name;
        lua_CFunction fn;
    } functions[] = {{"encode", &Encode}, {"decode", &Decode}, {"object", &MarkObject}, {"array", &MarkArray}};
    for (const auto& f : functions) {
        lua_pushlightuserdata(L, const_cast<char*>(&kNullTag));
        lua_getfield(L, LUA_REGISTRYINDEX, "storey.rapidjson.array");
        lua_getfield(L, LUA_REGISTRYINDEX, "storey.rapidjson.object");
        lua_pushcclosure(L, f.fn, 3);
        lua_setfield(L, -2, f.name);
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kNullTag));
    lua_setfield(L, -2, "null");
    lua_pushliteral(L, "rapidjson");
    lua_setfield(L, -2, "_NAME");
    lua_pushliteral(L, RAPIDJSON_VERSION_STRING);
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

}  // namespace Framework::Lua
