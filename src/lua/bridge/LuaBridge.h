#pragma once
// The Lua bridge in one include: registering classes (ClassBuilder), values
// and references (LuaValue, LuaTable, LuaFunction), conversions (Stack<T>)
// and the environment (LuaEnv). See docs/lua-api.md for the script side.
#include "lua/bridge/Call.h"
#include "lua/bridge/ClassBuilder.h"
#include "lua/bridge/Context.h"
#include "lua/bridge/Errors.h"
#include "lua/bridge/Invoke.h"
#include "lua/bridge/LuaEnv.h"
#include "lua/bridge/LuaRef.h"
#include "lua/bridge/LuaValue.h"
#include "lua/bridge/Stack.h"
