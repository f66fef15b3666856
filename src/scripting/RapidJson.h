#pragma once
// The scripts' "rapidjson" module, on RapidJSON:
//
//   rapidjson.encode(value [, options]) -> text | nil, message
//       options: pretty (indented), sort_keys (stable key order),
//       empty_table_as_array (an unmarked {} becomes [] instead of {})
//   rapidjson.decode(text) -> value | nil, message
//   rapidjson.null                       JSON null (keeps keys and array slots)
//   rapidjson.object([t]), rapidjson.array([t])
//       mark t (or a new table) so that it encodes as an object / array even
//       when empty; decode marks the empty {} and [] it produces the same way.
//
// Integers stay integers and floats stay floats both ways ("3" -> 3,
// "3.0" -> 3.0); an integer beyond the 64-bit range decodes as a float.
// Strings must be UTF-8 (checked both ways). A table that contains itself is
// an error, not a hang. A table is an array when its keys are exactly 1..n.
#include "scripting/LuaInclude.h"

namespace Framework::Lua {

int luaopen_rapidjson(lua_State* L);

}  // namespace Framework::Lua
