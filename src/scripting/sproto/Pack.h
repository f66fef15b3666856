#pragma once
// Zero packing, the compression applied to sproto messages on the wire.
//
// The input is cut into 8-byte words (the last one filled with zeros). A word
// is written as a bitmap byte (bit i set when byte i is non-zero) followed by
// its non-zero bytes, or, for runs of dense words, as ff, N and (N+1)*8 raw
// bytes. Unpacking gives a multiple of 8 bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace Framework::Lua::Sproto {

// Room Pack() needs at most for `size` input bytes.
size_t PackBound(size_t size);
// Packs into `out` (at least PackBound(size) bytes); returns the bytes written.
size_t Pack(const uint8_t* in, size_t size, uint8_t* out);

// The unpacked size of a stream, or nullopt when it is malformed (a run or a
// bitmap that wants more bytes than remain).
std::optional<size_t> UnpackedSize(const uint8_t* in, size_t size);
// Unpacks a stream that UnpackedSize accepted into `out` (that many bytes).
void Unpack(const uint8_t* in, size_t size, uint8_t* out);

std::string Pack(std::string_view in);
base::Result<std::string> Unpack(std::string_view in);

}  // namespace Framework::Lua::Sproto
