#pragma once
// Support for native -> Lua calls: table access run under lua_pcall, and
// closing a state whose environment was disposed during a call.
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

class BridgeContext;

// Table access run under lua_pcall (metamethods may raise): (t, k) -> t[k];
// (t, k, v) -> t[k] = v; the raw variant of the latter.
int ProtectedGet(lua_State* L);
int ProtectedSet(lua_State* L);
int ProtectedRawSet(lua_State* L);

// Closes the state of a context whose environment was disposed during a call.
void ClosePending(BridgeContext* ctx);

}  // namespace Framework::Lua
