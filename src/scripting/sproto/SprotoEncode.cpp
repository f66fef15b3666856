// sproto encode: a Lua table written as a message of its type.
#include "scripting/sproto/SprotoLuaParts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "scripting/sproto/Wire.h"

// The longjmp rule of SprotoLuaParts.h holds here.

namespace Framework::Lua::SprotoLua {

namespace {

// Starting capacity in bytes; Reserve swaps in a larger userdata once a message outgrows it.
constexpr size_t kInitialBuffer = 2048;

// Writes one message into a Lua userdata at stack slot `slot_` (replaced by a
// larger one as it grows). Holds only offsets across calls into Lua.
class Encoder {
public:
    // `slot` must hold a full userdata, since the capacity is read back from it, and must be an
    // absolute index, because later pushes would shift a relative one.
    Encoder(lua_State* L, const Schema& schema, int names, int slot)
        : L_(L), schema_(schema), names_(names), slot_(slot) {
        data_ = static_cast<uint8_t*>(lua_touserdata(L, slot));
        cap_ = lua_rawlen(L, slot);
    }

    // `table` must be an absolute index: the name pushed first would shift a relative one.
    // lua_gettable then swaps the name for the field's value, leaving the single value that
    // Members pops.
    void Struct(const Type& type, int table, int depth) {
        Members(type, depth, [&](const Field& f) {
            lua_rawgeti(L_, names_, f.nameSlot);
            lua_gettable(L_, table);  // through __index, as scripts expect
        });
    }

    // Points into the Lua userdata, so it holds until the next growth; Encode copies the bytes out
    // right after Struct.
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    // A struct whose field values `push(field)` pushes (nil for absent).
    template <typename Push>
    void Members(const Type& type, int depth, Push&& push) {
        // Stops a table that contains itself, which would otherwise recurse without end. A type
        // without fields passes at the limit because it cannot nest further.
        if (depth >= Sproto::kMaxDepth && !type.fields.empty()) luaL_error(L_, "The table is too deep");
        luaL_checkstack(L_, 8, "sproto encode");
        // Room for the largest header (a skip entry before every field); the
        // data part moves down over what is not used.
        const size_t start = size_;
        // The number of entries is unknown until the fields have been visited, hence an upper
        // bound. Present fields with tags 0, 1 and 5 get room for six entries and use four: 0, 1,
        // a skip and 5.
        const size_t headerMax = Sproto::kHeaderSize + 2 * type.fields.size() * Sproto::kEntrySize;
        Reserve(headerMax);
        size_ += headerMax;
        const size_t dataStart = size_;
        // Starting at -1 gives a gap of zero to a first field with tag 0.
        int last = -1;
        size_t n = 0;
        for (const Field& f : type.fields) {
            push(f);
            if (lua_isnil(L_, -1)) {
                lua_pop(L_, 1);
                continue;
            }
            // Writing the value may replace the buffer, so `start` is an offset and PutEntry goes
            // through data_ again afterwards.
            uint16_t entry = Value(type, f, lua_gettop(L_), depth);
            lua_pop(L_, 1);
            // After tag 1, tag 5 leaves a gap of 3 and gives the skip entry (3 - 1) * 2 + 1 = 5.
            // Skip entries are odd while the entries from Value are even, which keeps them apart.
            // This needs type.fields in ascending tag order. Absent fields at the end get no
            // entry.
            int gap = f.tag - last - 1;
            if (gap > 0) PutEntry(start, n++, static_cast<uint16_t>((gap - 1) * 2 + 1));
            PutEntry(start, n++, entry);
            last = f.tag;
        }
        Sproto::WriteU16(data_ + start, static_cast<uint16_t>(n));
        const size_t header = Sproto::kHeaderSize + n * Sproto::kEntrySize;
        // With three fields and one entry used, five entries of slack are cut out. Source and
        // target can overlap, hence memmove. An enclosing EndBlock runs after this, so its length
        // counts the compacted size.
        if (header < headerMax) {
            std::memmove(data_ + start + header, data_ + dataStart, size_ - dataStart);
            size_ -= headerMax - header;
        }
    }

