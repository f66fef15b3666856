#pragma once
// The bridge's per-state bookkeeping: BridgeContext, the registered classes,
// overload sets, loaders and error reporter of one lua_State.
//
// Every lua_State the bridge works with has a BridgeContext, reachable in O(1)
// through the state's extra space (coroutines share their main state's). The
// context is created and destroyed by LuaEnv; nothing here is process-wide.
//
// This header also brings in the parts the context's users need with it: class
// traits and records, native objects on the stack, type names, Lua errors,
// overloads and the protected-call helpers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/Result.h"
#include "scripting/ClassInfo.h"
#include "scripting/ClassTraits.h"
#include "scripting/LuaError.h"
#include "scripting/LuaInclude.h"
#include "scripting/NativeObjects.h"
#include "scripting/Overloads.h"
#include "scripting/ProtectedCalls.h"
#include "scripting/TypeNames.h"

namespace Framework::Lua {

class BridgeContext;
class LuaEnv;

// Keeps a closed state from being touched: references hold the anchor and
// find `L` null once the environment has been disposed.
struct StateAnchor {
    lua_State* L = nullptr;
    BridgeContext* context = nullptr;
};

// A native script loader: given a module name ("ui.login.view") it returns the
// chunk's text, nothing when it does not know the module (the next searcher
// tries), or an error (the require fails with it). It may rewrite the name,
// which becomes the chunk's name in messages ("ui/login/view").
using Loader = std::function<base::Result<std::optional<std::string>>(std::string& name)>;

class BridgeContext {
public:
    explicit BridgeContext(lua_State* L);
    ~BridgeContext();
    BridgeContext(const BridgeContext&) = delete;
    BridgeContext& operator=(const BridgeContext&) = delete;

    static BridgeContext* Of(lua_State* L) { return *static_cast<BridgeContext**>(lua_getextraspace(L)); }

    lua_State* main() const { return main_; }
    const std::shared_ptr<StateAnchor>& anchor() const { return anchor_; }

    ClassInfo* Find(const void* key) const {
        auto it = classes_.find(key);
        return it == classes_.end() ? nullptr : it->second.get();
    }
    ClassInfo* FindByType(const std::type_info& type) const;
    // The class of `traits`, created (unnamed, unregistered) on first use.
    ClassInfo& Ensure(lua_State* L, const ClassTraits& traits);
    // Switches the class (and the classes deriving from it) to the __index
    // function, once it has properties.
    void UseIndexFunction(lua_State* L, ClassInfo& info);
    // Gives a class its Lua name (updates __name of its metatables).
    void Rename(ClassInfo& info, const std::string& name);

    // The overload sets of functions registered in one table (by the table's identity).
    std::unordered_map<std::string, OverloadSet*>& OverloadsOf(const void* table) { return overloadsByTable_[table]; }
    OverloadSet* NewOverloadSet();
    // Keeps a value (bound callables) alive for the life of the state; pops it.
    void Anchor(lua_State* L);

    int cacheRef() const { return cache_; }

    void Report(const LuaError& error) const;
    void SetReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

    // Native -> Lua calls in progress. An environment disposed during one hands
    // the state and this context to `pendingClose`; the outermost call closes them.
    int callDepth = 0;
    std::unique_ptr<BridgeContext> pendingClose;

    // The loaders the environment's searcher asks, in order.
    std::vector<Loader> loaders;

private:
    lua_State* main_;
    std::shared_ptr<StateAnchor> anchor_;
    std::unordered_map<const void*, std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::vector<std::unique_ptr<OverloadSet>> overloads_;
    std::unordered_map<const void*, std::unordered_map<std::string, OverloadSet*>> overloadsByTable_;
    int cache_ = LUA_NOREF;    // weak-valued: object id -> userdata
    int anchors_ = LUA_NOREF;  // strong: bound callables
    ErrorReporter reporter_;
};

}  // namespace Framework::Lua
