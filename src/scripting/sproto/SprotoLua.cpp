#include "scripting/sproto/SprotoLua.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "engine/core/EngineLocal.h"
#include "scripting/sproto/Compiler.h"
#include "scripting/sproto/Pack.h"
#include "scripting/sproto/Schema.h"
#include "scripting/sproto/Wire.h"

// Lua errors unwind with longjmp (LuaInclude.h). The encoder and decoder below
// hold no objects with destructors while they call into Lua (their buffers are
// Lua userdata or strings); code that needs std::string runs in helpers that
// finish before anything can raise.

namespace Framework::Lua {

namespace {

using Sproto::Field;
using Sproto::FieldKind;
using Sproto::Schema;
using Sproto::Type;

constexpr const char* kSchemaMeta = "storey.sproto.schema";
constexpr const char* kTypeMeta = "storey.sproto.type";
constexpr int kSaveSlots = 16;
constexpr size_t kInitialBuffer = 2048;

// ---- schema and type handles ---------------------------------------------------------

// A schema handle. Its user value U holds the field names (U[nameSlot], so
// encode and decode push keys without hashing C strings) and U.types, the
// type handles made so far (so a type is always the same Lua value).
struct SchemaBox {
    std::shared_ptr<const Schema> schema;  // empty once deleted or collected
};

// A type handle keeps its schema alive by itself; its user value is the schema's U.
struct TypeBox {
    std::shared_ptr<const Schema> schema;  // empty once collected
    const Type* type = nullptr;
};

// Finalizers only drop the reference: a handle reached again from another
// finalizer then reads as released instead of pointing at freed memory.
int SchemaGc(lua_State* L) {
    static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta))->schema.reset();
    return 0;
}
int TypeGc(lua_State* L) {
    static_cast<TypeBox*>(luaL_checkudata(L, 1, kTypeMeta))->schema.reset();
    return 0;
}
int SchemaToString(lua_State* L) {
    auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta));
    lua_pushfstring(L, box->schema ? "sproto schema: %p" : "sproto schema (deleted): %p", lua_topointer(L, 1));
    return 1;
}
int TypeToString(lua_State* L) {
    auto* box = static_cast<TypeBox*>(luaL_checkudata(L, 1, kTypeMeta));
    if (box->schema)
        lua_pushfstring(L, "sproto type: %s", box->type->name.c_str());
    else
        lua_pushliteral(L, "sproto type (released)");
    return 1;
}

void RegisterMetatables(lua_State* L) {
    if (luaL_newmetatable(L, kSchemaMeta)) {
        lua_pushcfunction(L, &SchemaGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &SchemaToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushliteral(L, "sproto schema");
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
    if (luaL_newmetatable(L, kTypeMeta)) {
        lua_pushcfunction(L, &TypeGc);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, &TypeToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushliteral(L, "sproto type");
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);
}

// Pushes a new, empty schema handle.
SchemaBox* PushSchemaBox(lua_State* L) {
    void* mem = lua_newuserdata(L, sizeof(SchemaBox));
    auto* box = new (mem) SchemaBox();
    luaL_setmetatable(L, kSchemaMeta);
    return box;
}

// Gives the schema handle at idx its user value (names and type cache).
void SetUpSchemaValue(lua_State* L, int idx, const Schema& schema) {
    idx = lua_absindex(L, idx);
    lua_createtable(L, schema.fieldCount(), 1);
    for (const Type& t : schema.types())
        for (const Field& f : t.fields) {
            lua_pushlstring(L, f.name.data(), f.name.size());
            lua_rawseti(L, -2, f.nameSlot);
        }
    lua_createtable(L, static_cast<int>(schema.types().size()), 0);
    lua_setfield(L, -2, "types");
    lua_setuservalue(L, idx);
}

// "bad argument #n to 'f' (<what> expected, got <type>)".
int ArgTypeError(lua_State* L, int idx, const char* what) {
    return luaL_argerror(L, idx, lua_pushfstring(L, "%s expected, got %s", what, luaL_typename(L, idx)));
}

const SchemaBox* CheckSchema(lua_State* L, int idx) {
    auto* box = static_cast<SchemaBox*>(luaL_checkudata(L, idx, kSchemaMeta));
    if (!box->schema) luaL_argerror(L, idx, "the sproto schema has been deleted");
    return box;
}

// The type at idx, or null for the NULL light userdata ("response nil").
const TypeBox* CheckTypeOrNull(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TLIGHTUSERDATA && lua_touserdata(L, idx) == nullptr) return nullptr;
    auto* box = static_cast<TypeBox*>(luaL_testudata(L, idx, kTypeMeta));
    if (!box) ArgTypeError(L, idx, "sproto type");
    if (!box->schema) luaL_argerror(L, idx, "the sproto type has been released");
    return box;
}

// Pushes the handle of type `index` of the schema whose user value (U) is at uvIdx.
void PushType(lua_State* L, int uvIdx, const std::shared_ptr<const Schema>& schema, int index) {
    uvIdx = lua_absindex(L, uvIdx);
    lua_getfield(L, uvIdx, "types");
    if (lua_rawgeti(L, -1, index + 1) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(TypeBox));
    auto* box = new (mem) TypeBox();
    luaL_setmetatable(L, kTypeMeta);
    box->schema = schema;
    box->type = &schema->types()[static_cast<size_t>(index)];
    lua_pushvalue(L, uvIdx);
    lua_setuservalue(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, index + 1);
    lua_remove(L, -2);
}

// The bytes of a buffer argument: a string (optionally limited by a size at
// idx+1), or a full userdata with its size at idx+1. Returns the index after it.
int CheckBuffer(lua_State* L, int idx, const uint8_t** data, size_t* size) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            size_t len = 0;
            *data = reinterpret_cast<const uint8_t*>(lua_tolstring(L, idx, &len));
            *size = len;
            if (lua_type(L, idx + 1) == LUA_TNUMBER) {
                lua_Integer sz = luaL_checkinteger(L, idx + 1);
                luaL_argcheck(L, sz >= 0 && static_cast<size_t>(sz) <= len, idx + 1, "size out of the string's range");
                *size = static_cast<size_t>(sz);
                return idx + 2;
            }
            return idx + 1;
        }
        case LUA_TUSERDATA: {
            lua_Integer sz = luaL_checkinteger(L, idx + 1);
            luaL_argcheck(L, sz >= 0 && static_cast<size_t>(sz) <= lua_rawlen(L, idx), idx + 1,
                          "size out of the userdata's range");
            *data = static_cast<const uint8_t*>(lua_touserdata(L, idx));
            *size = static_cast<size_t>(sz);
            return idx + 2;
        }
        case LUA_TLIGHTUSERDATA:
            luaL_argerror(L, idx, "string or userdata expected (a light userdata has no known size)");
            return idx;
        default: ArgTypeError(L, idx, "string"); return idx;
    }
}

