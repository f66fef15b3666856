#pragma once
// The body of a fuzz target for the reader of the custom downloader's cache list
// ("CustomCached.txt", boot/download/CachedList.h):
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return Common::Utils::FuzzCustomCachedList(data, size);
//   }
//
// It reads the bytes as a cache list and checks what the reader promises: every item
// kept has a key, a root and hashes that keep the cache rules, the file of each of its
// versions lies inside its cache root, and writing the items and reading the text back
// gives the same items with nothing dropped. A broken promise aborts with a message on
// stderr (what a fuzzer reports). Needs no engine and touches no file. Returns 0.
#include <cstddef>
#include <cstdint>

namespace Common::Utils {

int FuzzCustomCachedList(const uint8_t* data, size_t size);

}  // namespace Common::Utils
