#include "scripting/Context.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"

namespace Framework::Lua {

namespace {

// Marks our metatables: metatable[&kClassTag] = lightuserdata(ClassInfo*).
constexpr char kClassTag = 0;
void* ClassTag() { return const_cast<char*>(&kClassTag); }

// obj.key for classes with properties: methods first, then property getters
// (classes without properties use the methods table itself as __index).
// Upvalues: methods, getters.
// Written without C++ objects so that a getter's Lua error can unwind through it.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_gettable(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    if (lua_gettable(L, lua_upvalueindex(2)) == LUA_TNIL) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// obj.key = value: property setters. Upvalues: setters, getters.
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_gettable(L, lua_upvalueindex(1)) == LUA_TNIL) {
        ObjectView view = ViewObject(L, 1);
        const char* cls = view.cls ? view.cls->name.c_str() : "object";
        const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
        lua_pushvalue(L, 2);
        bool readable = lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL;
        lua_pushfstring(L, readable ? "property '%s' of %s is read-only" : "%s has no writable member '%s'",
                        readable ? key : cls, readable ? cls : key);
        return RaiseError(L);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

int InstanceToString(lua_State* L) {
    ObjectView view = ViewObject(L, 1);
    if (!view.header) {
        lua_pushstring(L, "native object");
        return 1;
    }
    void* live = LivePointer(view.header);
    if (live)
        lua_pushfstring(L, "%s: %p", view.cls->name.c_str(), live);
    else
        lua_pushfstring(L, "%s: destroyed", view.cls->name.c_str());
    return 1;
}

// The collector's call, but reachable as a value: only a userdata of one of our
// classes is taken for an object header.
int OwnedGc(lua_State* L) {
    ObjectHeader* h = ViewObject(L, 1).header;
    if (h && h->kind == ObjectKind::Owned && h->alive) {
        h->alive = false;
        if (h->destroy) h->destroy(h->ptr);
    }
    return 0;
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

void PushIndexFunction(lua_State* L, const ClassInfo& info) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.methods);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.getters);
    lua_pushcclosure(L, &InstanceIndex, 2);
}

}  // namespace

// ---- context -----------------------------------------------------------------

BridgeContext::BridgeContext(lua_State* L) : main_(L), anchor_(std::make_shared<StateAnchor>()) {
    *static_cast<BridgeContext**>(lua_getextraspace(L)) = this;
    anchor_->L = L;
    anchor_->context = this;

    lua_createtable(L, 0, 64);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    cache_ = NewRef(L);

    lua_newtable(L);
    anchors_ = NewRef(L);
}

BridgeContext::~BridgeContext() {
    anchor_->L = nullptr;
    anchor_->context = nullptr;
}

ClassInfo* BridgeContext::FindByType(const std::type_info& type) const {
    auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : it->second;
}

ClassInfo& BridgeContext::Ensure(lua_State* L, const ClassTraits& traits) {
    if (ClassInfo* found = Find(traits.key)) return *found;
    auto owned = std::make_unique<ClassInfo>();
    ClassInfo& info = *owned;
    info.traits = &traits;
    info.name = Demangle(traits.type->name());

    lua_newtable(L);
    info.methods = NewRef(L);
    lua_newtable(L);
    info.getters = NewRef(L);
    lua_newtable(L);
    info.setters = NewRef(L);

    for (int owning = 0; owning < 2; ++owning) {
        lua_createtable(L, 0, 6);
        lua_pushlightuserdata(L, &info);
        lua_rawsetp(L, -2, ClassTag());
        lua_pushstring(L, info.name.c_str());
        lua_setfield(L, -2, "__name");
        lua_rawgeti(L, LUA_REGISTRYINDEX, info.methods);
        lua_setfield(L, -2, "__index");
        lua_rawgeti(L, LUA_REGISTRYINDEX, info.setters);
        lua_rawgeti(L, LUA_REGISTRYINDEX, info.getters);
        lua_pushcclosure(L, &InstanceNewIndex, 2);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, &InstanceToString);
        lua_setfield(L, -2, "__tostring");
        if (owning) {
            lua_pushcfunction(L, &OwnedGc);
            lua_setfield(L, -2, "__gc");
            info.ownedMetatable = NewRef(L);
        } else {
            info.metatable = NewRef(L);
        }
    }

    byType_.emplace(std::type_index(*traits.type), &info);
    classes_.emplace(traits.key, std::move(owned));
    return info;
}

void BridgeContext::UseIndexFunction(lua_State* L, ClassInfo& info) {
    if (info.indexFunction) return;
    info.indexFunction = true;
    for (int ref : {info.metatable, info.ownedMetatable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        PushIndexFunction(L, info);
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
    }
    for (ClassInfo* d : info.derived) UseIndexFunction(L, *d);
}

void BridgeContext::Rename(ClassInfo& info, const std::string& name) {
    info.name = name;
    lua_State* L = main_;
    for (int ref : {info.metatable, info.ownedMetatable}) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushstring(L, name.c_str());
        lua_setfield(L, -2, "__name");
        lua_pop(L, 1);
    }
}

OverloadSet* BridgeContext::NewOverloadSet() {
    overloads_.push_back(std::make_unique<OverloadSet>());
    return overloads_.back().get();
}

void BridgeContext::Anchor(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, anchors_);
    lua_insert(L, -2);
    luaL_ref(L, -2);
    lua_pop(L, 1);
}

