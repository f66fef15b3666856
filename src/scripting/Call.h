/*
 * Moves values between native code and Lua while keeping the Lua stack balanced. An operation
 * takes the state from its reference, fails early if that is gone, notes the stack top, pushes its
 * operands, and after the access converts the result and restores the top. Set and RawSet share
 * SetField, GetOr builds on Get, and the std::function conversion builds on LuaFunction::Call,
 * which is where a failure turns into a default value.
 */
#pragma once
// Calling Lua from native code: LuaFunction::Call, LuaTable access and the
// std::function conversion. Every call is protected with a traceback handler;
// a Lua error is reported (logged) and comes back as the failure.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "scripting/Invoke.h"
#include "scripting/LuaRef.h"
#include "scripting/Stack.h"

namespace Framework::Lua {

namespace detail {

// Turns the exceptions a conversion can throw into a failed Result, prefixed with what. The value
// stays on the stack, so the caller has to restore the top.
template <typename V>
base::Result<V> ConvertTop(lua_State* L, const char* what) {
    try {
        return base::Result<V>(Stack<std::remove_cvref_t<V>>::Get(L, -1));
    } catch (const ArgError& e) {
        return base::Fail(std::string(what) + ": " +
                          (e.detail().empty() ? e.expected() + " expected, got " + TypeNameAt(L, -1) : e.detail()));
    } catch (const DestroyedError& e) {
        return base::Fail(std::string(what) + ": destroyed " + e.className());
    } catch (const std::exception& e) {
        return base::Fail(std::string(what) + ": " + e.what());
    }
}

// An empty reference never had a value; a non-empty one without a state has outlived its
// environment.
inline base::Error Disposed(const LuaRef& ref) {
    return base::Fail(ref.empty() ? "no Lua value" : "the Lua environment has been disposed");
}

}  // namespace detail

template <typename R, typename... A>
base::Result<R> LuaFunction::Call(A&&... args) const {
    static_assert(!std::is_reference_v<R>, "Call<R>: return objects by pointer (Call<T*>)");
    const Cell* cell = cell_.get();
    lua_State* L = cell ? cell->anchor->L : nullptr;
    if (!L) return detail::Disposed(*this);
    CallScope scope(cell->anchor->context);
    int top = lua_gettop(L);
    // Room for the handler, the function and the arguments plus one spare slot: two arguments ask
    // for 5.
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 3)) return base::Fail("Lua stack overflow");
    lua_pushcfunction(L, &TracebackHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell->ref);
    try {
        (PushValue(L, std::forward<A>(args)), ...);
    } catch (const std::exception& e) {
        // Drops the handler, the function and whatever arguments were pushed before the one that
        // failed.
        lua_settop(L, top);
        return base::Fail(std::string("cannot pass the arguments: ") + e.what());
    }
    // The traceback handler sits at top + 1, below the function, where lua_pcall does not remove
    // it.
    int status = lua_pcall(L, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, top + 1);
    if (status != LUA_OK) {
        // The error value is still on the stack here, so the report has to come before the top is
        // restored.
        std::string error = ReportCallError(L, status);
        lua_settop(L, top);
        return base::Fail(std::move(error));
    }
    if constexpr (std::is_void_v<R>) {
        lua_settop(L, top);
        return base::Ok();
    } else {
        base::Result<R> result = detail::ConvertTop<R>(L, "bad result");
        lua_settop(L, top);
        return result;
    }
}

template <typename Sig>
std::function<Sig> LuaFunction::As() const {
    // An empty reference gives an empty std::function, which callers can test, instead of a
    // wrapper whose calls would all fail.
    if (empty()) return {};
    return Stack<std::function<Sig>>::Wrap(*this);
}

template <typename V, typename K>
base::Result<V> LuaTable::Get(const K& key) const {
    lua_State* L = state();
    if (!L) return detail::Disposed(*this);
    CallScope scope(BridgeContext::Of(L));
    int top = lua_gettop(L);
    PushOwn();
    // Only a metatable can make a read run script code and raise an error, so a plain table takes
    // the cheaper raw path without lua_pcall.
    if (lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, &TracebackHandler);
        lua_pushcfunction(L, &ProtectedGet);
        lua_pushvalue(L, top + 1);
        PushValue(L, key);
        // The table is at top + 1 and the handler at top + 2; ProtectedGet receives a copy of the
        // table and the key as its two arguments.
        int status = lua_pcall(L, 2, 1, top + 2);
        if (status != LUA_OK) {
            std::string error = ReportCallError(L, status);
            lua_settop(L, top);
            return base::Fail(std::move(error));
        }
    } else {
        PushValue(L, key);
        lua_rawget(L, top + 1);
    }
    base::Result<V> result = detail::ConvertTop<V>(L, "bad field");
    lua_settop(L, top);
    return result;
}

