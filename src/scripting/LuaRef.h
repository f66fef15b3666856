#pragma once
// References from native code into a Lua environment.
//
// A LuaRef keeps one Lua value alive through the registry for as long as any
// copy of it exists (copies share one registry slot). It never touches a
// closed state: once the environment is disposed every reference reads as
// invalid, calls fail with an error value, and dropping the last copy is a
// no-op. Main thread only, like everything that talks to Lua.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "scripting/Context.h"

namespace Framework::Lua {

class LuaValue;

class LuaRef {
public:
    LuaRef() = default;
    // References the value at `idx` (nil makes an empty reference).
    LuaRef(lua_State* L, int idx);

    // True while it refers to a value in a live environment.
    bool valid() const { return cell_ && cell_->anchor->L != nullptr; }
    explicit operator bool() const { return valid(); }
    bool empty() const { return !cell_; }
    void reset() { cell_.reset(); }

    // The environment's main state, or null (empty reference, disposed environment).
    lua_State* state() const { return valid() ? cell_->anchor->L : nullptr; }
    // LUA_TTABLE, LUA_TFUNCTION ...; LUA_TNIL when empty.
    int type() const { return cell_ ? cell_->type : LUA_TNIL; }
    // The identity of the referenced table, function or userdata.
    const void* identity() const { return cell_ ? cell_->ptr : nullptr; }

    // Pushes the value onto L (a state of the same environment), or nil.
    void Push(lua_State* L) const;

    // Same Lua value (identity), same environment.
    friend bool operator==(const LuaRef& a, const LuaRef& b);

    // Identity hash, consistent with ==.
    size_t Hash() const;

protected:
    struct Cell {
        std::shared_ptr<StateAnchor> anchor;
        int ref = LUA_NOREF;
        int type = LUA_TNIL;
        const void* ptr = nullptr;
        ~Cell();
    };
    std::shared_ptr<Cell> cell_;

    // Pushes the value onto its own main state; false (nothing pushed) if invalid.
    bool PushOwn() const;
};

// A Lua table held by native code. Get/Set honour metamethods and are
// protected; Raw* bypass them.
class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    LuaTable(lua_State* L, int idx);  // idx must hold a table

    // Value conversions are defined in Call.h (templates over Stack<T>).
    template <typename V = LuaValue, typename K>
    base::Result<V> Get(const K& key) const;
    template <typename V, typename K>
    V GetOr(const K& key, V fallback) const;
    template <typename K, typename V>
    base::Status Set(const K& key, V&& value) const;
    template <typename V = LuaValue, typename K>
    base::Result<V> RawGet(const K& key) const;
    template <typename K, typename V>
    base::Status RawSet(const K& key, V&& value) const;

    // Raw length (the border of the sequence part).
    size_t Length() const;
    // Every key/value pair (raw, unspecified order).
    void ForEach(const std::function<void(const LuaValue& key, const LuaValue& value)>& visit) const;
};

// A Lua function held by native code. Every call is protected: a Lua error is
// reported (logged with its traceback) and returned as the failure.
class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    LuaFunction(lua_State* L, int idx);  // idx must hold a function (or a callable value)

    // Call(args...) -> base::Result<R> (base::Status for void). Defined in Call.h.
    template <typename R = void, typename... A>
    base::Result<R> Call(A&&... args) const;

    // Calls with an argument list; returns every result.
    base::Result<std::vector<LuaValue>> Invoke(const std::vector<LuaValue>& args) const;

    // A typed callable (errors are reported and give R{}). Defined in Call.h.
    template <typename Sig>
    std::function<Sig> As() const;
};

// RAII guard around a native -> Lua call: counts nesting so that an
// environment disposed from inside a call is closed only when the outermost
// call has returned.
class CallScope {
public:
    explicit CallScope(BridgeContext* ctx) : ctx_(ctx) { ++ctx_->callDepth; }
    ~CallScope() {
        if (--ctx_->callDepth == 0 && ctx_->pendingClose) ClosePending(ctx_);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    BridgeContext* ctx_;
};

}  // namespace Framework::Lua