    void PutEntry(size_t start, size_t n, uint16_t e) {
        Sproto::WriteU16(data_ + start + Sproto::kHeaderSize + n * Sproto::kEntrySize, e);
    }

    // May replace data_, so a pointer into the buffer must not be kept across a call. Growth is by
    // half or to the exact need, whichever is larger: at 2048 bytes with 2040 used, 16 more gives
    // max(2056, 3072) = 3072.
    void Reserve(size_t more) {
        if (cap_ - size_ >= more) return;
        size_t need = size_ + more;
        if (need > Sproto::kMaxMessageSize)
            luaL_error(L_, "object is too large (>%d)", static_cast<int>(Sproto::kMaxMessageSize));
        size_t grown = cap_ + cap_ / 2;
        size_t cap = need > grown ? need : grown;
        // The old buffer stays in its slot, out of the collector's reach, until its bytes have
        // been copied.
        auto* p = static_cast<uint8_t*>(lua_newuserdata(L_, cap));
        std::memcpy(p, data_, size_);
        lua_replace(L_, slot_);
        data_ = p;
        cap_ = cap;
    }

    // Leaves room for the length word and returns its offset for EndBlock, which fills it in once
    // the contents are written. Blocks can nest because each caller keeps its own offset.
    size_t BeginBlock() {
        Reserve(Sproto::kLengthSize);
        size_t at = size_;
        size_ += Sproto::kLengthSize;
        return at;
    }
    void EndBlock(size_t at) {
        Sproto::WriteU32(data_ + at, static_cast<uint32_t>(size_ - at - Sproto::kLengthSize));
    }
    // `p` must lie outside the buffer, since Reserve may swap the buffer before the copy.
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
        // Lua sequences count from 1, so 0 marks a value without a position, such as a plain field
        // or a keyed element.
        if (index > 0)
            luaL_error(L_, "%s.%s[%I] is not %s (Is a %s)", t.name.c_str(), f.name.c_str(), index, what,
                       luaL_typename(L_, idx));
        luaL_error(L_, "%s.%s is not %s (Is a %s)", t.name.c_str(), f.name.c_str(), what, luaL_typename(L_, idx));
        std::abort();  // luaL_error does not return
    }

    // Decimal fields travel as scaled integers: with a scale of 100, 12.34 becomes 1234.
    // std::round takes halves away from zero.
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
        // Takes what Lua converts without loss: 3, 3.0 and "3" pass, 3.5 does not.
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
        // Lua truthiness does not count here: 1 or "true" is refused.
        if (lua_type(L_, idx) != LUA_TBOOLEAN) TypeError(t, f, index, idx, "a boolean");
        return lua_toboolean(L_, idx) != 0;
    }