// ---- encode --------------------------------------------------------------------------

// Writes one message into a Lua userdata at stack slot `slot_` (replaced by a
// larger one as it grows). Holds only offsets across calls into Lua.
class Encoder {
public:
    Encoder(lua_State* L, const Schema& schema, int names, int slot)
        : L_(L), schema_(schema), names_(names), slot_(slot) {
        data_ = static_cast<uint8_t*>(lua_touserdata(L, slot));
        cap_ = lua_rawlen(L, slot);
    }

    void Struct(const Type& type, int table, int depth) {
        Members(type, depth, [&](const Field& f) {
            lua_rawgeti(L_, names_, f.nameSlot);
            lua_gettable(L_, table);  // through __index, as scripts expect
        });
    }

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    // A struct whose field values `push(field)` pushes (nil for absent).
    template <typename Push>
    void Members(const Type& type, int depth, Push&& push) {
        if (depth >= Sproto::kMaxDepth && !type.fields.empty()) luaL_error(L_, "The table is too deep");
        luaL_checkstack(L_, 8, "sproto encode");
        // Room for the largest header (a skip entry before every field); the
        // data part moves down over what is not used.
        const size_t start = size_;
        const size_t headerMax = Sproto::kHeaderSize + 2 * type.fields.size() * Sproto::kEntrySize;
        Reserve(headerMax);
        size_ += headerMax;
        const size_t dataStart = size_;
        int last = -1;
        size_t n = 0;
        for (const Field& f : type.fields) {
            push(f);
            if (lua_isnil(L_, -1)) {
                lua_pop(L_, 1);
                continue;
            }
            uint16_t entry = Value(type, f, lua_gettop(L_), depth);
            lua_pop(L_, 1);
            int gap = f.tag - last - 1;
            if (gap > 0) PutEntry(start, n++, static_cast<uint16_t>((gap - 1) * 2 + 1));
            PutEntry(start, n++, entry);
            last = f.tag;
        }
        Sproto::WriteU16(data_ + start, static_cast<uint16_t>(n));
        const size_t header = Sproto::kHeaderSize + n * Sproto::kEntrySize;
        if (header < headerMax) {
            std::memmove(data_ + start + header, data_ + dataStart, size_ - dataStart);
            size_ -= headerMax - header;
        }
    }

    void PutEntry(size_t start, size_t n, uint16_t e) {
        Sproto::WriteU16(data_ + start + Sproto::kHeaderSize + n * Sproto::kEntrySize, e);
    }

    void Reserve(size_t more) {
        if (cap_ - size_ >= more) return;
        size_t need = size_ + more;
        if (need > Sproto::kMaxMessageSize)
            luaL_error(L_, "object is too large (>%d)", static_cast<int>(Sproto::kMaxMessageSize));
        size_t grown = cap_ + cap_ / 2;
        size_t cap = need > grown ? need : grown;
        auto* p = static_cast<uint8_t*>(lua_newuserdata(L_, cap));
        std::memcpy(p, data_, size_);
        lua_replace(L_, slot_);
        data_ = p;
        cap_ = cap;
    }

    size_t BeginBlock() {
        Reserve(Sproto::kLengthSize);
        size_t at = size_;
        size_ += Sproto::kLengthSize;
        return at;
    }
    void EndBlock(size_t at) {
        Sproto::WriteU32(data_ + at, static_cast<uint32_t>(size_ - at - Sproto::kLengthSize));
    }
    void Bytes(const void* p, size_t n) {
        Reserve(n);
        std::memcpy(data_ + size_, p, n);
        size_ += n;
    }
    void U32(uint32_t v) {
        Reserve(4);
        Sproto::WriteU32(data_ + size_, v);
        size_ += 4;
    }
    void U64(uint64_t v) {
        Reserve(8);
        Sproto::WriteU64(data_ + size_, v);
        size_ += 8;
    }

