// Native objects on the Lua stack: recognising our userdata, casting and
// resolving them, and pushing pointers, engine objects and owned values.
#include "scripting/NativeObjects.h"

#include <cstdint>
#include <new>

#include "scripting/Context.h"

namespace Framework::Lua {

ObjectView ViewObject(lua_State* L, int idx) {
    // lua_touserdata also answers light userdata, which has no per-value
    // metatable and so never carries our tag.
    void* ud = lua_touserdata(L, idx);
    // lua_getmetatable pushes nothing when there is no metatable, so this early return leaves the
    // stack balanced.
    if (!ud || !lua_getmetatable(L, idx)) return {};
    lua_rawgetp(L, -1, ClassTag());
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    // Drops the tag entry and the metatable before the null check, so both outcomes restore the
    // stack. A missing tag reads as nil, which gives a null cls.
    lua_pop(L, 2);
    if (!cls) return {};
    return {static_cast<ObjectHeader*>(ud), cls};
}

void* CastObject(ClassInfo* from, void* p, const ClassTraits& target) {
    if (!p) return nullptr;
    if (from->traits->key == target.key) return p;
    // Searches the registered bases depth first. Each upcast adjusts the pointer, because a base
    // may lie at an offset inside the object.
    for (const BaseLink& link : from->bases) {
        if (void* r = CastObject(link.base, link.upcast(p), target)) return r;
    }
    // With no registered path, two engine classes can still be related through their common
    // engine::Object.
    if (target.engineObject && from->traits->engineObject) return target.castObject(from->traits->asObject(p));
    return nullptr;
}

Resolved ResolveObject(lua_State* L, int idx, const ClassTraits& target) {
    ObjectView view = ViewObject(L, idx);
    // Nil or a missing argument is reported apart from a wrong type, so callers can treat an
    // absent object differently.
    if (!view.header) return {nullptr, lua_isnoneornil(L, idx) ? Resolve::Nil : Resolve::WrongType, nullptr};
    void* live = LivePointer(view.header);
    if (!live) return {nullptr, Resolve::Destroyed, view.cls};
    void* p = view.cls->traits->key == target.key ? live : CastObject(view.cls, live, target);
    return {p, p ? Resolve::Ok : Resolve::WrongType, view.cls};
}

void PushPointerObject(lua_State* L, void* p, const ClassTraits& traits) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    BridgeContext* ctx = BridgeContext::Of(L);
    void* identity = const_cast<void*>(traits.identity(p));
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->cacheRef());
    if (lua_rawgetp(L, -1, identity) == LUA_TUSERDATA) {
        ObjectView view = ViewObject(L, -1);
        // The cached userdata may describe the same identity as another class, so it is reused
        // only if casting it gives exactly p. Otherwise a new userdata takes over the cache entry.
        if (view.header && CastObject(view.cls, view.header->ptr, traits) == p) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    ClassInfo& cls = ctx->Ensure(L, traits);
    auto* h = static_cast<ObjectHeader*>(lua_newuserdata(L, sizeof(ObjectHeader)));
    new (h) ObjectHeader{p, nullptr, 0, 0, ObjectKind::Pointer, true};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    // The stack holds cache, userdata and a copy, so the cache is at -3. Storing pops the copy,
    // and removing the cache then leaves just the userdata.
    lua_rawsetp(L, -3, identity);
    lua_remove(L, -2);
}

void PushEngineObject(lua_State* L, engine::Object* object, void* asStatic, const ClassTraits& traits) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    BridgeContext* ctx = BridgeContext::Of(L);
    auto id = static_cast<lua_Integer>(object->instance_id());
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx->cacheRef());
    if (lua_rawgeti(L, -1, id) == LUA_TUSERDATA) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // Prefer the most derived registered class, so its members are reachable
    // whatever static type the native code pushed the object as.
    ClassInfo* cls = nullptr;
    void* ptr = asStatic;
    const std::type_info& dynamic = typeid(*object);
    if (dynamic != *traits.type) {
        ClassInfo* derived = ctx->FindByType(dynamic);
        // An unregistered dynamic type, or one without fromObject, falls back to the static class
        // passed in.
        if (derived && derived->traits->fromObject) {
            cls = derived;
            // The pointer must change along with the class, since later casts read the header's
            // ptr as an object of exactly that class.
            ptr = derived->traits->fromObject(object);
        }
    }
    if (!cls) cls = &ctx->Ensure(L, traits);
    auto* h = static_cast<ObjectHeader*>(lua_newuserdata(L, sizeof(ObjectHeader)));
    new (h) ObjectHeader{ptr, nullptr, object->slot(), object->generation(), ObjectKind::Handle, true};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, id);
    lua_remove(L, -2);
}

void* AllocateOwned(lua_State* L, const ClassTraits& traits, size_t size, size_t align) {
    ClassInfo& cls = BridgeContext::Of(L)->Ensure(L, traits);
    // Lua aligns the block for the header at best, so stricter payloads get slack for rounding up.
    // With a 32-byte header, size 40 and align 32, the total is 32 + 40 + 31 = 103.
    size_t total = sizeof(ObjectHeader) + size + (align > alignof(ObjectHeader) ? align - 1 : 0);
    auto* raw = static_cast<char*>(lua_newuserdata(L, total));
    // Stays not alive until CommitOwned, so LivePointer returns null if construction never
    // finishes.
    new (raw) ObjectHeader{nullptr, nullptr, 0, 0, ObjectKind::Owned, false};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.ownedMetatable);
    lua_setmetatable(L, -2);
    auto payload = reinterpret_cast<uintptr_t>(raw + sizeof(ObjectHeader));
    // Rounds up to the next multiple of align, which must be a power of two: 0x1030 with align 32
    // becomes 0x1040.
    payload = (payload + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    return reinterpret_cast<void*>(payload);
}

void CommitOwned(lua_State* L, int idx, void* object, void (*destroy)(void*), const ClassTraits& traits) {
    // Made absolute because the pushes below would shift a relative index.
    idx = lua_absindex(L, idx);
    auto* h = static_cast<ObjectHeader*>(lua_touserdata(L, idx));
    h->ptr = object;
    h->destroy = destroy;
    h->alive = true;
    if (traits.engineObject) {
        // Later pushes of the same object from native code find this userdata.
        engine::Object* o = traits.asObject(object);
        h->slot = o->slot();
        h->generation = o->generation();
        lua_rawgeti(L, LUA_REGISTRYINDEX, BridgeContext::Of(L)->cacheRef());
        lua_pushvalue(L, idx);
        lua_rawseti(L, -2, static_cast<lua_Integer>(o->instance_id()));
        lua_pop(L, 1);
    }
}

}  // namespace Framework::Lua
