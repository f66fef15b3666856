/*
 * Converts script values between the Lua stack and a native variant, and gives them Lua-like
 * equality, hashing and text. FromStack copies plain values, while tables, functions and
 * unrecognised values become registry references. Native objects are stored as a pointer plus an
 * identity, and only those living inside their userdata also hold a reference to it. Push reverses
 * this, going through the environment's object cache or the held reference so that an object tends
 * to come back as the same userdata. Equality and Hash use the same identity rules and have to
 * change together.
 */
#include "scripting/LuaValue.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "fmt/format.h"

namespace Framework::Lua {

namespace {

// 1 == 1.0 in Lua: an integer equals a float with exactly its value.
bool IntegerEqualsFloat(int64_t i, double d) {
    // The upper bound is exclusive because 2^63 does not fit in int64_t, and casting an
    // out-of-range double is undefined. The negated form also rejects NaN, which fails both
    // comparisons.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    auto truncated = static_cast<int64_t>(d);
    // Compares as integers, since widening i could round it: 9007199254740993 would become
    // 9007199254740992.0 and wrongly match that float.
    return static_cast<double>(truncated) == d && truncated == i;
}

bool FloatAsInteger(double d, int64_t* out) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
    auto truncated = static_cast<int64_t>(d);
    // The round trip detects a fraction: 3.5 truncates to 3, which converts back to 3.0 and
    // differs, while 3.0 survives and yields 3.
    if (static_cast<double>(truncated) != d) return false;
    *out = truncated;
    return true;
}

// AsString returns a reference, so its fallback needs storage that outlives the call.
const std::string kEmpty;

}  // namespace

void* ObjectRef::Live() const {
    // An object with an owner lives in userdata memory that goes away with the state, so the owner
    // must be checked before ptr is handed out.
    if (!owner.empty() && !owner.valid()) return nullptr;  // its environment is gone
    // Engine objects are held weakly; the generation tells a destroyed object from a later one in
    // the same slot.
    if (engineObject) return engine::ObjectRegistry::Lookup(slot, generation) ? ptr : nullptr;
    return ptr;
}

LuaValue::LuaValue(LuaTable t) {
    // An empty reference leaves the variant as nil. A table whose environment was closed is not
    // empty, so it still reports Type::Table although it pushes nil.
    if (!t.empty()) v_ = std::move(t);
}

LuaValue::LuaValue(LuaFunction f) {
    if (!f.empty()) v_ = std::move(f);
}

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            // The integer subtype is tested first because reading it as a double would lose
            // precision above 2^53.
            if (lua_isinteger(L, idx)) return LuaValue(static_cast<int64_t>(lua_tointeger(L, idx)));
            return LuaValue(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            // The explicit length keeps embedded zero bytes, which a plain C string copy would cut
            // off.
            return LuaValue(std::string(s, len));
        }
        case LUA_TTABLE: return LuaValue(LuaTable(L, idx));
        case LUA_TFUNCTION: return LuaValue(LuaFunction(L, idx));
        case LUA_TUSERDATA: {
            ObjectView view = ViewObject(L, idx);
            // Userdata without our class tag is kept as a generic reference by the code after the
            // switch.
            if (!view.header) break;
            ObjectRef ref;
            ref.traits = view.cls->traits;
            ref.ptr = view.header->ptr;
            ref.engineObject = view.cls->traits->engineObject;
            if (ref.engineObject) {
                ref.slot = view.header->slot;
                ref.generation = view.header->generation;
                // Must give the same number as instance_id(), which MakeObject stores and the
                // userdata cache uses as its key. Generation 2 and slot 5 give 0x200000005.
                ref.id = (static_cast<uint64_t>(ref.generation) << 32) | ref.slot;
            } else {
                ref.id = reinterpret_cast<uintptr_t>(ref.traits->identity(ref.ptr));
            }
            // The payload sits inside the userdata, so collecting that would leave ptr dangling.
            // The other kinds are not kept alive by this value.
            if (view.header->kind == ObjectKind::Owned) ref.owner = LuaRef(L, idx);
            LuaValue v;
            v.v_ = std::move(ref);
            return v;
        }
        default: break;
    }
    LuaValue v;
    v.v_ = LuaRef(L, idx);
    return v;
}