    void String(const Type& t, const Field& f, int idx, lua_Integer index) {
        // lua_tolstring would accept a number and turn it into a string in place, so the type is
        // tested first.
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
        // A userdata is refused here even if it has metamethods, unlike in Array.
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
                // 0 gives 2 and 5 gives 12. The + 1 keeps entry 0 free to mean "in the data part",
                // and doubling keeps the entry even, unlike a skip.
                if (v >= 0 && v <= static_cast<int64_t>(Sproto::kMaxInline)) return static_cast<uint16_t>((v + 1) * 2);
                // The length word tells the two widths apart: -1 takes 4 bytes, while 3000000000
                // exceeds int32 and takes 8.
                if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                    U32(4);
                    U32(static_cast<uint32_t>(static_cast<int32_t>(v)));
                } else {
                    U32(8);
                    U64(static_cast<uint64_t>(v));
                }
                return 0;
            }
            // The same entries as for the inline integers 1 and 0.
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
        // lua_getmetatable pushes nothing when there is no metatable, so the pop belongs inside
        // the branch.
        if (type == LUA_TUSERDATA && lua_getmetatable(L_, idx)) {
            lua_pop(L_, 1);
            usable = true;
        }
        if (!usable)
            luaL_error(L_, "%s.%s should be a table or an userdata with metamethods (Is a %s)", t.name.c_str(),
                       f.name.c_str(), luaL_typename(L_, idx));
        luaL_checkstack(L_, 8, "sproto encode");
        // An empty array still writes its block, with length 0, and so stays distinct from a nil
        // field, which writes nothing.
        size_t at = BeginBlock();
        if (f.IsKeyed())
            Keyed(t, f, idx, depth);
        else
            Sequence(t, f, idx, depth);
        EndBlock(at);
    }

    // Elements 1, 2, ... up to the first nil.
    void Sequence(const Type& t, const Field& f, int idx, int depth) {
        // lua_geti honours __index, so proxy objects work. A hole ends the array: {1, nil, 3}
        // yields one element. The nil that ends a loop is still on the stack, and the pop after
        // the loop removes it.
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
                    // Taken after the loop, because U64 may have replaced the buffer during it.
                    uint8_t* elements = data_ + widthAt + 1;
                    // Keeps the low half of each element, which relies on WriteU64 storing the low
                    // bytes first. With three elements, bytes 8-11 move to 4-7 and 16-19 to 8-11,
                    // the first stays put, and the block shrinks from 25 to 13 bytes, width byte
                    // included. Going upwards, a move cannot overwrite a half still to be read.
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
                // i is still 1 when the first read gave nil; the width byte is then taken back, as
                // for integers.
                if (i == 1) size_ = widthAt;
                return;
            }
            case FieldKind::Boolean:
                // Booleans take one byte each and have no width byte, so an empty array needs no
                // rollback.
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
        // `key` and `value` must be absolute indexes. Without f.map the table's key is not
        // written, just the value as a struct. A map element has no table of its own, so its block
        // is built here instead of in SubStruct.
        auto item = [&](int key, int value) {
            if (f.map) {
                size_t at = BeginBlock();
                MapItem(element, key, value, depth + 1);
                EndBlock(at);
            } else {
                SubStruct(t, f, value, 0, depth);
            }
        };
        // luaL_getmetafield pushes nothing when the field is missing, so the path below needs no
        // pop.
        if (luaL_getmetafield(L_, idx, "__pairs") != LUA_TNIL) {
            lua_pushvalue(L_, idx);
            lua_call(L_, 1, 3);  // iterator, state, control
            int iter = lua_gettop(L_) - 2;
            while (true) {
                // Follows the protocol of Lua's generic for. The three values are copied because
                // lua_call consumes the function and its arguments.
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
        // lua_next needs the key unchanged on the stack: MapItem works on a copy of it, and
        // popping just the value leaves the key for the next step.
        while (lua_next(L_, idx) != 0) {
            int top = lua_gettop(L_);
            item(top - 1, top);
            lua_pop(L_, 1);
        }
    }

    // One element of a map: T's first field holds the key, the second the value.
    void MapItem(const Type& element, int key, int value, int depth) {
        // Comparing addresses works because Members passes references into element.fields. For
        // {gold = 5} the first field receives "gold" and the second 5; a further field would
        // receive the value as well.
        Members(element, depth, [&](const Field& f) {
            lua_pushvalue(L_, &f == &element.fields[0] ? key : value);
        });
    }

    lua_State* L_;
    const Schema& schema_;
    // Stack index of the table that turns a field's nameSlot into its name as a Lua string.
    int names_;
    int slot_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
};
// A Lua error jumps out past the encoder, so a destructor would not run.
static_assert(std::is_trivially_destructible_v<Encoder>);

}  // namespace

// encode(type, table) -> string. For the NULL type the table must be nil and the result is "".
int Encode(lua_State* L) {
    const TypeBox* t = CheckTypeOrNull(L, 1);
    if (!t) {
        luaL_argcheck(L, lua_isnil(L, 2), 2, "nil expected: this protocol has no content");
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    // Drops extra arguments so that the next two pushes land at 3 and 4, the indexes given to the
    // encoder.
    lua_settop(L, 2);
    lua_getuservalue(L, 1);                 // 3: field names
    lua_newuserdata(L, kInitialBuffer);     // 4: the buffer
    // The handle at index 1 stays on the stack and keeps the schema alive while the encoder refers
    // to it.
    Encoder encoder(L, *t->schema, 3, 4);
    encoder.Struct(*t->type, 2, 0);
    lua_pushlstring(L, reinterpret_cast<const char*>(encoder.data()), encoder.size());
    return 1;
}

}  // namespace Framework::Lua::SprotoLua
