/*
 * Checks the engine's float helpers against values worked out by hand: spring smoothing, clamping,
 * interpolation, stepping towards a target and rectangle overlap. SmoothDamp keeps its state in
 * the velocity passed by reference, so the loops hand the same variable back on each call. The
 * tests share no data and need no engine set-up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Math.h"

namespace {

using engine::math::EngineClamp;
using engine::math::SmoothDamp;

TEST(SmoothDamp, ApproachesTheTargetWithoutPassingIt) {
    // Run in both directions, because stopping at the target needs the opposite comparison when
    // moving down.
    for (float target : {10.0f, -10.0f}) {
        SCOPED_TRACE(target);
        float x = 0, v = 0;
        float previousDistance = std::fabs(target);
        for (int i = 0; i < 120; ++i) {
            // The infinite speed turns the limit off. 120 steps of 1/60 make two seconds, several
            // times the smoothing time of 0.3.
            x = SmoothDamp(x, target, v, 0.3f, std::numeric_limits<float>::infinity(), 1.0f / 60.0f);
            const float d = std::fabs(target - x);
            EXPECT_LE(d, previousDistance + 1e-6f);
            EXPECT_TRUE(target > 0 ? x <= target : x >= target);
            previousDistance = d;
        }
        EXPECT_NEAR(x, target, 0.05f);
    }
}

TEST(SmoothDamp, OneStepOfTheCriticallyDampedSpring) {
    // omega = 2 / 0.5 = 4, x = 0.4: decay = 1 / (1 + 0.4 + 0.48 * 0.16 + 0.235 * 0.064)
    float v = 0;
    // The speed limit allows a change of 1000 * 0.5 = 500, so it plays no part for a distance of
    // 10. With temp = -4 and decay of about 0.670, the step ends near 0.616 with a velocity near
    // 10.7.
    const float out = SmoothDamp(0, 10, v, 0.5f, 1000, 0.1f);
    const float decay = 1.0f / (1.0f + 0.4f + 0.48f * 0.16f + 0.235f * 0.064f);
    const float temp = (0 + 4 * -10.0f) * 0.1f;  // change = current - target = -10
    EXPECT_NEAR(out, 0 + 10 + (-10.0f + temp) * decay, 1e-5f);
    EXPECT_NEAR(v, (0 - 4 * temp) * decay, 1e-4f);
}

TEST(SmoothDamp, HonoursTheSpeedLimitAndLandsExactlyWhenItWouldOvershoot) {
    float v = 0;
    // By the formula of the previous test, the same step without a limit would reach about 559,
    // far above the bound of 1 checked next.
    float x = SmoothDamp(0, 1000, v, 0.1f, 5, 0.1f);
    EXPECT_LE(x, 5 * 0.1f * 2.0f);  // limited by maxSpeed * smoothTime of change per step
    // a big step lands on the target and stops
    v = 50;
    // At speed 50 with 0.1 left to go, the step would pass the target. The result is set to the
    // target itself, so exact equality holds.
    x = SmoothDamp(9.9f, 10, v, 0.1f, std::numeric_limits<float>::infinity(), 1.0f);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(SmoothDamp, AStepOfNoTimeChangesNothing) {
    for (float current : {0.0f, 10.0f}) {  // also when already at the target (0/0 otherwise)
        float v = 3;
        const float out = SmoothDamp(current, 10, v, 0.3f, 100, 0);
        // The velocity has to survive as well, so that motion goes on unchanged after a frame of
        // zero length.
        EXPECT_EQ(out, current);
        EXPECT_EQ(v, 3);
        EXPECT_FALSE(std::isnan(out));
    }
    engine::Vector3 vel{1, 2, 3};
    const engine::Vector3 p = engine::Vector3::SmoothDamp({1, 1, 1}, {1, 1, 1}, vel, 0.3f, 100, 0);
    EXPECT_EQ(p, engine::Vector3(1, 1, 1));
    EXPECT_EQ(vel, engine::Vector3(1, 2, 3));
}

TEST(SmoothDamp, VectorVersionStopsOnTheTarget) {
    engine::Vector3 v;
    engine::Vector3 p{0, 0, 0};
    // Ten seconds in all, with a distance of 5 to cover.
    for (int i = 0; i < 300; ++i) p = engine::Vector3::SmoothDamp(p, {3, 4, 0}, v, 0.2f, 100, 1.0f / 30.0f);
    EXPECT_NEAR(p.x, 3, 1e-3f);
    EXPECT_NEAR(p.y, 4, 1e-3f);
}

TEST(EngineClamp, DefinedForInvertedBounds) {
    struct Case {
        float v, lo, hi, expected;
    };
    const Case cases[] = {
        {5, 0, 10, 5},
        {-1, 0, 10, 0},
        {11, 0, 10, 10},
        // inverted: below the first bound gives it, anything else the second
        {-1, 10, 0, 10},
        {5, 10, 0, 10},
        {20, 10, 0, 0},
        {10, 10, 0, 0},
    };
    // The lower bound is tested first, so 5 in [10, 0] gives 10. The value 10 is not below 10 but
    // is above 0, so it gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(EngineClamp(c.v, c.lo, c.hi), c.expected) << c.v << " in [" << c.lo << ", " << c.hi << "]";
    EXPECT_EQ(EngineClamp(7, 9, 3), 9);
    EXPECT_EQ(EngineClamp(12, 9, 3), 3);
}

TEST(MathHelpers, LerpsAndMoves) {
    using namespace engine::math;
    EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(10, 20, 30), 1.0f);
    EXPECT_FLOAT_EQ(InverseLerp(5, 5, 7), 0.0f);  // equal ends
    EXPECT_FLOAT_EQ(Lerp(0, 10, 2), 10);
    EXPECT_FLOAT_EQ(LerpUnclamped(0, 10, 2), 20);
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
    // A step of 3 would reach 12, so it stops at the target.
    EXPECT_FLOAT_EQ(MoveTowards(9, 10, 3), 10);
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    // The distance is 5, so a step of 2.5 goes half way along the line.
    EXPECT_EQ(engine::Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), engine::Vector2(1.5f, 2.0f));
    const engine::Rect a{0, 0, 10, 10}, b{5, 5, 10, 10};
    EXPECT_EQ(engine::Rect::Intersection(a, b), engine::Rect(5, 5, 5, 5));
    // Rectangles that don't meet give a width of 0, not the negative 10 - 20.
    EXPECT_EQ(engine::Rect::Intersection(a, {20, 20, 1, 1}).width, 0);
}

}  // namespace
