#pragma once
// The sproto schema compiler: schema text to the binary schema form that
// Schema::Load reads.
//
//   # a comment
//   .Person {                      a struct type (types may nest: Person.Phone)
//       name 0 : string            field: name, tag, type
//       age 1 : integer
//       balance 2 : integer(2)     a fixed-point number with 2 decimals
//       avatar 3 : binary
//       phones 4 : *Phone          an array
//       byId 5 : *Person(id)       an array keyed by the element's field id
//       tags 6 : *Tag()            a map: Tag has two fields, key and value
//       .Phone { number 0 : string }
//   }
//   login 1 {                      protocol: name, tag
//       request Person             a type, or an inline { fields } body
//       response { ok 0 : boolean }   ... or "response nil" (an empty reply)
//   }
//
// Type names are resolved from the innermost enclosing type outwards. Types
// are numbered in the byte order of their full names, protocols are stored in
// tag order. Tags and indexes must be below 32767.
#include <string>
#include <string_view>

#include "base/Result.h"

namespace Framework::Lua::Sproto {

// Errors read "<chunkName>:<line>: <what>".
base::Result<std::string> CompileSchema(std::string_view text, std::string_view chunkName = "schema");

}  // namespace Framework::Lua::Sproto