    // "Person.age is not an integer (Is a string)", "Person.tags[3] is not ...".
    [[noreturn]] void TypeError(const Type& t, const Field& f, lua_Integer index, int idx, const char* what) {
        if (index > 0)
            luaL_error(L_, "%s.%s[%I] is not %s (Is a %s)", t.name.c_str(), f.name.c_str(), index, what,
                       luaL_typename(L_, idx));
        luaL_error(L_, "%s.%s is not %s (Is a %s)", t.name.c_str(), f.name.c_str(), what, luaL_typename(L_, idx));
        std::abort();  // luaL_error does not return
    }

    int64_t Integer(const Type& t, const Field& f, int idx, lua_Integer index) {
        if (f.IsDecimal()) {
            double x = std::round(Number(t, f, idx, index) * f.scale);
            // Outside int64 (or NaN) the conversion would be undefined: refuse it.
            if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
                luaL_error(L_, "%s.%s: %f is out of range for integer(%d)", t.name.c_str(), f.name.c_str(),
                           lua_tonumber(L_, idx), f.decimals);
            return static_cast<int64_t>(x);
        }
        int isnum = 0;
        lua_Integer v = lua_tointegerx(L_, idx, &isnum);
        if (!isnum) TypeError(t, f, index, idx, "an integer");
        return v;
    }

    double Number(const Type& t, const Field& f, int idx, lua_Integer index) {
        int isnum = 0;
        lua_Number v = lua_tonumberx(L_, idx, &isnum);
        if (!isnum) TypeError(t, f, index, idx, "a number");
        return v;
    }

    bool Boolean(const Type& t, const Field& f, int idx, lua_Integer index) {
        if (lua_type(L_, idx) != LUA_TBOOLEAN) TypeError(t, f, index, idx, "a boolean");
        return lua_toboolean(L_, idx) != 0;
    }

    void String(const Type& t, const Field& f, int idx, lua_Integer index) {
        if (lua_type(L_, idx) != LUA_TSTRING) TypeError(t, f, index, idx, "a string");
        size_t len = 0;
        const char* s = lua_tolstring(L_, idx, &len);
        if (len > Sproto::kMaxMessageSize)
            luaL_error(L_, "object is too large (>%d)", static_cast<int>(Sproto::kMaxMessageSize));
        U32(static_cast<uint32_t>(len));
        Bytes(s, len);
    }

    void Double(double d) {
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        U64(bits);
    }

    void SubStruct(const Type& t, const Field& f, int idx, lua_Integer index, int depth) {
        if (lua_type(L_, idx) != LUA_TTABLE) TypeError(t, f, index, idx, "a table");
        size_t at = BeginBlock();
        Struct(schema_.types()[static_cast<size_t>(f.structType)], idx, depth + 1);
        EndBlock(at);
    }

