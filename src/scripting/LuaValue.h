#pragma once
// LuaValue: any script value, held by native code.
//
// nil, boolean, integer, number, string, native object, table, function (and,
// rarely, other Lua values such as coroutines). Converts both ways with the
// stack. Equality and hashing follow Lua: numbers by value (1 == 1.0),
// strings by content, tables, functions and other Lua values by identity, and
// native objects by the object, whether the value was made in C++ or came
// from Lua. That makes LuaValue a key for owners (content loads registered
// per owner) and an element of argument lists for script events:
//
//     dispatcher.Invoke({"EVENT_AD_END", 1, 40000});   // string, integer, integer
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "scripting/Context.h"
#include "scripting/LuaRef.h"

namespace Framework::Lua {

// A native object inside a LuaValue.
struct ObjectRef {
    const ClassTraits* traits = nullptr;  // the class the object was pushed or read as
    void* ptr = nullptr;                  // the object as that class
    bool engineObject = false;
    uint32_t slot = 0;                    // engine objects: their handle
    uint32_t generation = 0;
    uint64_t id = 0;                      // identity: instance id, or the object's address
    LuaRef owner;                         // a Lua-owned object: its userdata, kept alive

    // The object, or null once it is gone (destroyed engine object, closed environment).
    void* Live() const;
};

class LuaValue {
public:
    enum class Type { Nil, Boolean, Integer, Number, String, Object, Table, Function, Other };

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}  // NOLINT: implicit so that {nullptr, 1} reads naturally
    LuaValue(bool b) : v_(b) {}  // NOLINT
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    LuaValue(I i) : v_(static_cast<int64_t>(i)) {}  // NOLINT
    template <typename F>
        requires std::is_floating_point_v<F>
    LuaValue(F f) : v_(static_cast<double>(f)) {}  // NOLINT
    LuaValue(const char* s) : v_(s ? std::string(s) : std::string()) {  // NOLINT
        if (!s) v_ = std::monostate{};
    }
    LuaValue(std::string s) : v_(std::move(s)) {}             // NOLINT
    LuaValue(std::string_view s) : v_(std::string(s)) {}      // NOLINT
    LuaValue(LuaTable t);                                      // NOLINT (empty -> nil)
    LuaValue(LuaFunction f);                                   // NOLINT (empty -> nil)
    LuaValue(ObjectRef o) : v_(std::move(o)) {}                // NOLINT
    // A native object (null -> nil). Engine objects are held weakly.
    template <typename T>
        requires std::is_class_v<T>
    LuaValue(T* object) : LuaValue(MakeObject(object)) {}  // NOLINT
    template <typename T>
    LuaValue(const engine::Handle<T>& h) : LuaValue(h.get()) {}  // NOLINT

    // The value at idx (a copy; tables, functions and Lua-owned objects are referenced).
    static LuaValue FromStack(lua_State* L, int idx);
    // Pushes the value (nil for a table/function of a closed environment).
    void Push(lua_State* L) const;

    Type type() const;
    const char* TypeName() const;
    bool IsNil() const { return type() == Type::Nil; }

    // Lua truthiness: only nil and false are false.
    bool Truthy() const;
    bool IsBoolean() const { return type() == Type::Boolean; }
    bool IsInteger() const { return type() == Type::Integer; }
    bool IsNumber() const { return type() == Type::Integer || type() == Type::Number; }
    bool IsString() const { return type() == Type::String; }
    bool IsObject() const { return type() == Type::Object; }
    bool IsTable() const { return type() == Type::Table; }
    bool IsFunction() const { return type() == Type::Function; }

    bool AsBool(bool fallback = false) const;
    int64_t AsInteger(int64_t fallback = 0) const;  // floats with an exact integer value too
    double AsNumber(double fallback = 0) const;
    const std::string& AsString() const;            // empty unless a string
    LuaTable AsTable() const;                        // empty unless a table
    LuaFunction AsFunction() const;                  // empty unless a function
    const ObjectRef* AsObjectRef() const;
    // The native object as T (exact class, or any engine class by dynamic_cast); null otherwise.
    template <typename T>
    T* AsObject() const;

    friend bool operator==(const LuaValue& a, const LuaValue& b);
    size_t Hash() const;

    // For logs and messages: 12, "text", FollowCamera: 0x..., table: 0x...
    std::string ToString() const;

private:
    template <typename T>
    static ObjectRef MakeObject(T* object);

    std::variant<std::monostate, bool, int64_t, double, std::string, ObjectRef, LuaTable, LuaFunction, LuaRef> v_;
};

// Prints ToString() (logs, test failures).
std::ostream& operator<<(std::ostream& out, const LuaValue& value);

struct LuaValueHash {
    size_t operator()(const LuaValue& v) const { return v.Hash(); }
};

template <typename T>
ObjectRef LuaValue::MakeObject(T* object) {
    using U = std::remove_cv_t<T>;
    ObjectRef ref;
    if (!object) return ref;
    U* p = const_cast<U*>(object);
    ref.traits = &TraitsOf<U>();
    ref.ptr = p;
    if constexpr (std::is_base_of_v<engine::Object, U>) {
        ref.engineObject = true;
        ref.slot = p->slot();
        ref.generation = p->generation();
        ref.id = p->instance_id();
    } else {
        ref.id = reinterpret_cast<uintptr_t>(ref.traits->identity(p));
    }
    return ref;
}

template <typename T>
T* LuaValue::AsObject() const {
    const ObjectRef* o = AsObjectRef();
    if (!o) return nullptr;
    void* live = o->Live();
    if (!live) return nullptr;
    const ClassTraits& want = TraitsOf<T>();
    if (o->traits->key == want.key) return static_cast<T*>(live);
    if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<T>>) {
        if (o->engineObject) return static_cast<T*>(want.castObject(o->traits->asObject(live)));
    }
    return nullptr;
}

}  // namespace Framework::Lua

template <>
struct std::hash<Framework::Lua::LuaValue> {
    size_t operator()(const Framework::Lua::LuaValue& v) const { return v.Hash(); }
};
