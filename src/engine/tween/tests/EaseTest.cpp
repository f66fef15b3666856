// The easing curves at fixed points, against values worked out by hand from the
// standard formulas.
#include <gtest/gtest.h>

#include <string>

#include "engine/tween/Ease.h"

namespace {

using engine::tween::Ease;
using engine::tween::Evaluate;

// One row of the table below: a curve, a time and the value expected there.
struct Point {
    Ease ease;
    float t;
    float expected;
};

class EaseAt : public ::testing::TestWithParam<Point> {};

TEST_P(EaseAt, MatchesTheFormula) {
    const Point p = GetParam();
    // The tolerance allows for rounding in curves that go through functions such as sine, where
    // exact float equality would be too strict.
    EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 2e-6f) << engine::tween::EaseName(p.ease) << " at " << p.t;
}

// Some values follow from others. InOutQuad at 0.75 is 1 - 2 * 0.25 * 0.25 = 0.875. InBounce at
// 0.5 is 1 - 0.765625 = 0.234375, and InOutBounce at 0.25 is half of that, 0.1171875. Back and
// Elastic leave the range from 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    FixedPoints, EaseAt,
    ::testing::Values(Point{Ease::Linear, 0.25f, 0.25f},
                      Point{Ease::InSine, 0.5f, 0.29289322f}, Point{Ease::OutSine, 0.5f, 0.70710678f},
                      Point{Ease::InOutSine, 0.25f, 0.14644661f},
                      Point{Ease::InQuad, 0.5f, 0.25f}, Point{Ease::OutQuad, 0.5f, 0.75f},
                      Point{Ease::InOutQuad, 0.25f, 0.125f}, Point{Ease::InOutQuad, 0.75f, 0.875f},
                      Point{Ease::InCubic, 0.5f, 0.125f}, Point{Ease::OutCubic, 0.5f, 0.875f},
                      Point{Ease::InOutCubic, 0.25f, 0.0625f},
                      Point{Ease::InQuart, 0.5f, 0.0625f}, Point{Ease::InOutQuart, 0.25f, 0.03125f},
                      Point{Ease::InQuint, 0.5f, 0.03125f}, Point{Ease::InOutQuint, 0.75f, 0.984375f},
                      Point{Ease::InExpo, 0.5f, 0.03125f}, Point{Ease::OutExpo, 0.5f, 0.96875f},
                      Point{Ease::InOutExpo, 0.25f, 0.015625f},
                      Point{Ease::InCirc, 0.5f, 0.13397460f}, Point{Ease::OutCirc, 0.5f, 0.86602540f},
                      Point{Ease::InOutCirc, 0.25f, 0.06698730f}, Point{Ease::InOutCirc, 0.5f, 0.5f},
                      Point{Ease::InOutCirc, 0.75f, 0.93301270f},
                      Point{Ease::InBack, 0.5f, -0.0876975f}, Point{Ease::OutBack, 0.5f, 1.0876975f},
                      Point{Ease::InOutBack, 0.25f, -0.09968184f},
                      Point{Ease::InElastic, 0.5f, -0.015625f}, Point{Ease::OutElastic, 0.5f, 1.015625f},
                      Point{Ease::InOutElastic, 0.25f, 0.01196944f},
                      Point{Ease::InBounce, 0.5f, 0.234375f}, Point{Ease::OutBounce, 0.5f, 0.765625f},
                      Point{Ease::InOutBounce, 0.25f, 0.1171875f}),
    [](const ::testing::TestParamInfo<Point>& info) {
        // Test names must be unique within the suite, and a curve may appear more than once. The
        // index tells its rows apart, as in InOutQuad_6 and InOutQuad_7.
        return std::string(engine::tween::EaseName(info.param.ease)) + "_" + std::to_string(info.index);
    });

TEST(Ease, EveryCurveRunsFromZeroToOneAndClampsTime) {
    // The cast needs the Ease values to run without gaps from 0 to kEaseCount - 1.
    for (int i = 0; i < engine::tween::kEaseCount; ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(engine::tween::EaseName(ease));
        // Compared exactly, because a finished tween has to land on its end value without a
        // rounding error.
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(ease, -3.0f), 0.0f);
        EXPECT_EQ(Evaluate(ease, 7.0f), 1.0f);
        // Each name must lead back to its own curve, so two curves cannot share one.
        EXPECT_EQ(engine::tween::EaseFromName(engine::tween::EaseName(ease)), ease);
    }
    // Lookup is case-sensitive, and an unknown name gives an empty optional instead of a default
    // curve.
    EXPECT_EQ(engine::tween::EaseFromName("inoutcirc"), std::nullopt);
}

}  // namespace