    // One field value; returns its entry (0: the value went to the data part).
    uint16_t Value(const Type& t, const Field& f, int idx, int depth) {
        if (f.array) {
            Array(t, f, idx, depth);
            return 0;
        }
        switch (f.kind) {
            case FieldKind::Integer: {
                int64_t v = Integer(t, f, idx, 0);
                if (v >= 0 && v <= static_cast<int64_t>(Sproto::kMaxInline)) return static_cast<uint16_t>((v + 1) * 2);
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                    U32(4);
                    U32(static_cast<uint32_t>(static_cast<int32_t>(v)));
                } else {
                    U32(8);
                    U64(static_cast<uint64_t>(v));
                }
                return 0;
            }
            case FieldKind::Boolean: return Boolean(t, f, idx, 0) ? 4 : 2;
            case FieldKind::Double:
                U32(8);
                Double(Number(t, f, idx, 0));
                return 0;
            case FieldKind::String: String(t, f, idx, 0); return 0;
            case FieldKind::Struct: SubStruct(t, f, idx, 0, depth); return 0;
        }
        return 0;
    }

    void Array(const Type& t, const Field& f, int idx, int depth) {
        int type = lua_type(L_, idx);
        bool usable = type == LUA_TTABLE;
        if (type == LUA_TUSERDATA && lua_getmetatable(L_, idx)) {
            lua_pop(L_, 1);
            usable = true;
        }
        if (!usable)
            luaL_error(L_, "%s.%s should be a table or an userdata with metamethods (Is a %s)", t.name.c_str(),
                       f.name.c_str(), luaL_typename(L_, idx));
        luaL_checkstack(L_, 8, "sproto encode");
        size_t at = BeginBlock();
        if (f.IsKeyed())
            Keyed(t, f, idx, depth);
        else
            Sequence(t, f, idx, depth);
        EndBlock(at);
    }

    // Elements 1, 2, ... up to the first nil.
    void Sequence(const Type& t, const Field& f, int idx, int depth) {
        switch (f.kind) {
            case FieldKind::Integer: {
                // Written 8 bytes wide, then narrowed to 4 when every element fits.
                const size_t widthAt = size_;
                Bytes("\x08", 1);
                bool wide = false;
                lua_Integer count = 0;
                for (lua_Integer i = 1; lua_geti(L_, idx, i) != LUA_TNIL; ++i) {
                    int64_t v = Integer(t, f, lua_gettop(L_), i);
                    lua_pop(L_, 1);
                    wide = wide || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max();
                    U64(static_cast<uint64_t>(v));
                    count = i;
                }
                lua_pop(L_, 1);
                if (count == 0) {
                    size_ = widthAt;  // an empty array is an empty block
                } else if (!wide) {
                    uint8_t* elements = data_ + widthAt + 1;
                    for (lua_Integer i = 1; i < count; ++i) std::memmove(elements + 4 * i, elements + 8 * i, 4);
                    size_ = widthAt + 1 + 4 * static_cast<size_t>(count);
                    data_[widthAt] = 4;
                }
                return;
            }
            case FieldKind::Double: {
                const size_t widthAt = size_;
                Bytes("\x08", 1);
                lua_Integer i = 1;
                for (; lua_geti(L_, idx, i) != LUA_TNIL; ++i) {
                    Double(Number(t, f, lua_gettop(L_), i));
                    lua_pop(L_, 1);
                }
                lua_pop(L_, 1);
                if (i == 1) size_ = widthAt;
                return;
            }
            case FieldKind::Boolean:
                for (lua_Integer i = 1; lua_geti(L_, idx, i) != LUA_TNIL; ++i) {
                    uint8_t b = Boolean(t, f, lua_gettop(L_), i) ? 1 : 0;
                    lua_pop(L_, 1);
                    Bytes(&b, 1);
                }
                lua_pop(L_, 1);
                return;
            case FieldKind::String:
                for (lua_Integer i = 1; lua_geti(L_, idx, i) != LUA_TNIL; ++i) {
                    String(t, f, lua_gettop(L_), i);
                    lua_pop(L_, 1);
                }
                lua_pop(L_, 1);
                return;
            case FieldKind::Struct:
                for (lua_Integer i = 1; lua_geti(L_, idx, i) != LUA_TNIL; ++i) {
                    SubStruct(t, f, lua_gettop(L_), i, depth);
                    lua_pop(L_, 1);
                }
                lua_pop(L_, 1);
                return;
        }
    }

    // *T(k) and *T(): every pair of the table (through __pairs when it has one).
    void Keyed(const Type& t, const Field& f, int idx, int depth) {
        const Type& element = schema_.types()[static_cast<size_t>(f.structType)];
        auto item = [&](int key, int value) {
            if (f.map) {
                size_t at = BeginBlock();
                MapItem(element, key, value, depth + 1);
                EndBlock(at);
            } else {
                SubStruct(t, f, value, 0, depth);
            }
        };
        if (luaL_getmetafield(L_, idx, "__pairs") != LUA_TNIL) {
            lua_pushvalue(L_, idx);
            lua_call(L_, 1, 3);  // iterator, state, control
            int iter = lua_gettop(L_) - 2;
            while (true) {
                lua_pushvalue(L_, iter);
                lua_pushvalue(L_, iter + 1);
                lua_pushvalue(L_, iter + 2);
                lua_call(L_, 2, 2);
                if (lua_isnil(L_, -2)) {
                    lua_pop(L_, 2);
                    break;
                }
                int top = lua_gettop(L_);
                item(top - 1, top);
                lua_pop(L_, 1);
                lua_replace(L_, iter + 2);  // the key is the next control value
            }
            lua_pop(L_, 3);
            return;
        }
        // lua_next is for tables only: a userdata must bring its own __pairs.
        if (lua_type(L_, idx) != LUA_TTABLE)
            luaL_error(L_, "%s.%s should be a table or an userdata with __pairs (Is a %s)", t.name.c_str(),
                       f.name.c_str(), luaL_typename(L_, idx));
        lua_pushnil(L_);
        while (lua_next(L_, idx) != 0) {
            int top = lua_gettop(L_);
            item(top - 1, top);
            lua_pop(L_, 1);
        }
    }

    // One element of a map: T's first field holds the key, the second the value.
    void MapItem(const Type& element, int key, int value, int depth) {
        Members(element, depth, [&](const Field& f) {
            lua_pushvalue(L_, &f == &element.fields[0] ? key : value);
        });
    }

    lua_State* L_;
    const Schema& schema_;
    int names_;
    int slot_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};
static_assert(std::is_trivially_destructible_v<Encoder>);