void LuaValue::Push(lua_State* L) const {
    // The case numbers follow the order of the variant's alternatives: 0 nil, 1 boolean, 2
    // integer, 3 double, 4 string, 5 object, 6 table, 7 function, 8 other. Reordering the variant
    // means updating each switch on index() and each std::get by number.
    switch (v_.index()) {
        case 0: lua_pushnil(L); return;
        case 1: lua_pushboolean(L, std::get<1>(v_) ? 1 : 0); return;
        case 2: lua_pushinteger(L, static_cast<lua_Integer>(std::get<2>(v_))); return;
        case 3: lua_pushnumber(L, std::get<3>(v_)); return;
        case 4: {
            const std::string& s = std::get<4>(v_);
            lua_pushlstring(L, s.data(), s.size());
            return;
        }
        case 5: {
            const ObjectRef& o = std::get<5>(v_);
            // Pushing the owner returns the original userdata instead of wrapping the inner
            // pointer in a second one that would not keep the payload alive.
            if (!o.owner.empty()) {
                o.owner.Push(L);
                return;
            }
            if (o.engineObject) {
                if (engine::Object* object = engine::ObjectRegistry::Lookup(o.slot, o.generation)) {
                    PushEngineObject(L, object, o.ptr, *o.traits);
                    return;
                }
                // Gone: still the same userdata if Lua holds one, so identity holds.
                lua_rawgeti(L, LUA_REGISTRYINDEX, BridgeContext::Of(L)->cacheRef());
                // On a miss the looked-up value is replaced by nil, so both outcomes leave one
                // result above the cache table, which is then removed from beneath it.
                if (lua_rawgeti(L, -1, static_cast<lua_Integer>(o.id)) != LUA_TUSERDATA) {
                    lua_pop(L, 1);
                    lua_pushnil(L);
                }
                lua_remove(L, -2);
                return;
            }
            PushPointerObject(L, o.ptr, *o.traits);
            return;
        }
        case 6: std::get<6>(v_).Push(L); return;
        case 7: std::get<7>(v_).Push(L); return;
        case 8: std::get<8>(v_).Push(L); return;
    }
    lua_pushnil(L);
}

LuaValue::Type LuaValue::type() const {
    switch (v_.index()) {
        case 1: return Type::Boolean;
        case 2: return Type::Integer;
        case 3: return Type::Number;
        case 4: return Type::String;
        case 5: return Type::Object;
        case 6: return Type::Table;
        case 7: return Type::Function;
        case 8: return Type::Other;
        default: return Type::Nil;
    }
}

const char* LuaValue::TypeName() const {
    switch (type()) {
        case Type::Nil: return "nil";
        case Type::Boolean: return "boolean";
        case Type::Integer: return "integer";
        case Type::Number: return "number";
        case Type::String: return "string";
        case Type::Object: return "object";
        case Type::Table: return "table";
        case Type::Function: return "function";
        case Type::Other:
            switch (std::get<8>(v_).type()) {
                case LUA_TUSERDATA: return "userdata";
                case LUA_TLIGHTUSERDATA: return "userdata";
                case LUA_TTHREAD: return "thread";
                default: return "value";
            }
    }
    return "nil";
}

bool LuaValue::Truthy() const {
    // As in Lua, 0 and the empty string count as true.
    if (v_.index() == 0) return false;
    if (v_.index() == 1) return std::get<1>(v_);
    return true;
}

bool LuaValue::AsBool(bool fallback) const { return v_.index() == 1 ? std::get<1>(v_) : fallback; }

int64_t LuaValue::AsInteger(int64_t fallback) const {
    if (v_.index() == 2) return std::get<2>(v_);
    int64_t out = 0;
    // A float of 3.0 gives 3; 3.5, NaN and values outside the int64_t range give the fallback.
    if (v_.index() == 3 && FloatAsInteger(std::get<3>(v_), &out)) return out;
    return fallback;
}

double LuaValue::AsNumber(double fallback) const {
    if (v_.index() == 2) return static_cast<double>(std::get<2>(v_));
    if (v_.index() == 3) return std::get<3>(v_);
    return fallback;
}

const std::string& LuaValue::AsString() const { return v_.index() == 4 ? std::get<4>(v_) : kEmpty; }

