#pragma once
// The scripts' sproto modules:
//
//   "sproto.core"    the codec (SprotoLua.cpp, its parts in SprotoLuaParts.h): schemas, types, encode/decode
//                    of Lua tables, zero packing, defaults, protocol lookup
//   "sprotoparser"   parse(text [, name]) -> the binary schema (Compiler.h)
//   "sproto"         the Lua wrapper over both (sproto.lua, embedded at build time)
//
// Schemas and types are userdata checked on every call: a value of another
// kind, a deleted schema or a released type is an argument error, never a
// stray pointer. The one exception is the NULL light userdata that protocol()
// returns for "response nil": encode gives "" for it, decode nothing.
//
// decode() and unpack() read bytes that come from servers: every length and
// offset is checked, nesting is limited to 64 levels, and malformed input
// gives nil and a message ("decode error: ...", "Invalid unpack stream")
// instead of an error. Buffers are Lua strings, or full userdata with a size
// no larger than the userdata.
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

int luaopen_sproto_core(lua_State* L);
int luaopen_sprotoparser(lua_State* L);

}  // namespace Framework::Lua
