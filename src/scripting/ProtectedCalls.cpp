// Table access run under lua_pcall, and closing a state whose environment
// was disposed during a call.
#include "scripting/ProtectedCalls.h"

#include <memory>

#include "scripting/Context.h"

namespace Framework::Lua {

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

}  // namespace Framework::Lua
