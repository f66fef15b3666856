/*
 * Keeps Lua values alive for native code by parking them in the Lua registry under an integer
 * slot. Copies of a reference share one cell, which takes the slot when built and frees it when
 * the last copy goes. Pushing, iterating and calling go back through that slot after checking that
 * the anchor still has an open state. Iteration and calls also hold a CallScope and restore the
 * stack height before it ends.
 */
#include "scripting/LuaRef.h"

#include "scripting/LuaValue.h"

namespace Framework::Lua {

LuaRef::Cell::~Cell() {
    // A null L means the state is closed and its registry is gone, so there is no slot left to
    // free.
    if (anchor && anchor->L && ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(anchor->L, LUA_REGISTRYINDEX, ref);
}

LuaRef::LuaRef(lua_State* L, int idx) {
    int type = lua_type(L, idx);
    if (type == LUA_TNIL || type == LUA_TNONE) return;
    BridgeContext* ctx = BridgeContext::Of(L);
    if (!ctx) return;
    auto cell = std::make_shared<Cell>();
    cell->anchor = ctx->anchor();
    cell->type = type;
    cell->ptr = lua_topointer(L, idx);
    lua_pushvalue(L, idx);
    cell->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    cell_ = std::move(cell);
}

void LuaRef::Push(lua_State* L) const {
    // A slot number only has meaning in its own registry; in another environment the same number
    // could name an unrelated value, so nil is pushed instead.
    if (!valid() || BridgeContext::Of(L) != cell_->anchor->context) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
}

bool LuaRef::PushOwn() const {
    if (!valid()) return false;
    lua_rawgeti(cell_->anchor->L, LUA_REGISTRYINDEX, cell_->ref);
    return true;
}

bool operator==(const LuaRef& a, const LuaRef& b) {
    if (a.cell_ == b.cell_) return true;
    if (!a.cell_ || !b.cell_) return false;
    return a.cell_->anchor == b.cell_->anchor && a.cell_->ptr != nullptr && a.cell_->ptr == b.cell_->ptr;
}

size_t LuaRef::Hash() const { return cell_ ? std::hash<const void*>{}(cell_->ptr) : 0; }

LuaTable::LuaTable(lua_State* L, int idx) : LuaRef(L, idx) {}

size_t LuaTable::Length() const {
    lua_State* L = state();
    if (!L || !PushOwn()) return 0;
    size_t n = lua_rawlen(L, -1);
    lua_pop(L, 1);
    return n;
}

void LuaTable::ForEach(const std::function<void(const LuaValue&, const LuaValue&)>& visit) const {
    lua_State* L = state();
    if (!L || !visit) return;
    // Must be declared before the Restore guard: destructors run in reverse, so the stack is reset
    // before this scope can close the state.
    CallScope scope(BridgeContext::Of(L));
    // Restores the stack however the visitor leaves (an exception included).
    struct Restore {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{L, lua_gettop(L)};
    // An absolute index, because the key and value pushed by lua_next shift relative ones.
    int table = restore.top + 1;
    PushOwn();
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        LuaValue key = LuaValue::FromStack(L, -2);
        LuaValue value = LuaValue::FromStack(L, -1);
        lua_pop(L, 1);
        int keep = lua_gettop(L);
        visit(key, value);
        lua_settop(L, keep);
    }
}

LuaFunction::LuaFunction(lua_State* L, int idx) : LuaRef(L, idx) {}

base::Result<std::vector<LuaValue>> LuaFunction::Invoke(const std::vector<LuaValue>& args) const {
    lua_State* L = state();
    if (!L) return base::Fail(empty() ? "no Lua function" : "the Lua environment has been disposed");
    CallScope scope(BridgeContext::Of(L));
    int top = lua_gettop(L);
    // The two extra places are for the traceback handler and the function.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 2)) return base::Fail("Lua stack overflow");
    lua_pushcfunction(L, &TracebackHandler);
    PushOwn();
    for (const LuaValue& a : args) a.Push(L);
    int status = lua_pcall(L, static_cast<int>(args.size()), LUA_MULTRET, top + 1);
    if (status != LUA_OK) {
        std::string error = ReportCallError(L, status);
        lua_settop(L, top);
        return base::Fail(std::move(error));
    }
    std::vector<LuaValue> results;
    int last = lua_gettop(L);
    results.reserve(static_cast<size_t>(last - top - 1));
    // The handler stays at top + 1, so results start at top + 2. With top 3 and two results, the
    // handler is at 4, the results at 5 and 6, and last - top - 1 gives 2.
    for (int i = top + 2; i <= last; ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, top);
    return results;
}

}  // namespace Framework::Lua
