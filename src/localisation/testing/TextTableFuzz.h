#pragma once
// A fuzz target for the text tables ({"keys": [...], "values": [...]}, one per
// language), shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return localisation::Testing::TextTableFuzzOne(data, size);
//   }
//
// The input is delivered to LocalizationManager as a loaded text asset, over a
// small table applied before it. A table that reads must be in place entry by entry
// (pairs up to the shorter list, the last of repeated identifiers winning); one that
// does not must leave the previous table whole. A broken rule aborts with a message
// on stderr. One headless engine lives for the process (its folders are temporary).
// Always returns 0.
#include <cstddef>
#include <cstdint>

namespace localisation::Testing {

int TextTableFuzzOne(const uint8_t* data, size_t size);

}  // namespace localisation::Testing
