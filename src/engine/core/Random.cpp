/*
 * Draws random floats and integers for the current engine. Both Range overloads fetch the engine's
 * RandomState and ask its injected source if one is set, otherwise its generator. Answers from a
 * source are clamped, so they cannot leave the requested range.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

struct RandomState {
    std::mt19937 generator{std::random_device{}()};
    Random::Source source;
};

RandomState& State() {
    static EngineLocal<RandomState> state;
    return state.get();
}

}  // namespace

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    RandomState& s = State();
    if (s.source) return std::clamp(s.source(minInclusive, maxInclusive), minInclusive, maxInclusive);
    // u covers [0, 1] with both ends reachable, so the maximum can be drawn.
    const double u = static_cast<double>(s.generator() - std::mt19937::min()) /
                     static_cast<double>(std::mt19937::max() - std::mt19937::min());
    const double r = minInclusive + u * (static_cast<double>(maxInclusive) - minInclusive);
    // Narrowing to float can round past an end, hence the clamp.
    return std::clamp(static_cast<float>(r), minInclusive, maxInclusive);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns before anything is drawn, so the generator does not advance.
    if (maxExclusive <= minInclusive) return minInclusive;
    RandomState& s = State();
    if (s.source) {
        // A source answers in floats; the top end belongs to the last integer.
        float r = s.source(static_cast<float>(minInclusive), static_cast<float>(maxExclusive));
        // For Range(0, 4) a source answer of 4.0 floors to 4 and is clamped to 3.
        auto i = static_cast<int64_t>(std::floor(r));
        return static_cast<int>(std::clamp<int64_t>(i, minInclusive, static_cast<int64_t>(maxExclusive) - 1));
    }
    std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
    return pick(s.generator);
}

void Random::InitState(uint32_t seed) {
    // An injected source stays in place and keeps answering.
    State().generator.seed(seed);
}

void Random::SetSource(Source source) {
    State().source = std::move(source);
}

}  // namespace engine
