// Time: the current engine's frame clock, read by components and scripts.
#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {
Engine* E() { return Engine::Current(); }
}  // namespace

uint64_t Time::frameCount() { return E() ? E()->time().frameCount : 0; }
float Time::deltaTime() { return E() ? E()->time().deltaTime : 0.0f; }
float Time::unscaledDeltaTime() { return E() ? E()->time().unscaledDeltaTime : 0.0f; }
float Time::time() {
    if (!E()) return 0.0f;
    const TimeState& t = E()->time();
    // Inside a fixed step the fixed clock stands in for the frame clock. Narrowing to float costs
    // precision as time grows: near 100000 seconds neighbouring floats are about 0.008 apart,
    // which timeAsDouble avoids.
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
double Time::timeAsDouble() {
    if (!E()) return 0.0;
    const TimeState& t = E()->time();
    return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return E() ? static_cast<float>(E()->time().unscaledTime) : 0.0f; }
float Time::realtimeSinceStartup() { return E() ? static_cast<float>(E()->time().realtimeSinceStartup) : 0.0f; }
double Time::realtimeSinceStartupAsDouble() { return E() ? E()->time().realtimeSinceStartup : 0.0; }
// Without an engine the scale reads 1, not 0, and the two step limits below read 0.02 and 1/3.
float Time::timeScale() { return E() ? E()->time().timeScale : 1.0f; }
void Time::SetTimeScale(float scale) {
    // The comparison is false for NaN as well, so NaN is stored as 0.
    if (E()) E()->time().timeScale = scale > 0 ? scale : 0.0f;
}
float Time::fixedDeltaTime() { return E() ? E()->time().fixedDeltaTime : 0.02f; }
void Time::SetFixedDeltaTime(float step) {
    // The floor keeps the step positive: 0 or -1 is stored as 0.0001.
    if (E()) E()->time().fixedDeltaTime = std::max(step, 0.0001f);
}
float Time::fixedTime() { return E() ? static_cast<float>(E()->time().fixedTime) : 0.0f; }
float Time::maximumDeltaTime() { return E() ? E()->time().maximumDeltaTime : 1.0f / 3.0f; }
void Time::SetMaximumDeltaTime(float seconds) {
    // Zero is allowed here; a negative limit becomes zero.
    if (E()) E()->time().maximumDeltaTime = std::max(seconds, 0.0f);
}

}  // namespace engine
