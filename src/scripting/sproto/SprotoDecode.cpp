// sproto decode: Lua tables built from a message, every length and offset checked.
#include "scripting/sproto/SprotoLuaParts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "scripting/sproto/Wire.h"

// The longjmp rule of SprotoLuaParts.h holds here.

namespace Framework::Lua::SprotoLua {

namespace {

// Builds Lua tables from a message. Every failure is a message in error_ and a
// false return; nothing here raises except out-of-memory.
class Decoder {
public:
    // names is the stack index of the table that maps nameSlot to field name. It must be absolute,
    // since decoding keeps pushing values and a relative index would drift.
    Decoder(lua_State* L, const Schema& schema, int names) : L_(L), schema_(schema), names_(names) {}

    // Decodes into the table at `out`. At the top level trailing bytes are
    // allowed (*used says how many were read); a nested struct must fill its block.
    bool Struct(const Type& type, const uint8_t* p, size_t size, bool exact, int depth, int out, size_t* used) {
        // Room for what one level keeps on the stack at once: field name, container, element, key
        // and value. Asking here turns a full Lua stack into an ordinary error message.
        if (!lua_checkstack(L_, 8)) return Fail("%s: nesting too deep for the Lua stack", type.name.c_str());
        Sproto::EntryCursor cursor;
        if (!cursor.Open(p, size)) return Fail("%s: %s", type.name.c_str(), Sproto::CursorErrorText(cursor.error()));
        const auto& fields = type.fields;
        size_t fi = 0;
        Sproto::Entry e;
        // Entries and fields both come in ascending tag order, so one forward pass pairs them.
        // With field tags 0, 3, 5 and entries 0, 4, 5, entry 4 moves fi on to tag 5, matches
        // nothing and is skipped; entry 5 then matches.
        while (cursor.Next(e)) {
            while (fi < fields.size() && fields[fi].tag < e.tag) ++fi;
            if (fi == fields.size()) break;  // the rest are tags this schema does not know
            if (fields[fi].tag != e.tag) continue;
            // The top level is depth 0 and each nested struct adds one, which bounds the C++
            // recursion whatever the message holds.
            if (depth >= Sproto::kMaxDepth) return Fail("The table is too deep");
            const Field& f = fields[fi];
            // The name goes on the stack first, Value() pushes one value above it, and the raw set
            // pops both. Being raw, it runs no metamethod of a table supplied by the caller.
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
    // The implicit this is parameter 1, so the format string is 2 and its arguments start at 3.
    __attribute__((format(printf, 2, 3)))
#endif
    bool Fail(const char* fmt, ...) {
        // The first message wins, so a later, more general failure cannot hide the cause.
        if (error_[0] != 0) return false;
        int n = std::snprintf(error_, sizeof error_, "decode error: ");
        va_list ap;
        va_start(ap, fmt);
        // The prefix takes 14 characters, leaving 242 of the 256 bytes; longer text is cut off and
        // still terminated.
        std::vsnprintf(error_ + n, sizeof error_ - static_cast<size_t>(n), fmt, ap);
        va_end(ap);
        return false;
    }

    bool FieldFail(const Type& t, const Field& f, const char* what) {
        return Fail("%s.%s: %s", t.name.c_str(), f.name.c_str(), what);
    }

    const Type& TypeOf(const Field& f) const { return schema_.types()[static_cast<size_t>(f.structType)]; }

    void PushInteger(const Field& f, int64_t v) {
        // A decimal field always gives a Lua float, so integer(0) turns 5 into 5.0; a plain
        // integer keeps the integer subtype.
        if (f.IsDecimal())
            lua_pushnumber(L_, static_cast<lua_Number>(v) / f.scale);
        else
            lua_pushinteger(L_, static_cast<lua_Integer>(v));
    }

    // A new table for a struct of `type` in `size` bytes, sized by its entry count.
    void NewStructTable(const Type& type, const uint8_t* p, size_t size) {
        size_t entries = size >= 2 ? Sproto::ReadU16(p) : 0;
        // The count is only a hint for preallocation and has not been checked yet. A header
        // claiming 65535 entries for a type of 3 fields reserves 3 slots.
        if (entries > type.fields.size()) entries = type.fields.size();
        lua_createtable(L_, 0, static_cast<int>(entries));
    }

    // Leaves the new table on top of the stack. Its index is taken as absolute, because Struct()
    // pushes above it.
    bool SubStruct(const Type& type, const uint8_t* p, size_t size, int depth) {
        NewStructTable(type, p, size);
        return Struct(type, p, size, true, depth + 1, lua_gettop(L_), nullptr);
    }

    // Pushes the value of one entry.
    bool Value(const Type& t, const Field& f, const Sproto::Entry& e, int depth) {
        // On success exactly one value has been pushed. After a failure the stack may hold
        // leftovers, which is fine because Decode returns just the top two values.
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
                // Casting to int32_t before widening keeps the sign: the bytes ff ff ff ff give
                // -1, not 4294967295.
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
        // The bits are copied with memcpy, as a message gives no alignment for a double and a
        // pointer cast would break aliasing rules.
        uint64_t bits = Sproto::ReadU64(p);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // Integers and doubles: a width byte, then whole elements of that width.
    bool Numbers(const Type& t, const Field& f, const uint8_t* p, uint32_t size) {
        // An empty block has no width byte to read, and stands for an empty array.
        if (size == 0) {
            lua_createtable(L_, 0, 0);
            return true;
        }
        const uint32_t width = p[0];
        const bool isDouble = f.kind == FieldKind::Double;
        // Also keeps the remainder and division below from dividing by zero, since a width of 0 is
        // refused here.
        if (isDouble ? width != 8 : (width != 4 && width != 8))
            return Fail("%s.%s: array elements of %u bytes", t.name.c_str(), f.name.c_str(), width);
        if ((size - 1) % width != 0)
            return Fail("%s.%s: %u bytes is not a whole number of %u-byte elements", t.name.c_str(), f.name.c_str(),
                        size - 1, width);
        // A block of 13 bytes with width 4 has (13 - 1) / 4 = 3 elements. The count cannot exceed
        // the block's own size, so the table reserved for it stays in proportion to the input.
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
                // Booleans have no width byte: each byte of the block is one element, and any
                // non-zero byte is true.
                lua_createtable(L_, static_cast<int>(size), 0);
                for (uint32_t i = 0; i < size; ++i) {
                    lua_pushboolean(L_, p[i] != 0);
                    lua_rawseti(L_, -2, static_cast<lua_Integer>(i) + 1);
                }
                return true;
            case FieldKind::String:
            case FieldKind::Struct: break;
        }
        // Only struct arrays get here with a key, because the schema loader refuses a main index
        // or a map on other kinds.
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
        // The loop ends the same way for a finished block and a cut-off item, so the cursor must
        // be asked which it was.
        if (items.failed()) return FieldFail(t, f, "an array item runs past the end of its block");
        return true;
    }

    // A key read from an element; nil and NaN (which a table cannot hold) are refused.
    bool UsableKey(int idx) {
        // Without this test lua_rawset would raise on such a key and jump past the
        // nil-plus-message return. Integers skip the NaN test; n != n is true only for NaN.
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
        // When two elements have the same key, the later one replaces the earlier.
        while (items.Next(item, len)) {
            if (len == 0) return FieldFail(t, f, "an empty struct item");
            if (!SubStruct(element, item, len, depth)) return false;
            const int elem = lua_gettop(L_);
            if (f.map) {
                // The name is pushed and lua_rawget swaps it for the element's value, so the stack
                // becomes element, key and then value. Items {a, 1} and {b, 2} end up as result.a
                // = 1 and result.b = 2.
                lua_rawgeti(L_, names_, element.fields[0].nameSlot);
                lua_rawget(L_, elem);
                if (!UsableKey(-1)) return Fail("Can't find key field in [%s]", element.name.c_str());
                lua_rawgeti(L_, names_, element.fields[1].nameSlot);
                lua_rawget(L_, elem);
                // Storing nil would leave the key out without a word, so a missing value is an
                // error.
                if (lua_isnil(L_, -1)) return Fail("Can't find value field in [%s]", element.name.c_str());
            } else {
                // Tested per element, so an empty array still decodes to an empty table even if
                // the key field does not exist.
                if (f.keyField < 0) return Fail("Can't find main index (tag=%d) in [%s]", f.keyTag, element.name.c_str());
                lua_rawgeti(L_, names_, element.fields[static_cast<size_t>(f.keyField)].nameSlot);
                lua_rawget(L_, elem);
                if (!UsableKey(-1)) return Fail("Can't find main index (tag=%d) in [%s]", f.keyTag, element.name.c_str());
                // A copy is pushed because the raw set below pops key and value; the original
                // element is popped separately, in both branches.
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
// A Lua out-of-memory error leaves by longjmp and runs no destructors. A member that owns memory,
// such as std::string, would break the build here, which is why error_ is a fixed array.
static_assert(std::is_trivially_destructible_v<Decoder>);

}  // namespace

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
    // The table is filled as it is, not cleared: keys absent from the message keep their old
    // values, and after a failure the fields set so far remain.
    if (top >= next && lua_type(L, top) == LUA_TTABLE) {
        out = top;
    } else {
        size_t entries = size >= 2 ? Sproto::ReadU16(data) : 0;
        lua_createtable(L, 0, static_cast<int>(entries < t->type->fields.size() ? entries : t->type->fields.size()));
        out = lua_gettop(L);
    }
    // The type userdata carries the field-name table as its user value; pushing it last makes
    // lua_gettop its absolute index.
    lua_getuservalue(L, 1);
    Decoder decoder(L, *t->schema, lua_gettop(L));
    size_t used = 0;
    if (!decoder.Struct(*t->type, data, size, false, 0, out, &used)) {
        lua_pushnil(L);
        // lua_pushstring copies the text, which is needed because the decoder's buffer ends with
        // this function.
        lua_pushstring(L, decoder.error());
        return 2;
    }
    // Results are taken from the top of the stack, and the names table lies above out, so the
    // table is pushed again.
    lua_pushvalue(L, out);
    lua_pushinteger(L, static_cast<lua_Integer>(used));
    return 2;
}

}  // namespace Framework::Lua::SprotoLua
