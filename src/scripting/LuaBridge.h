#pragma once
// The Lua bridge in one include: registering classes (ClassBuilder), values
// and references (LuaValue, LuaTable, LuaFunction), conversions (Stack<T>)
// and the environment (LuaEnv). See docs/lua-api.md for the script side.
#include "scripting/Call.h"
#include "scripting/ClassBuilder.h"
#include "scripting/Context.h"
#include "scripting/Errors.h"
#include "scripting/Invoke.h"
#include "scripting/LuaEnv.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"
#include "scripting/Stack.h"
