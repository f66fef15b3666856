#pragma once
// Conversions between C++ values and Lua stack slots.
//
// Stack<T> is the customisation point. A specialisation provides
//
//   static bool Is(lua_State* L, int idx);        // can the slot be converted? (overload choice)
//   static T Get(lua_State* L, int idx);          // convert; ThrowArgError(idx, "what") if not
//   static void Push(lua_State* L, const T& v);   // push one value
//   static std::string Name(lua_State* L);        // optional: "number", "Vector3" (messages)
//
// and may add `static bool IsExact(lua_State*, int)` when Is() is lenient
// (strings accept numbers): overloads are tried exactly first, then leniently.
// None of these may raise a Lua error (no luaL_check*, no lua_error): they run
// inside C++ frames. Metamethod-free calls only (lua_raw*, lua_to*, lua_type).
//
// The primary template handles native classes: class types travel as objects
// (engine objects as weak handles, values owned by Lua, singletons by pointer).
#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scripting/Context.h"
#include "scripting/Errors.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"

namespace Framework::Lua {

template <typename T>
struct Stack;

template <typename T>
std::string StackName(lua_State* L) {
    if constexpr (requires { Stack<T>::Name(L); })
        return Stack<T>::Name(L);
    else
        return "value";
}

template <typename T>
bool StackIsExact(lua_State* L, int idx) {
    if constexpr (requires { Stack<T>::IsExact(L, idx); })
        return Stack<T>::IsExact(L, idx);
    else
        return Stack<T>::Is(L, idx);
}

// Pushes any value with its Stack conversion (objects by the rules in PushObjectRef).
template <typename V>
void PushValue(lua_State* L, V&& value);

// ---- native objects ----------------------------------------------------------------

template <typename T>
constexpr bool kIsEngineObject = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;

template <typename T>
void PushObjectPointer(lua_State* L, T* p) {
    using U = std::remove_cv_t<T>;
    U* object = const_cast<U*>(p);
    if constexpr (kIsEngineObject<U>)
        PushEngineObject(L, object, object, TraitsOf<U>());
    else
        PushPointerObject(L, object, TraitsOf<U>());
}

template <typename T>
void DestroyOwned(void* p) {
    try {
        static_cast<T*>(p)->~T();
    } catch (...) {
        // a destructor that throws during collection is ignored
    }
}

// Constructs a T inside a new Lua-owned userdata; leaves it on the stack.
template <typename T, typename... A>
T* PushNewOwned(lua_State* L, A&&... args) {
    void* mem = AllocateOwned(L, TraitsOf<T>(), sizeof(T), alignof(T));
    T* object = new (mem) T(std::forward<A>(args)...);
    CommitOwned(L, -1, object, &DestroyOwned<T>, TraitsOf<T>());
    return object;
}

[[noreturn]] void ThrowObjectError(lua_State* L, int idx, const Resolved& r, const ClassTraits& target);

template <typename T>
T* GetObjectPointer(lua_State* L, int idx, bool allowNil) {
    Resolved r = ResolveObject(L, idx, TraitsOf<T>());
    if (r.status == Resolve::Ok) return static_cast<T*>(r.ptr);
    if (r.status == Resolve::Nil && allowNil) return nullptr;
    ThrowObjectError(L, idx, r, TraitsOf<T>());
}

bool IsObjectOf(lua_State* L, int idx, const ClassTraits& target);

// Primary template: a native class passed as an object.
template <typename T>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type: specialise Framework::Lua::Stack<T>");
    static constexpr bool kNativeObject = true;

    static bool Is(lua_State* L, int idx) { return IsObjectOf(L, idx, TraitsOf<T>()); }
    static T& Get(lua_State* L, int idx) { return *GetObjectPointer<T>(L, idx, false); }
    static std::string Name(lua_State* L) { return ClassNameOf(L, TraitsOf<T>()); }

