#pragma once
// Lua conversions for records that travel only from native code to scripts, as plain
// tables: derive Stack<T> from PushOnlyStack<T> and give it a Push.
#include <string>

#include "scripting/LuaBridge.h"

namespace Framework::Lua {

template <typename T>
struct PushOnlyStack {
    static bool Is(lua_State*, int) { return false; }
    static T Get(lua_State*, int idx) { ThrowArgError(idx, "nothing (read-only record)"); }
    static std::string Name(lua_State*) { return "table"; }
};

}  // namespace Framework::Lua
