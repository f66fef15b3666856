#pragma once
// A fuzz target for the scripts' "rapidjson" module, shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return Framework::Lua::Testing::RapidJsonDecodeFuzzOne(data, size);
//   }
//
// The input is given to rapidjson.decode. A refusal must be nil and a message
// ("rapidjson.decode: ..."). A value that decodes must encode (sorted keys), or be
// refused with a message for a reason decode lets through on purpose (NaN or
// infinity from a huge number); the text encoded must decode again, with strings
// that are valid UTF-8, and encode to the same text. Any raised Lua error or broken
// rule aborts with the input on stderr. Always returns 0.
#include <cstddef>
#include <cstdint>

namespace Framework::Lua::Testing {

int RapidJsonDecodeFuzzOne(const uint8_t* data, size_t size);

}  // namespace Framework::Lua::Testing