void BridgeContext::Report(const LuaError& error) const {
    if (reporter_) {
        try {
            reporter_(error);
            return;
        } catch (...) {
            // fall through to the log
        }
    }
    engine::Log::Write(engine::LogLevel::Error, "Lua error: " + error.message, error.traceback);
}

// ---- objects -----------------------------------------------------------------

ObjectView ViewObject(lua_State* L, int idx) {
    // lua_touserdata also answers light userdata, which has no per-value
    // metatable and so never carries our tag.
    void* ud = lua_touserdata(L, idx);
    if (!ud || !lua_getmetatable(L, idx)) return {};
    lua_rawgetp(L, -1, ClassTag());
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    if (!cls) return {};
    return {static_cast<ObjectHeader*>(ud), cls};
}

void* CastObject(ClassInfo* from, void* p, const ClassTraits& target) {
    if (!p) return nullptr;
    if (from->traits->key == target.key) return p;
    for (const BaseLink& link : from->bases) {
        if (void* r = CastObject(link.base, link.upcast(p), target)) return r;
    }
    if (target.engineObject && from->traits->engineObject) return target.castObject(from->traits->asObject(p));
    return nullptr;
}

Resolved ResolveObject(lua_State* L, int idx, const ClassTraits& target) {
    ObjectView view = ViewObject(L, idx);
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
        if (derived && derived->traits->fromObject) {
            cls = derived;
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
    size_t total = sizeof(ObjectHeader) + size + (align > alignof(ObjectHeader) ? align - 1 : 0);
    auto* raw = static_cast<char*>(lua_newuserdata(L, total));
    new (raw) ObjectHeader{nullptr, nullptr, 0, 0, ObjectKind::Owned, false};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.ownedMetatable);
    lua_setmetatable(L, -2);
    auto payload = reinterpret_cast<uintptr_t>(raw + sizeof(ObjectHeader));
    payload = (payload + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    return reinterpret_cast<void*>(payload);
}

void CommitOwned(lua_State* L, int idx, void* object, void (*destroy)(void*), const ClassTraits& traits) {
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

// ---- names and errors ----------------------------------------------------------

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

std::string ClassNameOf(lua_State* L, const ClassTraits& traits) {
    if (BridgeContext* ctx = BridgeContext::Of(L)) {
        if (ClassInfo* info = ctx->Find(traits.key)) return info->name;
    }
    return Demangle(traits.type->name());
}

std::string TypeNameAt(lua_State* L, int idx) {
    int type = lua_type(L, idx);
    if (type == LUA_TNONE) return "no value";
    if (type == LUA_TUSERDATA) {
        ObjectView view = ViewObject(L, idx);
        if (view.cls) return view.cls->name;
        if (luaL_getmetafield(L, idx, "__name") == LUA_TSTRING) {
            std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            return name;
        }
    }
    if (type == LUA_TNUMBER) return lua_isinteger(L, idx) ? "integer" : "number";
    return lua_typename(L, type);
}

int RaiseError(lua_State* L) {
    // Prefixed with the calling script's position. A property getter or setter runs
    // under the instance metamethod (a C function), whose caller is the script.
    lua_Debug ar;
    const bool viaCFunction = lua_getstack(L, 1, &ar) && lua_getinfo(L, "S", &ar) && ar.what[0] == 'C';
    luaL_where(L, viaCFunction ? 2 : 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int TracebackHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

int ProtectedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

int ProtectedSet(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

int ProtectedRawSet(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_rawset(L, 1);
    return 0;
}

void ClosePending(BridgeContext* ctx) {
    std::unique_ptr<BridgeContext> owner = std::move(ctx->pendingClose);
    lua_State* L = owner->main();
    lua_close(L);
    owner.reset();
}

std::string ReportCallError(lua_State* L, int status) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string full = text ? std::string(text, len) : std::string("(error object is not a string)");
    if (status == LUA_ERRMEM) full = "not enough memory";
    LuaError error;
    static constexpr std::string_view kMarker = "\nstack traceback:";
    auto at = full.find(kMarker);
    if (at == std::string::npos) {
        error.message = full;
    } else {
        error.message = full.substr(0, at);
        error.traceback = full.substr(at + 1);
    }
    if (BridgeContext* ctx = BridgeContext::Of(L)) ctx->Report(error);
    return full;
}

// ---- overloads -------------------------------------------------------------------

int OverloadSet::Dispatch(lua_State* L) const noexcept {
    int nargs = lua_gettop(L);
    for (bool strict : {true, false}) {
        for (const Candidate& c : candidates) {
            if (c.match(L, nargs, strict)) return c.run(L, c.data);
        }
    }
    try {
        std::string got = "(";
        for (int i = 1; i <= nargs; ++i) {
            if (i > 1) got += ", ";
            got += TypeNameAt(L, i);
        }
        got += ")";
        std::string expected;
        for (const Candidate& c : candidates) {
            if (!expected.empty()) expected += ", ";
            expected += c.signature;
        }
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        std::string msg = "no overload of '" + std::string(name ? name : "?") + "' takes " + got +
                          "; candidates: " + expected;
        lua_pushlstring(L, msg.data(), msg.size());
    } catch (...) {
        lua_pushliteral(L, "no overload matches the arguments");
    }
    return -1;
}

}  // namespace Framework::Lua