    // By value: Lua owns a copy (or the moved value).
    static void Push(lua_State* L, const T& value)
        requires std::copy_constructible<T>
    {
        if constexpr (kIsEngineObject<T>)
            PushObjectPointer(L, &value);
        else
            PushNewOwned<T>(L, value);
    }
    static void Push(lua_State* L, T&& value)
        requires(std::move_constructible<T> && !kIsEngineObject<T>)
    {
        PushNewOwned<T>(L, std::move(value));
    }
};

template <typename T>
    requires std::is_class_v<T>
struct Stack<T*> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || IsObjectOf(L, idx, TraitsOf<T>()); }
    static T* Get(lua_State* L, int idx) { return GetObjectPointer<std::remove_cv_t<T>>(L, idx, true); }
    static void Push(lua_State* L, T* p) { PushObjectPointer(L, p); }
    static std::string Name(lua_State* L) { return ClassNameOf(L, TraitsOf<T>()); }
};

template <typename T>
struct Stack<engine::Handle<T>> {
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static engine::Handle<T> Get(lua_State* L, int idx) { return engine::Handle<T>(Stack<T*>::Get(L, idx)); }
    static void Push(lua_State* L, const engine::Handle<T>& h) { PushObjectPointer(L, h.get()); }
    static std::string Name(lua_State* L) { return Stack<T*>::Name(L); }
};

// Lua-owned values handed over through a unique_ptr: the userdata takes the
// object and deletes it when collected.
template <typename T>
void DeleteOwned(void* p) {
    try {
        delete static_cast<T*>(p);
    } catch (...) {
    }
}

template <typename T>
struct Stack<std::unique_ptr<T>> {
    static void Push(lua_State* L, std::unique_ptr<T> p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        (void)AllocateOwned(L, TraitsOf<T>(), 0, 1);
        CommitOwned(L, -1, p.release(), &DeleteOwned<T>, TraitsOf<T>());
    }
    static std::string Name(lua_State* L) { return ClassNameOf(L, TraitsOf<T>()); }
};

// ---- numbers, booleans, strings ---------------------------------------------------------

template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct Stack<T> {
    static bool Is(lua_State* L, int idx) {
        int isnum = 0;
        (void)lua_tointegerx(L, idx, &isnum);
        return isnum != 0;
    }
    static bool IsExact(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER && Is(L, idx); }
    // Like luaL_checkinteger: numbers with an integer value, and numeric strings.
    static T Get(lua_State* L, int idx) {
        int isnum = 0;
        lua_Integer v = lua_tointegerx(L, idx, &isnum);
        if (!isnum) {
            if (lua_type(L, idx) == LUA_TNUMBER) ThrowArgError(idx, "integer", "number has no integer representation");
            ThrowArgError(idx, "integer");
        }
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0 || static_cast<std::make_unsigned_t<lua_Integer>>(v) > std::numeric_limits<T>::max())
                ThrowArgError(idx, "integer", "integer out of range");
        } else if constexpr (sizeof(T) < sizeof(lua_Integer)) {
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
                ThrowArgError(idx, "integer", "integer out of range");
        }
        return static_cast<T>(v);
    }
    static void Push(lua_State* L, T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            // Beyond the signed range a Lua integer would wrap negative: use a float.
            if (v > static_cast<T>(std::numeric_limits<lua_Integer>::max())) {
                lua_pushnumber(L, static_cast<lua_Number>(v));
                return;
            }
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    static std::string Name(lua_State*) { return "integer"; }
};

template <std::floating_point T>
struct Stack<T> {
    static bool Is(lua_State* L, int idx) {
        int isnum = 0;
        (void)lua_tonumberx(L, idx, &isnum);
        return isnum != 0;
    }
    static bool IsExact(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    // Like luaL_checknumber: numbers and numeric strings.
    static T Get(lua_State* L, int idx) {
        int isnum = 0;
        lua_Number v = lua_tonumberx(L, idx, &isnum);
        if (!isnum) ThrowArgError(idx, "number");
        return static_cast<T>(v);
    }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static std::string Name(lua_State*) { return "number"; }
};

template <>
struct Stack<bool> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TBOOLEAN) ThrowArgError(idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
    static std::string Name(lua_State*) { return "boolean"; }
};

