#pragma once
// HTTPManager.HEADERS as scripts see it (internal to the net binder): a proxy
// table whose reads, writes and pairs() go to the one native header table, in
// its order. Assigning nil removes an entry.
#include "scripting/LuaInclude.h"
#include "scripting/LuaRef.h"

namespace netlua {

// Makes the proxy table of one environment and returns it (left on no stack).
Framework::Lua::LuaTable MakeHeadersProxy(lua_State* L);

// What the binder keeps for one environment.
struct BinderState {
    Framework::Lua::LuaTable headers;  // the HEADERS proxy of this environment
};

}  // namespace netlua
