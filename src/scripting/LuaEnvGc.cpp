// LuaEnv: the collector, stepped and run protected, and the memory in use.
#include "scripting/LuaEnv.h"

namespace Framework::Lua {

namespace {

// A collector step or cycle, run protected. Upvalue-free: arg 1 is the
// lua_gc option, arg 2 its data.
int ProtectedGc(lua_State* L) {
    int what = static_cast<int>(lua_tointeger(L, 1));
    int data = static_cast<int>(lua_tointeger(L, 2));
    lua_pushboolean(L, lua_gc(L, what, data));
    return 1;
}

}  // namespace

bool LuaEnv::RunGc(int what, int data) {
    if (!L_) return false;
    lua_State* L = L_;
    CallScope scope(context_.get());
    int top = lua_gettop(L);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushcfunction(L, &ProtectedGc);
    lua_pushinteger(L, what);
    lua_pushinteger(L, data);
    bool finished = false;
    if (lua_pcall(L, 2, 1, top + 1) == LUA_OK)
        finished = lua_toboolean(L, -1) != 0;
    else
        ReportCallError(L, LUA_ERRRUN);
    lua_settop(L, top);
    return finished;
}

bool LuaEnv::Tick() {
    return RunGc(LUA_GCSTEP, gcStepKb_);
}

void LuaEnv::FullGc() {
    (void)RunGc(LUA_GCCOLLECT, 0);
}

size_t LuaEnv::MemoryBytes() const {
    if (!L_) return 0;
    return static_cast<size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
           static_cast<size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

}  // namespace Framework::Lua