// Strings accept numbers and numbers accept numeric strings when converting
// (Lua's own coercion), but overloads are chosen by the exact type first.
template <>
struct Stack<std::string> {
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNUMBER;
    }
    static bool IsExact(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int idx) {
        if (!Is(L, idx)) ThrowArgError(idx, "string");
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return std::string(s, len);
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name(lua_State*) { return "string"; }
};

// Points into the Lua string: valid while the value stays on the stack (a call's arguments).
template <>
struct Stack<std::string_view> {
    static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
    static bool IsExact(lua_State* L, int idx) { return Stack<std::string>::IsExact(L, idx); }
    static std::string_view Get(lua_State* L, int idx) {
        if (!Is(L, idx)) ThrowArgError(idx, "string");
        size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return {s, len};
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<const char*> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<std::string>::Is(L, idx); }
    static bool IsExact(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || Stack<std::string>::IsExact(L, idx);
    }
    static const char* Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        if (!Is(L, idx)) ThrowArgError(idx, "string");
        return lua_tostring(L, idx);
    }
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static std::string Name(lua_State*) { return "string"; }
};
template <>
struct Stack<char*> : Stack<const char*> {};
template <size_t N>
struct Stack<char[N]> {
    static void Push(lua_State* L, const char (&v)[N]) { lua_pushstring(L, v); }
};

template <>
struct Stack<std::nullptr_t> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
    static std::string Name(lua_State*) { return "nil"; }
};

// ---- enums ----------------------------------------------------------------------------------

template <typename E>
    requires std::is_enum_v<E>
struct Stack<E> {
    using U = std::underlying_type_t<E>;
    static bool Is(lua_State* L, int idx) { return Stack<U>::Is(L, idx); }
    static bool IsExact(lua_State* L, int idx) { return Stack<U>::IsExact(L, idx); }
    static E Get(lua_State* L, int idx) { return static_cast<E>(Stack<U>::Get(L, idx)); }
    static void Push(lua_State* L, E v) { Stack<U>::Push(L, static_cast<U>(v)); }
    static std::string Name(lua_State*) { return "integer"; }
};

// ---- optional, containers ---------------------------------------------------------------------

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct Stack<std::optional<T>> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::Is(L, idx); }
    static bool IsExact(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || StackIsExact<T>(L, idx); }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return std::optional<T>(Stack<T>::Get(L, idx));
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            PushValue(L, *v);
        else
            lua_pushnil(L);
    }
    static std::string Name(lua_State* L) { return StackName<T>(L); }
};

// Converts the element at the top of the stack, naming it in a failure.
template <typename T, typename Where>
decltype(auto) GetElement(lua_State* L, int tableIdx, Where&& where) {
    try {
        return Stack<T>::Get(L, -1);
    } catch (const ArgError& e) {
        std::string got = TypeNameAt(L, -1);
        throw ArgError(tableIdx, "table",
                       where() + " is " + (e.detail().empty() ? got : e.detail()) + ", " + e.expected() +
                           " expected");
    }
}

template <typename T, typename A>
struct Stack<std::vector<T, A>> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::vector<T, A> Get(lua_State* L, int idx) {
        if (!Is(L, idx)) ThrowArgError(idx, "table");
        idx = lua_absindex(L, idx);
        std::vector<T, A> out;
        size_t n = lua_rawlen(L, idx);
        out.reserve(n);
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            out.push_back(GetElement<T>(L, idx, [i] { return "element " + std::to_string(i); }));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const std::vector<T, A>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const auto& e : v) {
            PushValue(L, e);
            lua_rawseti(L, -2, ++i);
        }
    }
    static std::string Name(lua_State*) { return "table"; }
};

