#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line
// breaks). Decoding is strict: a length that is not a multiple of four, a
// character outside the alphabet, padding anywhere but at the end, or padding
// bits that are not zero is an error, never a silently shortened result.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace Common::Utils {

std::string Base64Encode(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);

base::Result<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace Common::Utils
