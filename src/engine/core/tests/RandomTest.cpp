/*
 * Checks the engine's random draws: repeatability from a seed, the bounds of float and integer
 * ranges, and how an injected source answers draws until a new engine starts.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::Random;

class RandomTest : public engine::testing::HeadlessEngineTest {};

TEST_F(RandomTest, TheSameSeedGivesTheSameDraws) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::Range(0.0f, 10.0f));
    Random::InitState(42);
    for (float expected : first) EXPECT_EQ(Random::Range(0.0f, 10.0f), expected);
}

TEST_F(RandomTest, IntegerDrawsStayBelowTheExclusiveEnd) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(1, 9));
    // Over 2000 draws an even spread practically never misses one of eight values, so equality
    // shows that 1 and 8 are reachable and 9 is not.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST_F(RandomTest, AnInjectedSourceIsClampedToTheRange) {
    struct Case {
        float answer;
        float floatDraw;  // Range(0, 4)
        int intDraw;      // Range(1, 9)
    };
    // An answer of 9 is cut to 4 for floats and 8 for integers; 8.99 also becomes 8 because the
    // fraction is dropped, and -3 is raised to each minimum.
    for (const Case& c : {Case{0.0f, 0.0f, 1}, Case{1.5f, 1.5f, 1}, Case{9.0f, 4.0f, 8}, Case{-3.0f, 0.0f, 1},
                          Case{8.99f, 4.0f, 8}}) {
        engine::ScopedRandomSource source([&](float, float) { return c.answer; });
        EXPECT_EQ(Random::Range(0.0f, 4.0f), c.floatDraw) << c.answer;
        EXPECT_EQ(Random::Range(1, 9), c.intDraw) << c.answer;
    }
}

TEST_F(RandomTest, AnInjectedSourceEndsWithItsEngine) {
    Random::SetSource([](float lo, float) { return lo; });
    EXPECT_EQ(Random::Range(3.0f, 4.0f), 3.0f);
    StartEngine();
    bool anyAboveMinimum = false;
    // The injected source answers 3 every time, so a single draw above 3 proves it is gone.
    for (int i = 0; i < 50 && !anyAboveMinimum; ++i) anyAboveMinimum = Random::Range(3.0f, 4.0f) > 3.0f;
    EXPECT_TRUE(anyAboveMinimum);
}

}  // namespace
