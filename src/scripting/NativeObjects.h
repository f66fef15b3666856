#pragma once
// Native objects in Lua: the userdata layout (ObjectHeader), and pushing,
// recognising, resolving and casting those objects on the stack.
#include <cstddef>
#include <cstdint>

#include "engine/core/Object.h"
#include "scripting/ClassInfo.h"
#include "scripting/ClassTraits.h"
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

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

}  // namespace Framework::Lua
