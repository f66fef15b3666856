/*
 * Builds the Lua side of native classes and words the errors their calls can raise.
 * SetUpClassTable puts a class table at a dotted path, AddFunction fills tables with closures, and
 * LinkBase chains a class's members to those of its first base. The closures carry their callable
 * or overload set as upvalue 1 and their qualified name as upvalue 2, which the error functions
 * rely on. Those functions leave a message on the stack and return -1, and the error is raised
 * only afterwards.
 */
#include <string>

#include "engine/core/Log.h"
#include "scripting/ClassBuilder.h"
#include "scripting/Invoke.h"
#include "scripting/Stack.h"

namespace Framework::Lua {

namespace {

// Class(args...) -> Class.New(args...). Upvalue-free; the class table is arg 1.
int CallNew(lua_State* L) {
    lua_pushliteral(L, "New");
    // The raw lookup bypasses the class table's __index, so only a New stored in the table itself
    // counts.
    if (lua_rawget(L, 1) != LUA_TFUNCTION) {
        lua_pushliteral(L, "this class has no constructor");
        return RaiseError(L);
    }
    // New takes the slot of the class table, which puts the arguments right behind it: for
    // Class(a, b) the stack becomes New, a, b and the call passes 3 - 1 = 2 arguments.
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The member part of "Game.Camera.FollowCamera:SetTarget".
std::string MemberOf(const char* qualified) {
    std::string q = qualified ? qualified : "?";
    auto at = q.find_last_of(".:");
    return at == std::string::npos ? q : q.substr(at + 1);
}

// Valid only inside a running closure that keeps its name in upvalue 2. The text belongs to the
// Lua string there, so it lives as long as the closure.
const char* QualifiedName(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    return name ? name : "?";
}

// These kinds have the object at stack index 1, which moves the arguments a script writes up by
// one.
bool TakesSelf(CallKind kind) { return kind == CallKind::Method || kind == CallKind::Getter || kind == CallKind::Setter; }

}  // namespace

// Walks down from the globals and creates each missing table on the way. On success exactly one
// value is added to the stack, the table at the path; an empty path gives the globals table. On
// failure the stack is as before, though tables created earlier on the path remain.
bool PushPath(lua_State* L, std::string_view path) {
    lua_pushglobaltable(L);
    size_t start = 0;
    while (start < path.size()) {
        size_t dot = path.find('.', start);
        std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        // Raw reads and writes keep a class table on the path from running its static getters and
        // setters.
        int type = lua_rawget(L, -2);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            // The stack is parent, new table, key, new table, so -4 is the parent; one copy of the
            // new table stays for the next step.
            lua_rawset(L, -4);
        } else if (type != LUA_TTABLE) {
            lua_pop(L, 2);
            engine::Log::Format(engine::LogLevel::Error, "Lua bridge: cannot register {0}: '{1}' is a {2}, not a table",
                                path, part, lua_typename(L, type));
            return false;
        }
        // Drops the parent, so the stack holds one table however deep the path goes.
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

// Expects the callable's userdata on top of the stack. The first function under a name is called
// directly through its own thunk, but is recorded as a candidate as well, so that a second one can
// turn the entry into an overload set holding both.
void AddFunction(lua_State* L, int tableIdx, const std::string& name, const std::string& qualified, lua_CFunction thunk,
                 Candidate candidate) {
    // The pushes below would shift a relative index.
    tableIdx = lua_absindex(L, tableIdx);
    BridgeContext* ctx = BridgeContext::Of(L);
    // A bare pointer into the userdata, valid only while Lua keeps that userdata; the Anchor call
    // at the end sees to this.
    candidate.data = lua_touserdata(L, -1);
    // Sets are keyed by the table's address, so equal names in two classes do not mix.
    auto& sets = ctx->OverloadsOf(lua_topointer(L, tableIdx));
    lua_pushlstring(L, name.data(), name.size());
    auto it = sets.find(name);
    if (it == sets.end()) {
        OverloadSet* set = ctx->NewOverloadSet();
        set->candidates.push_back(std::move(candidate));
        sets.emplace(name, set);
        lua_pushvalue(L, -2);
        lua_pushlstring(L, qualified.data(), qualified.size());
        lua_pushcclosure(L, thunk, 2);
    } else {
        it->second->candidates.push_back(std::move(candidate));
        lua_pushlightuserdata(L, it->second);
        lua_pushlstring(L, qualified.data(), qualified.size());
        lua_pushcclosure(L, &OverloadThunk, 2);
    }
    // A raw store, because a class table's __newindex could take the name for a static property.
    lua_rawset(L, tableIdx);
    ctx->Anchor(L);  // the callable's userdata lives as long as the state
}

// Stores the value on top of the stack in the table behind the registry reference and removes it
// from the stack.
void SetMember(lua_State* L, int tableRef, std::string_view name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// The first call builds the class table and its metatable; a later call for the same class only
// makes that table reachable under another name. The stack is left as it was found on success.
bool SetUpClassTable(lua_State* L, ClassInfo& info, std::string_view fullName) {
    if (!PushPath(L, fullName)) return false;
    if (info.classTable == LUA_NOREF) {
        if (!info.registered) BridgeContext::Of(L)->Rename(info, std::string(fullName));
        info.registered = true;
        lua_newtable(L);
        // luaL_ref pops what it stores, so a copy is pushed to keep the table for the closures
        // below.
        lua_pushvalue(L, -1);
        info.staticGetters = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        info.staticSetters = luaL_ref(L, LUA_REGISTRYINDEX);
        // Stack: class table, static getters, static setters.
        lua_createtable(L, 0, 4);
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, [](lua_State* S) -> int {
            lua_pushvalue(S, 2);
            if (lua_gettable(S, lua_upvalueindex(1)) == LUA_TNIL) return 1;
            lua_call(S, 0, 1);
            return 1;
        }, 1);
        lua_setfield(L, -2, "__index");
        lua_pushvalue(L, -3);
        // The same index now means the setters, because the push before it moved everything down
        // by one.
        lua_pushvalue(L, -3);
        lua_pushcclosure(L, [](lua_State* S) -> int {
            // Upvalues: static getters, static setters.
            lua_pushvalue(S, 2);
            // Lua calls this only for keys the class table lacks. A setter wins; a getter without
            // a setter makes the property read-only; any other key becomes a plain field, and
            // later accesses to it no longer come here.
            if (lua_gettable(S, lua_upvalueindex(2)) != LUA_TNIL) {
                lua_pushvalue(S, 3);
                lua_call(S, 1, 0);
                return 0;
            }
            lua_pop(S, 1);
            lua_pushvalue(S, 2);
            if (lua_gettable(S, lua_upvalueindex(1)) != LUA_TNIL) {
                lua_pushfstring(S, "static property '%s' is read-only", lua_tostring(S, 2));
                return RaiseError(S);
            }
            lua_pop(S, 1);
            lua_rawset(S, 1);
            return 0;
        }, 2);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, &CallNew);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -4);
        lua_pop(L, 2);
        lua_pushvalue(L, -1);
        info.classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        // Registered again under another name: the same table is reachable there too.
        lua_pop(L, 1);
        // For "Game.Camera.Follow" the parent is "Game.Camera" and the leaf "Follow"; a name
        // without a dot goes into the globals. The store below replaces the table PushPath has
        // just found or made under the full name.
        size_t dot = fullName.rfind('.');
        std::string_view parent = dot == std::string_view::npos ? std::string_view() : fullName.substr(0, dot);
        std::string_view leaf = dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
        if (parent.empty())
            lua_pushglobaltable(L);
        else if (!PushPath(L, parent))
            return false;
        lua_pushlstring(L, leaf.data(), leaf.size());
        lua_rawgeti(L, LUA_REGISTRYINDEX, info.classTable);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return true;
}

// Records how to cast to a base; linking the same base twice changes nothing. Further bases serve
// casts only.
void LinkBase(lua_State* L, ClassInfo& derived, ClassInfo& base, void* (*upcast)(void*)) {
    for (const BaseLink& link : derived.bases) {
        if (link.base == &base) return;
    }
    derived.bases.push_back({&base, upcast});
    if (derived.bases.size() > 1) return;  // member lookup follows the first base
    base.derived.push_back(&derived);
    if (base.indexFunction) BridgeContext::Of(L)->UseIndexFunction(L, derived);
    const int pairs[][2] = {{derived.methods, base.methods}, {derived.getters, base.getters},
                            {derived.setters, base.setters}};
    for (const auto& pair : pairs) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, pair[0]);
        lua_createtable(L, 0, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, pair[1]);
        // A key missing in the derived table is looked up in the base table at access time, so
        // members added to the base later are found too, and so are those of its own base.
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
}

// ---- conversion failures ------------------------------------------------------------

bool IsObjectOf(lua_State* L, int idx, const ClassTraits& target) {
    ObjectView view = ViewObject(L, idx);
    if (!view.header) return false;
    void* live = LivePointer(view.header);
    if (!live) return true;  // a destroyed object: the call reports it as such
    return CastObject(view.cls, live, target) != nullptr;
}

void ThrowObjectError(lua_State* L, int idx, const Resolved& r, const ClassTraits& target) {
    // Both paths throw. A destroyed object is reported under its own class if that is known,
    // otherwise under the expected one.
    if (r.status == Resolve::Destroyed) throw DestroyedError(idx, r.cls ? r.cls->name : ClassNameOf(L, target));
    throw ArgError(idx, ClassNameOf(L, target));
}

int PushArgError(lua_State* L, CallKind kind, const ArgError& e) noexcept {
    try {
        std::string name = QualifiedName(L);
        std::string what = e.detail().empty() ? e.expected() + " expected, got " + TypeNameAt(L, e.index()) : e.detail();
        std::string msg;
        // Self is tested before the setter case, because a setter can fail on the object at index
        // 1 as well as on the value at index 2.
        if (TakesSelf(kind) && e.index() == 1) {
            msg = "bad self to '" + name + "' (" + what + ")";
            if (kind == CallKind::Method) msg += "; call methods with ':'";
        } else if (kind == CallKind::Setter || kind == CallKind::StaticSetter) {
            msg = "bad value for '" + name + "' (" + what + ")";
        } else {
            // Scripts do not count self: index 2 is argument #1 of a method but #2 of a static
            // function.
            int n = TakesSelf(kind) ? e.index() - 1 : e.index();
            msg = "bad argument #" + std::to_string(n) + " to '" + name + "' (" + what + ")";
        }
        lua_pushlstring(L, msg.data(), msg.size());
    } catch (...) {
        // Building the text can itself throw, and this function is noexcept, so a fixed message
        // takes over.
        lua_pushliteral(L, "bad argument");
    }
    return -1;
}

int PushDestroyedError(lua_State* L, CallKind kind, const DestroyedError& e) noexcept {
    try {
        std::string name = QualifiedName(L);
        std::string msg;
        if (TakesSelf(kind) && e.index() == 1) {
            const char* verb = kind == CallKind::Getter ? "read" : kind == CallKind::Setter ? "write" : "call";
            const char* prep = kind == CallKind::Method ? "on" : "of";
            // Gives, for example, "attempt to call 'SetTarget' on a destroyed FollowCamera".
            msg = std::string("attempt to ") + verb + " '" + MemberOf(name.c_str()) + "' " + prep + " a destroyed " +
                  e.className();
        } else {
            int n = TakesSelf(kind) ? e.index() - 1 : e.index();
            msg = "bad argument #" + std::to_string(n) + " to '" + name + "' (destroyed " + e.className() + ")";
        }
        lua_pushlstring(L, msg.data(), msg.size());
    } catch (...) {
        lua_pushliteral(L, "attempt to use a destroyed object");
    }
    return -1;
}

int PushCallError(lua_State* L, const char* what) noexcept {
    lua_pushfstring(L, "%s: %s", QualifiedName(L), what ? what : "error");
    return -1;
}

int OverloadThunk(lua_State* L) {
    auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = set->Dispatch(L);
    if (n >= 0) return n;
    // Raised only after Dispatch has returned, so the C++ objects it created are already
    // destroyed.
    return RaiseError(L);
}

}  // namespace Framework::Lua
