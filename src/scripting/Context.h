#pragma once
// The bridge's per-state bookkeeping: registered classes, the userdata layout
// of native objects, and pushing/resolving those objects.
//
// Every lua_State the bridge works with has a BridgeContext, reachable in O(1)
// through the state's extra space (coroutines share their main state's). The
// context is created and destroyed by LuaEnv; nothing here is process-wide.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/Result.h"
#include "engine/core/Object.h"
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

class BridgeContext;
class LuaEnv;
struct OverloadSet;

// One address per C++ type: the key of that type in every context.
template <typename T>
struct TypeTag {
    static constexpr char id = 0;
};
template <typename T>
constexpr const void* TypeKey() {
    return &TypeTag<std::remove_cv_t<T>>::id;
}

// What the bridge needs to know about a C++ class, independent of any state.
struct ClassTraits {
    const void* key = nullptr;
    const std::type_info* type = nullptr;
    bool engineObject = false;
    // For engine objects: the object as engine::Object, and back (static casts).
    engine::Object* (*asObject)(void*) = nullptr;
    void* (*fromObject)(engine::Object*) = nullptr;
    // For engine objects: the object as this class from any engine::Object (what a
    // dynamic_cast gives, answered by engine::ObjectCast's per-type table), null if it is not one.
    void* (*castObject)(engine::Object*) = nullptr;
    // The address that identifies the object (its most derived address).
    const void* (*identity)(void*) = nullptr;
};

template <typename T>
const ClassTraits& TraitsOf() {
    using U = std::remove_cv_t<T>;
    static const ClassTraits traits = [] {
        ClassTraits t;
        t.key = TypeKey<U>();
        t.type = &typeid(U);
        t.engineObject = std::is_base_of_v<engine::Object, U>;
        if constexpr (std::is_base_of_v<engine::Object, U>) {
            t.asObject = [](void* p) -> engine::Object* { return static_cast<U*>(p); };
            t.fromObject = [](engine::Object* o) -> void* { return static_cast<U*>(o); };
            t.castObject = [](engine::Object* o) -> void* { return engine::ObjectCast<U>(o); };
        }
        t.identity = [](void* p) -> const void* {
            if constexpr (std::is_polymorphic_v<U>)
                return dynamic_cast<const void*>(static_cast<U*>(p));
            else
                return p;
        };
        return t;
    }();
    return traits;
}

// How a native object sits in its userdata.
enum class ObjectKind : uint8_t {
    Pointer,  // a process-lifetime object (singletons), referenced by address
    Handle,   // an engine-owned object, referenced weakly by slot + generation
    Owned,    // a value that lives inside the userdata; destroyed by __gc
};

struct ObjectHeader {
    void* ptr = nullptr;                 // the object, as its class (ClassInfo)
    void (*destroy)(void*) = nullptr;    // Owned: destroys the payload
    uint32_t slot = 0;                   // engine objects: the handle
    uint32_t generation = 0;
    ObjectKind kind = ObjectKind::Pointer;
    bool alive = false;                  // Owned: constructed and not yet collected
};

// The object an ObjectHeader points at, or null when it no longer exists.
inline void* LivePointer(const ObjectHeader* h) {
    switch (h->kind) {
        case ObjectKind::Pointer: return h->ptr;
        case ObjectKind::Handle: return engine::ObjectRegistry::Lookup(h->slot, h->generation) ? h->ptr : nullptr;
        case ObjectKind::Owned: return h->alive ? h->ptr : nullptr;
    }
    return nullptr;
}

struct BaseLink {
    struct ClassInfo* base;
    void* (*upcast)(void*);
};

// A class as one state knows it: its metatables and member tables.
struct ClassInfo {
    const ClassTraits* traits = nullptr;
    std::string name;           // full Lua name ("Game.Camera.FollowCamera") or the C++ name
    bool registered = false;    // reachable from Lua by name
    std::vector<BaseLink> bases;
    int metatable = LUA_NOREF;       // for Pointer and Handle userdata
    int ownedMetatable = LUA_NOREF;  // for Owned userdata (has __gc)
    int methods = LUA_NOREF;         // name -> function
    int getters = LUA_NOREF;         // name -> function(self)
    int setters = LUA_NOREF;         // name -> function(self, value)
    int classTable = LUA_NOREF;      // the static table, once registered
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    // Instance lookup: __index is the methods table until the class (or the
    // base its lookup follows) has properties; then a function that also asks getters.
    bool indexFunction = false;
    std::vector<ClassInfo*> derived;  // classes whose lookup follows this one
};

