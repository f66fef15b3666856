#pragma once
// The parts of the "sproto.core" module (internal to it): the schema and type
// handles scripts hold and the argument checks every function uses
// (SprotoHandles.cpp), and the codec's two functions (SprotoEncode.cpp,
// SprotoDecode.cpp). SprotoLua.cpp registers them with the other functions.
//
// Lua errors unwind with longjmp (LuaInclude.h). The encoder and decoder hold no
// objects with destructors while they call into Lua (their buffers are Lua userdata
// or strings); code that needs std::string runs in helpers that finish before
// anything can raise.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scripting/LuaInclude.h"
#include "scripting/sproto/Schema.h"

namespace Framework::Lua::SprotoLua {

// The schema's names, as every part uses them.
using Sproto::Field;
using Sproto::FieldKind;
using Sproto::Schema;
using Sproto::Type;

inline constexpr const char* kSchemaMeta = "storey.sproto.schema";
inline constexpr const char* kTypeMeta = "storey.sproto.type";

// A schema handle. Its user value U holds the field names (U[nameSlot], so
// encode and decode push keys without hashing C strings) and U.types, the
// type handles made so far (so a type is always the same Lua value).
struct SchemaBox {
    std::shared_ptr<const Schema> schema;  // empty once deleted or collected
};

// A type handle keeps its schema alive by itself; its user value is the schema's U.
struct TypeBox {
    std::shared_ptr<const Schema> schema;  // empty once collected
    const Type* type = nullptr;
};


// Registers the handles' metatables (once per Lua state).
void RegisterMetatables(lua_State* L);
// Pushes a new, empty schema handle.
SchemaBox* PushSchemaBox(lua_State* L);
// Gives the schema handle at idx its user value (names and type cache).
void SetUpSchemaValue(lua_State* L, int idx, const Schema& schema);
// "bad argument #n to 'f' (<what> expected, got <type>)".
int ArgTypeError(lua_State* L, int idx, const char* what);
// The live schema at idx; an argument error otherwise.
const SchemaBox* CheckSchema(lua_State* L, int idx);
// The type at idx, or null for the NULL light userdata ("response nil").
const TypeBox* CheckTypeOrNull(lua_State* L, int idx);
// Pushes the handle of type `index` of the schema whose user value (U) is at uvIdx.
void PushType(lua_State* L, int uvIdx, const std::shared_ptr<const Schema>& schema, int index);
// The bytes of a buffer argument: a string (optionally limited by a size at
// idx+1), or a full userdata with its size at idx+1. Returns the index after it.
int CheckBuffer(lua_State* L, int idx, const uint8_t** data, size_t* size);

// encode(type, table) -> string.
int Encode(lua_State* L);
// decode(type, blob [, size] [, out]) -> table, bytes used | nil, message.
int Decode(lua_State* L);

}  // namespace Framework::Lua::SprotoLua