// encode(type, table) -> string. For the NULL type the table must be nil and the result is "".
int Encode(lua_State* L) {
    const TypeBox* t = CheckTypeOrNull(L, 1);
    if (!t) {
        luaL_argcheck(L, lua_isnil(L, 2), 2, "nil expected: this protocol has no content");
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    lua_getuservalue(L, 1);                 // 3: field names
    lua_newuserdata(L, kInitialBuffer);     // 4: the buffer
    Encoder encoder(L, *t->schema, 3, 4);
    encoder.Struct(*t->type, 2, 0);
    lua_pushlstring(L, reinterpret_cast<const char*>(encoder.data()), encoder.size());
    return 1;
}

// ---- decode --------------------------------------------------------------------------

// Builds Lua tables from a message. Every failure is a message in error_ and a
// false return; nothing here raises except out-of-memory.
class Decoder {
public:
    Decoder(lua_State* L, const Schema& schema, int names) : L_(L), schema_(schema), names_(names) {}

    // Decodes into the table at `out`. At the top level trailing bytes are
    // allowed (*used says how many were read); a nested struct must fill its block.
    bool Struct(const Type& type, const uint8_t* p, size_t size, bool exact, int depth, int out, size_t* used) {
        if (!lua_checkstack(L_, 8)) return Fail("%s: nesting too deep for the Lua stack", type.name.c_str());
        Sproto::EntryCursor cursor;
        if (!cursor.Open(p, size)) return Fail("%s: %s", type.name.c_str(), Sproto::CursorErrorText(cursor.error()));
        const auto& fields = type.fields;
        size_t fi = 0;
        Sproto::Entry e;
        while (cursor.Next(e)) {
            while (fi < fields.size() && fields[fi].tag < e.tag) ++fi;
            if (fi == fields.size()) break;  // the rest are tags this schema does not know
            if (fields[fi].tag != e.tag) continue;
            if (depth >= Sproto::kMaxDepth) return Fail("The table is too deep");
            const Field& f = fields[fi];
            lua_rawgeti(L_, names_, f.nameSlot);
            if (!Value(type, f, e, depth)) return false;
            lua_rawset(L_, out);
        }
        // Unknown trailing tags still own blocks: walk them so the size is right.
        while (cursor.Next(e)) {
        }
        if (cursor.failed()) return Fail("%s: %s", type.name.c_str(), Sproto::CursorErrorText(cursor.error()));
        if (exact && cursor.used() != size)
            return Fail("%s: %zu bytes after the struct inside its block", type.name.c_str(), size - cursor.used());
        if (used) *used = cursor.used();
        return true;
    }

    const char* error() const { return error_; }

private:
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    bool Fail(const char* fmt, ...) {
        if (error_[0] != 0) return false;
        int n = std::snprintf(error_, sizeof error_, "decode error: ");
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(error_ + n, sizeof error_ - static_cast<size_t>(n), fmt, ap);
        va_end(ap);
        return false;
    }

    bool FieldFail(const Type& t, const Field& f, const char* what) {
        return Fail("%s.%s: %s", t.name.c_str(), f.name.c_str(), what);
    }

    const Type& TypeOf(const Field& f) const { return schema_.types()[static_cast<size_t>(f.structType)]; }

    void PushInteger(const Field& f, int64_t v) {
        if (f.IsDecimal())
            lua_pushnumber(L_, static_cast<lua_Number>(v) / f.scale);
        else
            lua_pushinteger(L_, static_cast<lua_Integer>(v));
    }

    // A new table for a struct of `type` in `size` bytes, sized by its entry count.
    void NewStructTable(const Type& type, const uint8_t* p, size_t size) {
        size_t entries = size >= 2 ? Sproto::ReadU16(p) : 0;
        if (entries > type.fields.size()) entries = type.fields.size();
        lua_createtable(L_, 0, static_cast<int>(entries));
    }

    bool SubStruct(const Type& type, const uint8_t* p, size_t size, int depth) {
        NewStructTable(type, p, size);
        return Struct(type, p, size, true, depth + 1, lua_gettop(L_), nullptr);
    }

    // Pushes the value of one entry.
    bool Value(const Type& t, const Field& f, const Sproto::Entry& e, int depth) {
        if (f.array) {
            if (e.isInline) return FieldFail(t, f, "an inline value for an array");
            return Array(t, f, e.data, e.size, depth);
        }
        if (e.isInline) {
            switch (f.kind) {
                case FieldKind::Integer: PushInteger(f, e.value); return true;
                case FieldKind::Boolean: lua_pushboolean(L_, e.value != 0); return true;
                default: return FieldFail(t, f, "an inline value for a field that needs the data part");
            }
        }
        switch (f.kind) {
            case FieldKind::Integer:
                if (e.size == 4)
                    PushInteger(f, static_cast<int32_t>(Sproto::ReadU32(e.data)));
                else if (e.size == 8)
                    PushInteger(f, static_cast<int64_t>(Sproto::ReadU64(e.data)));
                else
                    return Fail("%s.%s: an integer of %u bytes (4 or 8 expected)", t.name.c_str(), f.name.c_str(), e.size);
                return true;
            case FieldKind::Boolean: return FieldFail(t, f, "a boolean in the data part");
            case FieldKind::Double:
                if (e.size != 8)
                    return Fail("%s.%s: a double of %u bytes (8 expected)", t.name.c_str(), f.name.c_str(), e.size);
                lua_pushnumber(L_, ReadDouble(e.data));
                return true;
            case FieldKind::String: lua_pushlstring(L_, reinterpret_cast<const char*>(e.data), e.size); return true;
            case FieldKind::Struct: return SubStruct(TypeOf(f), e.data, e.size, depth);
        }
        return false;
    }

    static double ReadDouble(const uint8_t* p) {
        uint64_t bits = Sproto::ReadU64(p);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // Integers and doubles: a width byte, then whole elements of that width.
    bool Numbers(const Type& t, const Field& f, const uint8_t* p, uint32_t size) {
        if (size == 0) {
            lua_createtable(L_, 0, 0);
            return true;
        }
        const uint32_t width = p[0];
        const bool isDouble = f.kind == FieldKind::Double;
        if (isDouble ? width != 8 : (width != 4 && width != 8))
            return Fail("%s.%s: array elements of %u bytes", t.name.c_str(), f.name.c_str(), width);
        if ((size - 1) % width != 0)
            return Fail("%s.%s: %u bytes is not a whole number of %u-byte elements", t.name.c_str(), f.name.c_str(),
                        size - 1, width);
        const uint32_t count = (size - 1) / width;
        lua_createtable(L_, static_cast<int>(count), 0);
        const uint8_t* q = p + 1;
        for (uint32_t i = 0; i < count; ++i, q += width) {
            if (isDouble)
                lua_pushnumber(L_, ReadDouble(q));
            else if (width == 4)
                PushInteger(f, static_cast<int32_t>(Sproto::ReadU32(q)));
            else
                PushInteger(f, static_cast<int64_t>(Sproto::ReadU64(q)));
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i) + 1);
        }
        return true;
    }

    bool Array(const Type& t, const Field& f, const uint8_t* p, uint32_t size, int depth) {
        switch (f.kind) {
            case FieldKind::Integer:
            case FieldKind::Double: return Numbers(t, f, p, size);
            case FieldKind::Boolean:
                lua_createtable(L_, static_cast<int>(size), 0);
                for (uint32_t i = 0; i < size; ++i) {
                    lua_pushboolean(L_, p[i] != 0);
                    lua_rawseti(L_, -2, static_cast<lua_Integer>(i) + 1);
                }
                return true;
            case FieldKind::String:
            case FieldKind::Struct: break;
        }
        if (f.IsKeyed()) return Keyed(t, f, p, size, depth);
        lua_createtable(L_, 0, 0);
        const int table = lua_gettop(L_);
        Sproto::ItemCursor items(p, size);
        const uint8_t* item = nullptr;
        uint32_t len = 0;
        lua_Integer i = 0;
        while (items.Next(item, len)) {
            if (f.kind == FieldKind::String) {
                lua_pushlstring(L_, reinterpret_cast<const char*>(item), len);
            } else {
                if (len == 0) return FieldFail(t, f, "an empty struct item");
                if (!SubStruct(TypeOf(f), item, len, depth)) return false;
            }
            lua_rawseti(L_, table, ++i);
        }
        if (items.failed()) return FieldFail(t, f, "an array item runs past the end of its block");
        return true;
    }

    // A key read from an element; nil and NaN (which a table cannot hold) are refused.
    bool UsableKey(int idx) {
        if (lua_isnil(L_, idx)) return false;
        if (lua_type(L_, idx) == LUA_TNUMBER && !lua_isinteger(L_, idx)) {
            lua_Number n = lua_tonumber(L_, idx);
            if (n != n) return false;
        }
        return true;
    }

    // *T(k): result[element.k] = element. *T(): result[element.key] = element.value.
    bool Keyed(const Type& t, const Field& f, const uint8_t* p, uint32_t size, int depth) {
        const Type& element = TypeOf(f);
        lua_createtable(L_, 0, 0);
        const int table = lua_gettop(L_);
        Sproto::ItemCursor items(p, size);
        const uint8_t* item = nullptr;
        uint32_t len = 0;
        while (items.Next(item, len)) {
            if (len == 0) return FieldFail(t, f, "an empty struct item");
            if (!SubStruct(element, item, len, depth)) return false;
            const int elem = lua_gettop(L_);
            if (f.map) {
                lua_rawgeti(L_, names_, element.fields[0].nameSlot);
                lua_rawget(L_, elem);
                if (!UsableKey(-1)) return Fail("Can't find key field in [%s]", element.name.c_str());
                lua_rawgeti(L_, names_, element.fields[1].nameSlot);
                lua_rawget(L_, elem);
                if (lua_isnil(L_, -1)) return Fail("Can't find value field in [%s]", element.name.c_str());
            } else {
                if (f.keyField < 0) return Fail("Can't find main index (tag=%d) in [%s]", f.keyTag, element.name.c_str());
                lua_rawgeti(L_, names_, element.fields[static_cast<size_t>(f.keyField)].nameSlot);
                lua_rawget(L_, elem);
                if (!UsableKey(-1)) return Fail("Can't find main index (tag=%d) in [%s]", f.keyTag, element.name.c_str());
                lua_pushvalue(L_, elem);
            }
            lua_rawset(L_, table);
            lua_pop(L_, 1);  // the element
        }
        if (items.failed()) return FieldFail(t, f, "an array item runs past the end of its block");
        return true;
    }

    lua_State* L_;
    const Schema& schema_;
    int names_;
    char error_[256] = {};
};
static_assert(std::is_trivially_destructible_v<Decoder>);

