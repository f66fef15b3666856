// FontMetrics: the advance of a character in the headless font.
#include "engine/ui/Text.h"

namespace engine {

bool FontMetrics::IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

float FontMetrics::Advance(char32_t c, float fontSize) {
    if (c == '\t') return fontSize * 2.0f;
    return IsWide(c) ? fontSize : fontSize * 0.5f;
}

}  // namespace engine
