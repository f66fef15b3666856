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
#include <string>
#include <vector>

namespace Framework::Lua::Testing {

int SprotoDecodeFuzzOne(const uint8_t* data, size_t size);

// The schema text the fuzz target decodes against (for seed corpora).
const char* SprotoFuzzSchemaText();

// Messages of that schema to start a corpus with: one with every field set, the
// same packed, one with a single field, one with a repeated structure. Empty when
// the schema does not compile (a message on stderr says why).
std::vector<std::string> SprotoFuzzSeedMessages();

}  // namespace Framework::Lua::Testing
