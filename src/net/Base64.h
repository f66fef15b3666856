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

// `blankAsPlus` reads " " as "+", for cipher text that went through a URL
// decoder (which turns "+" into a blank); without it a blank is an error.
base::Result<std::vector<uint8_t>> Base64Decode(std::string_view text, bool blankAsPlus = false);

}  // namespace Common::Utils