// decode(type, blob [, size] [, out]) -> table, bytes used | nil, message.
// Nothing for the NULL type. A table as the last argument is filled in.
int Decode(lua_State* L) {
    const TypeBox* t = CheckTypeOrNull(L, 1);
    if (!t) return 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int next = CheckBuffer(L, 2, &data, &size);
    int top = lua_gettop(L);
    int out = 0;
    if (top >= next && lua_type(L, top) == LUA_TTABLE) {
        out = top;
    } else {
        size_t entries = size >= 2 ? Sproto::ReadU16(data) : 0;
        lua_createtable(L, 0, static_cast<int>(entries < t->type->fields.size() ? entries : t->type->fields.size()));
        out = lua_gettop(L);
    }
    lua_getuservalue(L, 1);
    Decoder decoder(L, *t->schema, lua_gettop(L));
    size_t used = 0;
    if (!decoder.Struct(*t->type, data, size, false, 0, out, &used)) {
        lua_pushnil(L);
        lua_pushstring(L, decoder.error());
        return 2;
    }
    lua_pushvalue(L, out);
    lua_pushinteger(L, static_cast<lua_Integer>(used));
    return 2;
}

// ---- defaults ------------------------------------------------------------------------

void PushScalarDefault(lua_State* L, const Field& f) {
    switch (f.kind) {
        case FieldKind::Integer:
            if (f.IsDecimal())
                lua_pushnumber(L, 0.0);
            else
                lua_pushinteger(L, 0);
            return;
        case FieldKind::Boolean: lua_pushboolean(L, 0); return;
        case FieldKind::String: lua_pushliteral(L, ""); return;
        case FieldKind::Double: lua_pushnumber(L, 0.0); return;
        case FieldKind::Struct: return;  // handled by the caller
    }
}

