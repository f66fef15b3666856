#pragma once
// The parts of the "rapidjson" module (internal to it): the upvalues every function
// shares, the nesting limit, and the two halves of the codec (RapidJsonDecode.cpp,
// RapidJsonEncode.cpp). RapidJson.cpp registers them.
#include "scripting/LuaInclude.h"

namespace Framework::Lua::RapidJsonParts {

// Upvalues of encode, decode, object and array.
inline constexpr int kNull = 1;
inline constexpr int kArrayMeta = 2;
inline constexpr int kObjectMeta = 3;

inline constexpr int kMaxDepth = 1000;

// decode(text) -> value | nil, message.
int DecodeImpl(lua_State* L) noexcept;
// encode(value [, options]) -> text | nil, message.
int EncodeImpl(lua_State* L) noexcept;

}  // namespace Framework::Lua::RapidJsonParts
