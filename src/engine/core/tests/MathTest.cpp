// The rotation and interpolation helpers the cameras build on: the Euler order, looking
// along a direction, turning toward a rotation, spherical interpolation of positions,
// and the engine's approximate equalities.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << engine::ToString(actual);
    EXPECT_NEAR(actual.y, expected.y, eps) << engine::ToString(actual);
    EXPECT_NEAR(actual.z, expected.z, eps) << engine::ToString(actual);
}

TEST(EulerOrder, ZThenXThenY) {
    // Right turned by (0, 90, 90): z first lifts it to up, which the yaw leaves alone; the
    // other order (yaw first) would give back.
    ExpectNear(Quaternion::Euler(0, 90, 90) * Vector3::Right(), {0, 1, 0});
    // Pitch 90 looks down; yaw 90 looks right.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), {0, -1, 0});
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), {1, 0, 0});
    ExpectNear(Quaternion::Euler(30, 200, 0).EulerAngles(), {30, 200, 0}, 1e-3f);
}

TEST(LookRotation, LooksAlongTheDirectionWithUpAbove) {
    struct Case {
        Vector3 forward;
        Vector3 euler;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 90, 0}},
        {{0, -1, 1}, {45, 0, 0}},
        {{0, -1, -1}, {45, 180, 0}},
        {{-3, 0, 0}, {0, 270, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ToString(c.forward));
        const Quaternion q = Quaternion::LookRotation(c.forward);
        ExpectNear(q * Vector3::Forward(), c.forward.Normalized());
        ExpectNear(q.EulerAngles(), c.euler, 1e-2f);
        EXPECT_NEAR((q * Vector3::Right()).y, 0.0f, 1e-5f) << "no roll";
    }
}

TEST(LookRotation, ADegenerateDirectionGivesAFiniteRotation) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
    const Quaternion up = Quaternion::LookRotation(Vector3::Up());
    ExpectNear(up * Vector3::Forward(), Vector3::Up());
    EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z) && std::isfinite(up.w));
}

TEST(QuaternionInterpolation, SlerpLerpAndRotateTowards) {
    const Quaternion a = Quaternion::Identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 2.0f), b), 0.0f, 1e-2f) << "Slerp clamps its factor";
    // The normalised lerp goes the short way round also when handed the negated quaternion.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    const Quaternion half = Quaternion::Lerp(a, negB, 0.5f);
    EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 45, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Dot(half, half), 1.0f, 1e-5f);

    struct Case {
        float step;
        float angleFromStart;
    };
    for (const Case c : {Case{30, 30}, Case{90, 90}, Case{400, 90}, Case{-20, 20}, Case{0, 0}}) {
        SCOPED_TRACE(c.step);
        const Quaternion r = Quaternion::RotateTowards(a, b, c.step);
        EXPECT_NEAR(Quaternion::Angle(a, r), c.angleFromStart, 1e-2f);
        // Positive steps turn toward b, negative ones away from it.
        EXPECT_NEAR(Quaternion::Angle(r, b), 90.0f - (c.step < 0 ? -c.angleFromStart : c.angleFromStart), 1e-2f);
    }
    EXPECT_EQ(Quaternion::RotateTowards(b, b, 5), b);
}

TEST(VectorSlerp, TurnsAlongTheArcAndBlendsTheLength) {
    // A quarter turn from (10, 0, 0) to (0, 20, 0): half way lies at 45 degrees, length 15.
    const float r = 15.0f / std::sqrt(2.0f);
    ExpectNear(Vector3::Slerp({10, 0, 0}, {0, 20, 0}, 0.5f), {r, r, 0});
    ExpectNear(Vector3::Slerp({10, 0, 0}, {0, 20, 0}, 0.0f), {10, 0, 0});
    ExpectNear(Vector3::Slerp({10, 0, 0}, {0, 20, 0}, 1.5f), {0, 20, 0});
    // Degenerate inputs interpolate linearly instead of dividing by zero.
    ExpectNear(Vector3::Slerp(Vector3::Zero(), {0, 4, 0}, 0.25f), {0, 1, 0});
    ExpectNear(Vector3::Slerp({1, 0, 0}, {-3, 0, 0}, 0.5f), {-1, 0, 0});
    ExpectNear(Vector3::Slerp({0, 0, 2}, {0, 0, 4}, 0.5f), {0, 0, 3});
}

TEST(ApproximateEquality, VectorsAndRotations) {
    EXPECT_TRUE(Vector3::Approximately({1, 2, 3}, {1, 2, 3.000005f}));
    EXPECT_FALSE(Vector3::Approximately({1, 2, 3}, {1, 2, 3.0001f}));
    EXPECT_TRUE(Vector3::Approximately(Vector3::Zero(), {3e-6f, 0, 0}));
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_TRUE(Quaternion::Approximately(q, Quaternion{-q.x, -q.y, -q.z, -q.w})) << "the same rotation";
    EXPECT_FALSE(Quaternion::Approximately(q, Quaternion::Euler(10, 21, 30)));
}

}  // namespace
