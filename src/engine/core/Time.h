#pragma once
// Frame time of the current engine. Time advances only through Engine::Step(dt):
// the engine is deterministic. Without an engine every value reads 0.
#include <cstdint>

namespace engine {

struct TimeState {
    uint64_t frameCount = 0;        // frames begun (1 during the first Step)
    double time = 0;                // scaled seconds since start, at the start of this frame
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;  // unscaled; also advanced by Engine::AdvanceRealtime
    double fixedTime = 0;
    float deltaTime = 0;            // scaled; the fixed step inside FixedUpdate
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // most game time the fixed steps catch up per frame
    bool inFixedStep = false;
};

class Time {
public:
    static uint64_t frameCount();
    static float deltaTime();            // fixedDeltaTime while in the fixed phase
    static float unscaledDeltaTime();
    static float time();                 // fixedTime while in the fixed phase
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values become 0
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float step);  // at least 0.0001
    static float fixedTime();
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
};

}  // namespace engine
