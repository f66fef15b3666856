#pragma once
// An entry point for fuzzing the Lua-table text reader (libFuzzer's
// LLVMFuzzerTestOneInput can call it as it is): the input is parsed as a whole
// text and as an Ex text; each tree that parses is written back as Ex text and
// parsed again, and that second tree must write the same text. A tree the
// reader produced that the writer refuses, a second parse that fails or
// differs, or a crash ends the process (abort), with the texts on stderr.
#include <cstddef>
#include <cstdint>

namespace Common::Utils::testing {

int LuaTableTextFuzzOne(const uint8_t* data, size_t size);

}  // namespace Common::Utils::testing
