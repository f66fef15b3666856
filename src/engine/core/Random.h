#pragma once
// engine::Random: the random source game code draws from. It belongs to the running
// engine (a new engine starts with a freshly seeded generator), and tests inject a
// source of their own so that every draw is exact and repeatable:
//
//   engine::Random::SetSource([](float lo, float hi) { return lo; });   // always the minimum
//   float r = engine::Random::Range(0.0f, 4.0f);                        // 0
//   engine::Random::SetSource({});                                      // the generator again
//
// Main thread only, like the rest of the engine.
#include <cstdint>
#include <functional>

namespace engine {

class Random {
  public:
    // An injected source: a value in [minInclusive, maxInclusive].
    using Source = std::function<float(float minInclusive, float maxInclusive)>;

    // A float in [minInclusive, maxInclusive] (both ends included). With max < min
    // the ends are swapped.
    static float Range(float minInclusive, float maxInclusive);
    // An integer in [minInclusive, maxExclusive); min itself when max <= min.
    static int Range(int minInclusive, int maxExclusive);
    // A float in [0, 1].
    static float value() { return Range(0.0f, 1.0f); }

    // Reseeds the engine's generator (the same seed gives the same draws).
    static void InitState(uint32_t seed);
    // Replaces the generator with `source` for this engine; empty restores the generator.
    static void SetSource(Source source);
};

// Injects a source while it lives and restores the generator afterwards.
class ScopedRandomSource {
  public:
    explicit ScopedRandomSource(Random::Source source) { Random::SetSource(std::move(source)); }
    ~ScopedRandomSource() { Random::SetSource({}); }
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;
};

}  // namespace engine
