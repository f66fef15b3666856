#pragma once
// UTF-8 <-> code points, for the text components (layout, right-to-left display,
// input editing).
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at byte `i` of `s`, and its byte `length`. A malformed or
// cut-off sequence gives U+FFFD with length 1, so a walk always moves on.
char32_t DecodeUtf8At(std::string_view s, size_t i, size_t& length);

// Every code point of `s`; each malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view s);

void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(std::u32string_view s);

}  // namespace base