LuaTable LuaValue::AsTable() const { return v_.index() == 6 ? std::get<6>(v_) : LuaTable(); }

LuaFunction LuaValue::AsFunction() const { return v_.index() == 7 ? std::get<7>(v_) : LuaFunction(); }

// The pointer refers into this value's own storage, so it must not be used after the value is
// reassigned or destroyed.
const ObjectRef* LuaValue::AsObjectRef() const { return v_.index() == 5 ? &std::get<5>(v_) : nullptr; }

bool operator==(const LuaValue& a, const LuaValue& b) {
    size_t ia = a.v_.index(), ib = b.v_.index();
    // Mixed integer and float pairs are handled before the index check, which would otherwise call
    // 1 and 1.0 different.
    if (ia == 2 && ib == 3) return IntegerEqualsFloat(std::get<2>(a.v_), std::get<3>(b.v_));
    if (ia == 3 && ib == 2) return IntegerEqualsFloat(std::get<2>(b.v_), std::get<3>(a.v_));
    if (ia != ib) return false;
    switch (ia) {
        case 0: return true;
        case 1: return std::get<1>(a.v_) == std::get<1>(b.v_);
        case 2: return std::get<2>(a.v_) == std::get<2>(b.v_);
        case 3: return std::get<3>(a.v_) == std::get<3>(b.v_);
        case 4: return std::get<4>(a.v_) == std::get<4>(b.v_);
        case 5: {
            const ObjectRef& x = std::get<5>(a.v_);
            const ObjectRef& y = std::get<5>(b.v_);
            // The class is ignored, so one object seen through two classes still matches.
            // Comparing engineObject keeps an instance id from matching an address with the same
            // number.
            return x.engineObject == y.engineObject && x.id == y.id;
        }
        case 6: return static_cast<const LuaRef&>(std::get<6>(a.v_)) == std::get<6>(b.v_);
        case 7: return static_cast<const LuaRef&>(std::get<7>(a.v_)) == std::get<7>(b.v_);
        case 8: return std::get<8>(a.v_) == std::get<8>(b.v_);
    }
    return false;
}

size_t LuaValue::Hash() const {
    switch (v_.index()) {
        case 0: return 0x9e3779b9u;
        case 1: return std::get<1>(v_) ? 1u : 2u;
        case 2: return std::hash<int64_t>{}(std::get<2>(v_));
        case 3: {
            int64_t i = 0;
            double d = std::get<3>(v_);
            // Needed because operator== treats 1 and 1.0 as one key; -0.0 likewise hashes as
            // integer 0.
            if (FloatAsInteger(d, &i)) return std::hash<int64_t>{}(i);  // equal values, equal hashes
            return std::hash<double>{}(d);
        }
        case 4: return std::hash<std::string>{}(std::get<4>(v_));
        case 5: {
            const ObjectRef& o = std::get<5>(v_);
            // Uses just the two fields that equality compares; adding traits or ptr could give
            // equal objects different hashes.
            return std::hash<uint64_t>{}(o.id) ^ (o.engineObject ? 0x5bd1e995u : 0u);
        }
        case 6: return std::get<6>(v_).Hash();
        case 7: return std::get<7>(v_).Hash();
        case 8: return std::get<8>(v_).Hash();
    }
    return 0;
}

std::string LuaValue::ToString() const {
    switch (v_.index()) {
        case 0: return "nil";
        case 1: return std::get<1>(v_) ? "true" : "false";
        case 2: return std::to_string(std::get<2>(v_));
        case 3: return fmt::format("{}", std::get<3>(v_));
        case 4: return std::get<4>(v_);
        case 5: {
            const ObjectRef& o = std::get<5>(v_);
            std::string name = Demangle(o.traits->type->name());
            // Live() is checked so that a stale address is not printed for an object that is gone.
            return o.Live() ? fmt::format("{}: {}", name, o.ptr) : name + ": destroyed";
        }
        case 6: return fmt::format("table: {}", std::get<6>(v_).identity());
        case 7: return fmt::format("function: {}", std::get<7>(v_).identity());
        case 8: return fmt::format("{}: {}", TypeName(), std::get<8>(v_).identity());
    }
    return "nil";
}

std::ostream& operator<<(std::ostream& out, const LuaValue& value) { return out << value.ToString(); }

}  // namespace Framework::Lua
