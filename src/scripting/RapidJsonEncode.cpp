// rapidjson encode: Lua values into JSON text, strings checked as UTF-8, tables that
// contain themselves refused.
#include "scripting/RapidJsonParts.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Framework::Lua::RapidJsonParts {

namespace {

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
        // C0 and C1 could begin only overlong forms, and F5 upwards only values past U+10FFFF, so
        // neither counts as a lead byte; a stray continuation byte is refused here too.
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
        // The sequence needs extra + 1 bytes, so a text cut off inside a character is refused
        // before s[i + k] can read past the end.
        if (len - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Some bad values still have well-formed bytes: E0 80 80 gives 0, below 0x800, and ED A0
        // 80 gives 0xD800, a surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
    bool emptyAsArray = false;
};

enum class TableKind { Array, Object };

// Walks a Lua value recursively and feeds it to the writer: Value dispatches on the type, Table
// picks the kind and guards the nesting, and Array or Object call Value again for the contents. A
// method that fails returns false with the stack back at the height it found, and its caller stops
// at once.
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
            // Made absolute because Table pushes more values, after which -1 would name another
            // slot.
            case LUA_TTABLE: return Table(lua_absindex(L_, idx));
            case LUA_TLIGHTUSERDATA:
                // Null is recognised by address: upvalue 1 holds the module's null pointer, and
                // other light userdata is refused.
                if (lua_touserdata(L_, idx) == lua_touserdata(L_, lua_upvalueindex(kNull))) return w_.Null();
                return Fail("cannot encode a userdata value");
            default: return Fail(std::string("cannot encode a ") + luaL_typename(L_, idx) + " value");
        }
    }

    const std::string& error() const { return error_; }

private:
    // Keeps the first message, so the innermost cause survives while the outer levels return.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    // The kind a marker metatable asks for, if any.
    bool MarkedKind(int idx, TableKind* kind) {
        if (!lua_getmetatable(L_, idx)) return false;
        lua_pushliteral(L_, "__jsontype");
        // A raw read keeps a metamethod of the metatable itself from running in the middle of the
        // walk.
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
        // The length from lua_rawlen is only a candidate: n distinct integer keys, none outside
        // 1..n, must be exactly 1..n. For keys 1, 2 and 4 it may come out as 4, where the count of
        // 3 differs, or as 2, where key 4 is out of range; both give an object.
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
        // path_ holds just the tables now being written, so a table reached twice side by side is
        // written twice, and only one met inside itself is a cycle.
        const void* self = lua_topointer(L_, idx);
        if (std::find(path_.begin(), path_.end(), self) != path_.end())
            return Fail("cycle detected: a table contains itself");
        // With 1000 tables open, one more is refused, which bounds the recursion on the C++ stack.
        if (path_.size() >= kMaxDepth) return Fail("nesting too deep");
        // Lua promises a C function only 20 free slots, so each level reserves its own for keys,
        // values and copies.
        if (!lua_checkstack(L_, 6)) return Fail("nesting too deep");
        TableKind kind = TableKind::Object;
        size_t n = 0;
        // A marker overrides both detection and emptyAsArray. A marked array writes just slots
        // 1..n, so array({x = 1}) gives [], and a marked object writes integer keys as strings.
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
            // A hole in a marked array reaches Value as nil and is written as null, so later
            // elements keep their positions.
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
            // On failure the key and the value are both still on the stack and both are dropped;
            // on success the key stays, because lua_next needs it to find the next entry.
            if (!KeyAt(-2) || !Value(-1)) {
                lua_pop(L_, 2);
                return false;
            }
            lua_pop(L_, 1);
        }
        return w_.EndObject() || Fail("cannot write an object");
    }

    // lua_next gives no fixed order, so the keys are collected first, sorted by their text and
    // then looked up one by one. The comparison is bytewise, which puts "10" before "2".
    bool SortedMembers(int idx) {
        // The text is what gets sorted and written; the type and number are kept because t[1] and
        // t["1"] are different entries with the same text.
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
                // The negated type tells a float key from an integer one when the key is pushed
                // again, so 1.5 is looked up as a number, not as "1.5".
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

// Needs an absolute idx, because the name is pushed before the read. A missing option reads as nil
// and so as off, while 0 counts as on, as in Lua.
bool OptionFlag(lua_State* L, int idx, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, idx);
    bool on = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return on;
}

// The text grows in a C++ buffer and reaches Lua only once the whole value has succeeded, so a
// failure part way hands out no partial result.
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


}  // namespace

int EncodeImpl(lua_State* L) noexcept {
    try {
        EncodeOptions options;
        if (lua_type(L, 2) == LUA_TTABLE) {
            options.pretty = OptionFlag(L, 2, "pretty");
            options.sortKeys = OptionFlag(L, 2, "sort_keys");
            options.emptyAsArray = OptionFlag(L, 2, "empty_table_as_array");
        }
        // Comes after the options are read, since it drops them. It also fills a missing value
        // with nil, so encode() gives null.
        lua_settop(L, 1);
        // Strings are checked by IsValidUtf8 before they reach the writer.
        using Plain = rapidjson::Writer<rapidjson::StringBuffer>;
        using Pretty = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
        return options.pretty ? EncodeWith<Pretty>(L, options) : EncodeWith<Plain>(L, options);
    } catch (...) {
        // A C++ exception must not escape into Lua, so it becomes the usual nil and message;
        // returning 2 takes just these two, whatever lies below them.
        lua_pushnil(L);
        lua_pushliteral(L, "rapidjson.encode: out of memory");
        return 2;
    }
}

}  // namespace Framework::Lua::RapidJsonParts
