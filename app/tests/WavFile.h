/*
 * Walks the chunks of a RIFF/WAVE file held in memory, takes the format from "fmt ", then measures
 * the length and peak from "data". ReadWav gives a shape only for 16-bit files whose format comes
 * before their samples.
 */
#pragma once
// Reads the shape of a PCM WAV file the way a player does, for checking what
// `--audio-out` wrote without a sound library.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"

namespace storey_test {

struct WavShape {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int64_t frames = 0;
    int peak = 0;  // the largest sample magnitude (16-bit files)
};

inline std::optional<WavShape> ReadWav(const std::filesystem::path& file) {
    auto bytes = base::ReadFile(file);
    if (!bytes || bytes->size() < 12 || bytes->compare(0, 4, "RIFF") != 0 ||
        bytes->compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    const std::string& b = *bytes;
    auto u16 = [&](size_t at) {
        // Little-endian, built from unsigned bytes because a plain char may be negative and would
        // spread its sign bits.
        return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    WavShape shape;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        // A chunk that claims more bytes than the file has, as in a truncated file, gives no
        // result.
        if (body + size > b.size()) return std::nullopt;
        if (id == "fmt ") {
            shape.channels = static_cast<int>(u16(body + 2));
            shape.rate = static_cast<int>(u32(body + 4));
            shape.bits = static_cast<int>(u16(body + 14));
        } else if (id == "data" && shape.channels > 0 && shape.bits == 16) {
            // A frame is one 2-byte sample per channel: 400 bytes of stereo are 100 frames.
            shape.frames = size / (2 * shape.channels);
            for (size_t i = body; i + 1 < body + size; i += 2) {
                const auto v = static_cast<int16_t>(u16(i));
                // Negated as an int, since 32768 does not fit in int16_t.
                shape.peak = std::max(shape.peak, v < 0 ? -static_cast<int>(v) : static_cast<int>(v));
            }
            return shape;
        }
        // Chunks of odd size are followed by a padding byte.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace storey_test