// Keeps a closed state from being touched: references hold the anchor and
// find `L` null once the environment has been disposed.
struct StateAnchor {
    lua_State* L = nullptr;
    BridgeContext* context = nullptr;
};

struct LuaError {
    std::string message;
    std::string traceback;
    // Message and traceback in one text, as callers receive it.
    std::string Full() const { return traceback.empty() ? message : message + "\n" + traceback; }
};
using ErrorReporter = std::function<void(const LuaError&)>;

// A native script loader: given a module name ("ui.login.view") it returns the
// chunk's text, nothing when it does not know the module (the next searcher
// tries), or an error (the require fails with it). It may rewrite the name,
// which becomes the chunk's name in messages ("ui/login/view").
using Loader = std::function<base::Result<std::optional<std::string>>(std::string& name)>;

// One candidate of an overloaded function.
struct Candidate {
    int (*run)(lua_State*, void*) = nullptr;            // converts, calls, pushes; -1 on error
    bool (*match)(lua_State*, int, bool) = nullptr;     // (L, nargs, strict)
    void* data = nullptr;                               // the bound callable
    std::string signature;                              // "(number, string)"
};

struct OverloadSet {
    std::vector<Candidate> candidates;
    int Dispatch(lua_State* L) const noexcept;
};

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

// ---- native objects on the stack --------------------------------------------

// The header of one of our object userdata at `idx` and its class, or null.
struct ObjectView {
    ObjectHeader* header = nullptr;
    ClassInfo* cls = nullptr;
};
ObjectView ViewObject(lua_State* L, int idx);

enum class Resolve : uint8_t { Ok, Nil, WrongType, Destroyed };
struct Resolved {
    void* ptr = nullptr;
    Resolve status = Resolve::WrongType;
    ClassInfo* cls = nullptr;  // the object's class (for messages)
};

// The object at `idx` as `target`, with a status explaining a failure.
Resolved ResolveObject(lua_State* L, int idx, const ClassTraits& target);
// Casts an object of class `from` (pointer `p`) to `target`; null if unrelated.
void* CastObject(ClassInfo* from, void* p, const ClassTraits& target);

void PushPointerObject(lua_State* L, void* p, const ClassTraits& traits);
void PushEngineObject(lua_State* L, engine::Object* object, void* asStatic, const ClassTraits& traits);

// Owned objects: Allocate leaves the userdata on the stack and returns storage
// for the payload; Commit marks it constructed (call it right after placement new).
void* AllocateOwned(lua_State* L, const ClassTraits& traits, size_t size, size_t align);
void CommitOwned(lua_State* L, int idx, void* object, void (*destroy)(void*), const ClassTraits& traits);

// A name for messages: the registered name of the class or the C++ type name.
std::string ClassNameOf(lua_State* L, const ClassTraits& traits);
// "number", "nil", "no value", or the class name of one of our objects.
std::string TypeNameAt(lua_State* L, int idx);
std::string Demangle(const char* name);

// Raises the message on top of the stack as a Lua error, prefixed with the
// caller's position. Must be called from a frame with no live C++ objects.
int RaiseError(lua_State* L);

// The message handler for protected calls: message + traceback.
int TracebackHandler(lua_State* L);

// Table access run under lua_pcall (metamethods may raise): (t, k) -> t[k];
// (t, k, v) -> t[k] = v; the raw variant of the latter.
int ProtectedGet(lua_State* L);
int ProtectedSet(lua_State* L);
int ProtectedRawSet(lua_State* L);

// Closes the state of a context whose environment was disposed during a call.
void ClosePending(BridgeContext* ctx);

// Splits what TracebackHandler produced and reports it; returns the full text.
std::string ReportCallError(lua_State* L, int status);

}  // namespace Framework::Lua
