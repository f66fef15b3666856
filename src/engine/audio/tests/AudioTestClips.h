#pragma once
// Clips whose every sample is known, for checking what plays and what is mixed.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::audiotest {

// Frames are stepped by 1/64 s: exact in binary, so frame counts come out exact.
inline constexpr float kFrame = 1.0f / 64.0f;

// `seconds` of one constant level, mono.
inline std::shared_ptr<AudioClip> Level(const std::string& name, double seconds, float level,
                                        int rate = 8000) {
    return AudioClip::Create(name, std::vector<float>(static_cast<size_t>(seconds * rate), level), 1, rate);
}

// A mono ramp: sample i is i / frames, so the value tells where in the clip it came from.
inline std::shared_ptr<AudioClip> Ramp(const std::string& name, double seconds, int rate = 8000) {
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i) / static_cast<float>(frames);
    return AudioClip::Create(name, std::move(samples), 1, rate);
}

}  // namespace engine::audiotest
