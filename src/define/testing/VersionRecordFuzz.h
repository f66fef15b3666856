#pragma once
// A fuzz target for the version record (GameDefine::VersionInfo over Lua-table
// text), shaped for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return Game::Testing::VersionRecordFuzzOne(data, size);
//   }
//
// The input is the local record (the streaming-assets "aa/version.txt") and the
// server record (TarStr) of a fresh headless engine; every accessor is read. What
// they give must agree with the parsed text: a field present gives its value, a
// missing one the documented default, numbers never go negative, and an
// unreadable text gives no record at all. A broken rule aborts with a message on
// stderr. The engine's folders are one temporary folder for the process, removed
// at exit. Always returns 0.
#include <cstddef>
#include <cstdint>

namespace Game::Testing {

int VersionRecordFuzzOne(const uint8_t* data, size_t size);

}  // namespace Game::Testing
