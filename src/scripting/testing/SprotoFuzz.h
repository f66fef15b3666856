#pragma once
// A fuzz target for the sproto decoder, shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return Framework::Lua::Testing::SprotoDecodeFuzzOne(data, size);
//   }
//
// One input is read four ways: as a binary schema (Schema::Load), as a
// message of a schema that has every field kind (sproto.core decode), as a
// packed stream (unpack), and as a packed message (decode of the unpacked
// bytes). A message that decodes is encoded again and must decode to the
// same bytes. Any raised Lua error aborts: malformed input must come back as
// nil and a message. Always returns 0.
#include <cstddef>
#include <cstdint>

namespace Framework::Lua::Testing {

int SprotoDecodeFuzzOne(const uint8_t* data, size_t size);

// The schema text the fuzz target decodes against (for seed corpora).
const char* SprotoFuzzSchemaText();

}  // namespace Framework::Lua::Testing