// default(type) -> {field = default}: 0, 0.0, false, "", {__type = "T"} for a
// struct, {__array = <element default>} for an array (a struct element is its type name).
int Default(lua_State* L) {
    const TypeBox* t = CheckTypeOrNull(L, 1);
    if (!t) return luaL_argerror(L, 1, "sproto type expected, got the empty reply of a protocol");
    lua_settop(L, 1);
    lua_getuservalue(L, 1);
    const Schema& schema = *t->schema;
    lua_createtable(L, 0, static_cast<int>(t->type->fields.size()));
    for (const Field& f : t->type->fields) {
        lua_rawgeti(L, 2, f.nameSlot);
        const std::string* structName =
            f.kind == FieldKind::Struct ? &schema.types()[static_cast<size_t>(f.structType)].name : nullptr;
        if (f.array) {
            lua_createtable(L, 0, 1);
            if (structName)
                lua_pushlstring(L, structName->data(), structName->size());
            else
                PushScalarDefault(L, f);
            lua_setfield(L, -2, "__array");
        } else if (structName) {
            lua_createtable(L, 0, 1);
            lua_pushlstring(L, structName->data(), structName->size());
            lua_setfield(L, -2, "__type");
        } else {
            PushScalarDefault(L, f);
        }
        lua_rawset(L, 3);
    }
    return 1;
}

// ---- schemas -------------------------------------------------------------------------

// Loads into an empty handle; on failure writes the reason into err.
bool LoadSchema(SchemaBox* box, const char* bin, size_t size, char* err, size_t errSize) noexcept {
    try {
        auto loaded = Schema::Load(std::string_view(bin, size));
        if (!loaded) {
            std::snprintf(err, errSize, "%s", loaded.error().c_str());
            return false;
        }
        box->schema = std::move(loaded.value());
        return true;
    } catch (...) {
        std::snprintf(err, errSize, "invalid sproto schema: out of memory");
        return false;
    }
}

// newproto(binary) -> schema | nil, message.
int NewProto(lua_State* L) {
    size_t size = 0;
    const char* bin = luaL_checklstring(L, 1, &size);
    lua_settop(L, 1);
    SchemaBox* box = PushSchemaBox(L);
    char err[512];
    if (!LoadSchema(box, bin, size, err, sizeof err)) {
        lua_pushnil(L);
        lua_pushstring(L, err);
        return 2;
    }
    SetUpSchemaValue(L, 2, *box->schema);
    return 1;
}

int DeleteProto(lua_State* L) {
    static_cast<SchemaBox*>(luaL_checkudata(L, 1, kSchemaMeta))->schema.reset();
    return 0;
}

// querytype(schema, name) -> type | nothing.
int QueryType(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    size_t len = 0;
    const char* name = luaL_checklstring(L, 2, &len);
    const Type* type = box->schema->FindType(std::string_view(name, len));
    if (!type) return 0;
    lua_getuservalue(L, 1);
    PushType(L, -1, box->schema, box->schema->TypeIndex(type));
    return 1;
}

// protocol(schema, name | tag) -> tag | name, request type | nil, response type | nil | NULL.
int ProtocolQuery(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    const Schema& schema = *box->schema;
    const Sproto::Protocol* p = nullptr;
    bool byName = false;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        int isnum = 0;
        lua_Integer tag = lua_tointegerx(L, 2, &isnum);
        if (isnum) p = schema.FindProtocol(static_cast<int64_t>(tag));
    } else if (lua_type(L, 2) == LUA_TSTRING) {
        size_t len = 0;
        const char* name = lua_tolstring(L, 2, &len);
        p = schema.FindProtocol(std::string_view(name, len));
        byName = true;
    } else {
        return ArgTypeError(L, 2, "protocol name or tag");
    }
    if (!p) return 0;
    lua_settop(L, 2);
    lua_getuservalue(L, 1);  // 3
    if (byName)
        lua_pushinteger(L, p->tag);
    else
        lua_pushlstring(L, p->name.data(), p->name.size());
    if (p->request >= 0)
        PushType(L, 3, box->schema, p->request);
    else
        lua_pushnil(L);
    if (p->response >= 0)
        PushType(L, 3, box->schema, p->response);
    else if (p->confirm)
        lua_pushlightuserdata(L, nullptr);
    else
        lua_pushnil(L);
    return 3;
}

