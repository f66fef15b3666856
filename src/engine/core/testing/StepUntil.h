#pragma once
// Runs engine frames until a condition holds, for tests that wait on work the frames
// drive (content reads, downloads, routines). Work on worker threads gets a moment
// between frames, so a wait does not spin ahead of it.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/Engine.h"

namespace engine::testing {

// Frames of `frameSeconds` until `done` holds or `frames` have run; whether it holds.
inline bool StepUntil(Engine& engine, const std::function<bool()>& done, int frames = 5000,
                      float frameSeconds = 1.0f / 60.0f) {
    for (int i = 0; i < frames && !done(); ++i) {
        engine.Step(frameSeconds);
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

}  // namespace engine::testing