template <typename Map>
struct MapStack {
    using K = typename Map::key_type;
    using V = typename Map::mapped_type;
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static Map Get(lua_State* L, int idx) {
        if (!Is(L, idx)) ThrowArgError(idx, "table");
        idx = lua_absindex(L, idx);
        Map out;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            // Convert a copy of the key: lua_tolstring on the key itself would break lua_next.
            lua_pushvalue(L, -2);
            K key = GetElement<K>(L, idx, [] { return std::string("a key"); });
            lua_pop(L, 1);
            out.emplace(std::move(key), GetElement<V>(L, idx, [] { return std::string("a value"); }));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const Map& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            PushValue(L, k);
            if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
                lua_pop(L, 1);  // not a valid table key
                continue;
            }
            PushValue(L, v);
            lua_rawset(L, -3);
        }
    }
    static std::string Name(lua_State*) { return "table"; }
};
template <typename K, typename V, typename C, typename A>
struct Stack<std::map<K, V, C, A>> : MapStack<std::map<K, V, C, A>> {};
template <typename K, typename V, typename H, typename E, typename A>
struct Stack<std::unordered_map<K, V, H, E, A>> : MapStack<std::unordered_map<K, V, H, E, A>> {};

// ---- Lua references and generic values ----------------------------------------------------------

template <>
struct Stack<LuaValue> {
    static bool Is(lua_State*, int) { return true; }
    static LuaValue Get(lua_State* L, int idx) { return LuaValue::FromStack(L, idx); }
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "value"; }
};

template <>
struct Stack<LuaRef> {
    static bool Is(lua_State*, int) { return true; }
    static LuaRef Get(lua_State* L, int idx) { return LuaRef(L, idx); }
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "value"; }
};

// nil is accepted as an empty reference (an optional callback or table).
template <>
struct Stack<LuaTable> {
    static bool Is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TTABLE; }
    static LuaTable Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(idx, "table");
        return LuaTable(L, idx);
    }
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "table"; }
};

template <>
struct Stack<LuaFunction> {
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TFUNCTION;
    }
    static LuaFunction Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (lua_type(L, idx) != LUA_TFUNCTION) ThrowArgError(idx, "function");
        return LuaFunction(L, idx);
    }
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "function"; }
};

// std::function: a Lua function arriving here is wrapped (called protected;
// errors are reported and the callback returns R{}). Native functions pushed
// to Lua become callable Lua functions. Defined in Call.h / Invoke.h.
template <typename R, typename... A>
struct Stack<std::function<R(A...)>>;

// ---- tuples (several return values) ----------------------------------------------------------------

template <typename T>
struct IsTuple : std::false_type {};
template <typename... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// ---- pushing ---------------------------------------------------------------------------------------

template <typename V>
void PushValue(lua_State* L, V&& value) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_array_v<std::remove_reference_t<V>>) {
        lua_pushstring(L, value);
    } else if constexpr (requires { Stack<D>::kNativeObject; }) {
        if constexpr (kIsEngineObject<D>)
            PushObjectPointer(L, &value);
        else if constexpr (std::is_lvalue_reference_v<V> && !std::copy_constructible<D>)
            PushObjectPointer(L, &value);
        else
            Stack<D>::Push(L, std::forward<V>(value));
    } else {
        Stack<D>::Push(L, std::forward<V>(value));
    }
}

// A return value: like PushValue, except that a non-const reference to a
// native object is pushed as that object (singletons' Instance()) rather than a copy.
template <typename R, typename V>
int PushReturn(lua_State* L, V&& value) {
    using D = std::remove_cvref_t<R>;
    if constexpr (IsTuple<D>::value) {
        return std::apply(
            [L](auto&&... parts) {
                (PushValue(L, std::forward<decltype(parts)>(parts)), ...);
                return static_cast<int>(sizeof...(parts));
            },
            std::forward<V>(value));
    } else if constexpr (requires { Stack<D>::kNativeObject; } && std::is_lvalue_reference_v<R> &&
                         !std::is_const_v<std::remove_reference_t<R>>) {
        PushObjectPointer(L, &value);
        return 1;
    } else {
        PushValue(L, std::forward<V>(value));
        return 1;
    }
}

}  // namespace Framework::Lua