// dumpproto(schema): prints the schema listing and returns it.
bool DumpText(const Schema& schema, lua_State* L) noexcept {
    try {
        std::string text = schema.Dump();
        lua_pushlstring(L, text.data(), text.size());
        return true;
    } catch (...) {
        return false;
    }
}

int DumpProto(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    lua_settop(L, 1);
    if (!DumpText(*box->schema, L)) return luaL_error(L, "dumpproto: out of memory");
    if (lua_getglobal(L, "print") == LUA_TFUNCTION) {
        lua_pushvalue(L, 2);
        lua_call(L, 1, 0);
    } else {
        lua_pop(L, 1);
    }
    return 1;
}

// Schemas saved for other Lua states of the same engine (saveproto/loadproto).
using SaveSlots = std::array<std::shared_ptr<const Schema>, kSaveSlots>;
SaveSlots& Slots() {
    static engine::EngineLocal<SaveSlots> slots;
    return slots.get();
}

int CheckSlot(lua_State* L, int idx) {
    lua_Integer slot = luaL_optinteger(L, idx, 0);
    luaL_argcheck(L, slot >= 0 && slot < kSaveSlots, idx, "slot must be 0..15");
    return static_cast<int>(slot);
}

int SaveProto(lua_State* L) {
    const SchemaBox* box = CheckSchema(L, 1);
    int slot = CheckSlot(L, 2);
    Slots()[static_cast<size_t>(slot)] = box->schema;
    return 0;
}

int LoadProto(lua_State* L) {
    int slot = CheckSlot(L, 1);
    const std::shared_ptr<const Schema>& saved = Slots()[static_cast<size_t>(slot)];
    if (!saved) return luaL_error(L, "no sproto schema saved in slot %d", slot);
    lua_settop(L, 1);
    SchemaBox* box = PushSchemaBox(L);
    box->schema = saved;
    SetUpSchemaValue(L, 2, *box->schema);
    return 1;
}

// ---- packing -------------------------------------------------------------------------

int PackLua(lua_State* L) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    CheckBuffer(L, 1, &data, &size);
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, Sproto::PackBound(size));
    size_t n = Sproto::Pack(data, size, reinterpret_cast<uint8_t*>(out));
    luaL_pushresultsize(&b, n);
    return 1;
}

// unpack(blob [, size]) -> string | nil, "Invalid unpack stream".
int UnpackLua(lua_State* L) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    CheckBuffer(L, 1, &data, &size);
    std::optional<size_t> total = Sproto::UnpackedSize(data, size);
    if (!total) {
        lua_pushnil(L);
        lua_pushliteral(L, "Invalid unpack stream");
        return 2;
    }
    luaL_Buffer b;
    char* out = luaL_buffinitsize(L, &b, *total);
    Sproto::Unpack(data, size, reinterpret_cast<uint8_t*>(out));
    luaL_pushresultsize(&b, *total);
    return 1;
}

// ---- schema text ---------------------------------------------------------------------

// Pushes the binary schema or the error message; true on success.
bool CompileText(lua_State* L, const char* text, size_t len, const char* name) noexcept {
    try {
        auto bin = Sproto::CompileSchema(std::string_view(text, len), name);
        if (!bin) {
            lua_pushlstring(L, bin.error().data(), bin.error().size());
            return false;
        }
        lua_pushlstring(L, bin->data(), bin->size());
        return true;
    } catch (...) {
        lua_pushliteral(L, "sprotoparser: out of memory");
        return false;
    }
}

// parse(text [, name]) -> binary schema; raises "<name>:<line>: <what>" on a bad schema.
int ParseSchema(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, "schema");
    if (!CompileText(L, text, len, name)) return lua_error(L);
    return 1;
}

}  // namespace

int luaopen_sproto_core(lua_State* L) {
    RegisterMetatables(L);
    const luaL_Reg functions[] = {
        {"newproto", &NewProto},   {"deleteproto", &DeleteProto}, {"dumpproto", &DumpProto},
        {"querytype", &QueryType}, {"encode", &Encode},           {"decode", &Decode},
        {"pack", &PackLua},        {"unpack", &UnpackLua},        {"protocol", &ProtocolQuery},
        {"default", &Default},     {"saveproto", &SaveProto},     {"loadproto", &LoadProto},
        {nullptr, nullptr},
    };
    luaL_newlib(L, functions);
    return 1;
}

int luaopen_sprotoparser(lua_State* L) {
    const luaL_Reg functions[] = {{"parse", &ParseSchema}, {nullptr, nullptr}};
    luaL_newlib(L, functions);
    return 1;
}

}  // namespace Framework::Lua