// The fallback covers every failure: a script error, a value of the wrong type or a disposed
// environment. A missing key counts only if V rejects nil; a std::function accepts it, so the
// result is then an empty function, not the fallback.
template <typename V, typename K>
V LuaTable::GetOr(const K& key, V fallback) const {
    base::Result<V> r = Get<V>(key);
    return r.ok() ? std::move(r).value() : std::move(fallback);
}

// Ignores metatables, so no script code runs and no protected call is made.
template <typename V, typename K>
base::Result<V> LuaTable::RawGet(const K& key) const {
    lua_State* L = state();
    if (!L) return detail::Disposed(*this);
    CallScope scope(BridgeContext::Of(L));
    int top = lua_gettop(L);
    PushOwn();
    PushValue(L, key);
    lua_rawget(L, top + 1);
    base::Result<V> result = detail::ConvertTop<V>(L, "bad field");
    lua_settop(L, top);
    return result;
}

namespace detail {
// table[key] = value under lua_pcall (`setter` is ProtectedSet or ProtectedRawSet).
template <typename K, typename V>
base::Status SetField(const LuaTable& table, lua_State* L, lua_CFunction setter, const K& key, V&& value) {
    CallScope scope(BridgeContext::Of(L));
    int top = lua_gettop(L);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushcfunction(L, setter);
    table.Push(L);
    try {
        PushValue(L, key);
        PushValue(L, std::forward<V>(value));
    } catch (const std::exception& e) {
        lua_settop(L, top);
        return base::Fail(std::string("cannot set the field: ") + e.what());
    }
    // The three arguments are the table, the key and the value, in the order they were pushed.
    int status = lua_pcall(L, 3, 0, top + 1);
    if (status != LUA_OK) {
        std::string error = ReportCallError(L, status);
        lua_settop(L, top);
        return base::Fail(std::move(error));
    }
    lua_settop(L, top);
    return base::Ok();
}
}  // namespace detail

template <typename K, typename V>
base::Status LuaTable::Set(const K& key, V&& value) const {
    lua_State* L = state();
    if (!L) return detail::Disposed(*this);
    return detail::SetField(*this, L, &ProtectedSet, key, std::forward<V>(value));
}

template <typename K, typename V>
base::Status LuaTable::RawSet(const K& key, V&& value) const {
    lua_State* L = state();
    if (!L) return detail::Disposed(*this);
    // Even a raw store runs protected, because Lua raises an error for a nil or NaN key.
    return detail::SetField(*this, L, &ProtectedRawSet, key, std::forward<V>(value));
}

// ---- std::function <-> Lua functions ---------------------------------------------

template <typename R, typename... A>
struct Stack<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;

    // Nil is accepted as well, since it stands for an empty function in both directions.
    static bool Is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || lua_type(L, idx) == LUA_TFUNCTION;
    }
    static Fn Get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (lua_type(L, idx) != LUA_TFUNCTION) ThrowArgError(idx, "function");
        return Wrap(LuaFunction(L, idx));
    }
    // A native callable that calls the Lua function protected. A failure is
    // reported by the call and gives R{}.
    static Fn Wrap(LuaFunction f) {
        // The callable owns its reference to the Lua function, so it may outlive the environment;
        // calls then fail and give R{}. A non-void R must be default constructible.
        return [f = std::move(f)](A... args) -> R {
            if constexpr (std::is_void_v<R>) {
                (void)f.template Call<void>(std::forward<A>(args)...);
            } else {
                base::Result<R> r = f.template Call<R>(std::forward<A>(args)...);
                if (r.ok()) return std::move(r).value();
                return R{};
            }
        };
    }
    // A Lua function that was converted to a std::function comes back as a new native closure
    // around it, not as the original function value, so comparing the two in Lua gives false.
    static void Push(lua_State* L, const Fn& fn) {
        if (!fn)
            lua_pushnil(L);
        else
            PushFunction<CallKind::Static>(L, fn, "native callback");
    }
    static std::string Name(lua_State*) { return "function"; }
};

}  // namespace Framework::Lua
