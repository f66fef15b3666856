#pragma once
// Names of types and values for messages.
#include <string>

#include "scripting/ClassTraits.h"
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

// A name for messages: the registered name of the class or the C++ type name.
std::string ClassNameOf(lua_State* L, const ClassTraits& traits);
// "number", "nil", "no value", or the class name of one of our objects.
std::string TypeNameAt(lua_State* L, int idx);
std::string Demangle(const char* name);

}  // namespace Framework::Lua
