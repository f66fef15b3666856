// BridgeContext: the per-state class records and their metatables, the
// overload sets, anchored values and the error reporter.
#include "scripting/Context.h"

#include "engine/core/Log.h"

namespace Framework::Lua {

namespace {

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

}  // namespace Framework::Lua
