#pragma once
// The loading rules of an environment (internal to LuaEnv): every chunk a
// script loads is text. load, loadfile and dofile refuse precompiled chunks
// (loadfile and dofile also follow the path rule unless `developer`), and
// package.searchers becomes: preload, the context's native loaders, Lua files
// (text only, found through the confined searchpath unless `developer`), and
// for a developer environment also the C module searchers as they were.
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

void InstallTextOnlyLoading(lua_State* L, bool developer);

}  // namespace Framework::Lua
