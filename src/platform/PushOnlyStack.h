#pragma once
// Lua conversions for records that travel only from native code to scripts, as plain
// tables: derive Stack<T> from PushOnlyStack<T> and give it a Push, which fills the
// table field by field (SetRecordField).
#include <string>

#include "scripting/LuaBridge.h"

namespace Framework::Lua {

template <typename T>
struct PushOnlyStack {
    static bool Is(lua_State*, int) { return false; }
    static T Get(lua_State*, int idx) { ThrowArgError(idx, "nothing (read-only record)"); }
    static std::string Name(lua_State*) { return "table"; }
};

// Sets table[key] = value in the record table on top of the stack.
template <typename V>
void SetRecordField(lua_State* L, const char* key, const V& value) {
    PushValue(L, value);
    lua_setfield(L, -2, key);
}

}  // namespace Framework::Lua
