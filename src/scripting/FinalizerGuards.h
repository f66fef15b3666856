#pragma once
// Finalizers a script can reach (internal to LuaEnv): setmetatable and
// getmetatable replaced so that Lua never calls a __gc a script set or changed
// unprotected. A table's __gc runs from a native sentinel, protected, its error
// reported; a userdata's metatable is seen through a stand-in that hides and
// guards "__gc", "__mode" and "__metatable".
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

void InstallFinalizerGuards(lua_State* L);

}  // namespace Framework::Lua
