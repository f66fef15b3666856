// Catmull-Rom and linear paths, and the path tween that walks a mover along one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/physics/Collider.h"
#include "engine/tween/PathTween.h"
#include "engine/tween/TweenManager.h"

namespace {

using namespace engine::tween;
using engine::GameObject;
using engine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Path, CatmullRomPassesThroughEveryWaypointAtAnEvenSpeed) {
    const std::vector<Vector3> points{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {10, 2, 4}};
    const Path path(points, PathType::CatmullRom, false, 20);
    ASSERT_EQ(path.segmentCount(), 3);
    // Four open waypoints make three segments, and segment s runs from waypoint s to s + 1.
    // Checking both ends of each also shows that neighbours meet.
    for (int s = 0; s < 3; ++s) {
        ExpectNear(path.SegmentPoint(s, 0), points[static_cast<size_t>(s)]);
        ExpectNear(path.SegmentPoint(s, 1), points[static_cast<size_t>(s) + 1]);
    }
    ExpectNear(path.PointAt(0), points.front());
    ExpectNear(path.PointAt(1), points.back());
    // Forty equal steps of the fraction cover equal distances along the curve.
    const float step = path.Length() / 40;
    Vector3 previous = path.PointAt(0);
    for (int i = 1; i <= 40; ++i) {
        const Vector3 p = path.PointAt(static_cast<float>(i) / 40);
        // PointAt takes a fraction of the length, not of the segment count, or the longer last
        // segment would be walked faster. The 5% margin covers the straight distance being a
        // little shorter than the curved one.
        EXPECT_NEAR(Vector3::Distance(previous, p), step, step * 0.05f) << "step " << i;
        previous = p;
    }
    // The curve bends: it is longer than the straight segments would be only slightly.
    EXPECT_GT(path.Length(), 4 + 4 + std::sqrt(40.0f) - 0.01f);
}

TEST(Path, LinearAndClosedPaths) {
    const Path linear({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, PathType::Linear, false, 20);
    EXPECT_FLOAT_EQ(linear.Length(), 7);
    // Half of 7 is 3.5: the first segment uses 3, which leaves 0.5 up the second.
    ExpectNear(linear.PointAt(0.5f), {3, 0.5f, 0});

    // Closing adds a fourth side back to the first point, so the length is 4 * 2 = 8.
    const Path loop({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, PathType::Linear, true, 1);
    EXPECT_TRUE(loop.closed());
    EXPECT_FLOAT_EQ(loop.Length(), 8);
    // 0.875 * 8 = 7: three sides end at {0, 2, 0}, and one more unit leads down to {0, 1, 0}.
    ExpectNear(loop.PointAt(0.875f), {0, 1, 0});
    ExpectNear(loop.PointAt(1), {0, 0, 0});
    ExpectNear(loop.PointAt(1.25f), {2, 0, 0});  // a closed path wraps

    // A single waypoint has no length to divide by, and any fraction must still give that point.
    const Path single({{1, 2, 3}}, PathType::CatmullRom, false, 10);
    EXPECT_EQ(single.Length(), 0);
    ExpectNear(single.PointAt(0.7f), {1, 2, 3});
}

class PathTweenTest : public engine::testing::HeadlessEngineTest {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(0.1f);
    }
};

TEST_F(PathTweenTest, StartsAtTheMoverAndFacesAlongThePath) {
    auto* t = GameObject::Create("Walker")->transform();
    t->SetPosition({0, 1, 0});
    PathOptions options;
    options.resolution = 20;
    options.orientToPath = true;
    options.lookAhead = 0;
    int completed = 0;
    // Only two points are passed. The mover's own position becomes the first waypoint, as the last
    // check confirms, so the path runs along x and then along z.
    auto tween = PathTo(std::make_unique<TransformPathMover>(t), {{5, 1, 0}, {5, 1, 5}}, 1.0f, options);
    tween->SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(1);
    EXPECT_NEAR(t->position().y, 1, 1e-4);
    EXPECT_GT(t->forward().x, 0.9f) << "heading along the first segment";
    // Ten frames of 0.1 s make up the full duration of 1 second.
    Frames(9);
    ExpectNear(t->position(), {5, 1, 5});
    EXPECT_GT(t->forward().z, 0.9f) << "heading along the last segment at the end";
    EXPECT_EQ(completed, 1);
    ExpectNear(tween->path().waypoints().front(), {0, 1, 0});
}

TEST_F(PathTweenTest, LockedAxesAndRelativePoints) {
    auto* t = GameObject::Create("Walker")->transform();
    t->SetPosition({1, 2, 3});
    t->SetEulerAngles({0, 30, 0});
    PathOptions options;
    options.type = PathType::Linear;
    options.orientToPath = true;
    options.lockPosition = kAxisY;
    options.lockRotation = kAxisY;
    // Relative to {1, 2, 3} the point becomes {5, 10, 3}. Halfway would be {3, 6, 3}, but the
    // locked y stays at 2.
    PathTo(std::make_unique<TransformPathMover>(t), {{4, 8, 0}}, 1.0f, options)->SetRelative().SetEase(Ease::Linear);
    Frames(5);
    ExpectNear(t->position(), {3, 2, 3});
    EXPECT_NEAR(t->eulerAngles().y, 30, 0.01) << "the locked rotation axis stays";
}

// A mover of its own: what a physics body will plug in as.
class RecordingMover final : public PathMover {
public:
    explicit RecordingMover(engine::Object* target, std::vector<Vector3>* moves) : target_(target), moves_(moves) {}
    engine::Object* Target() const override { return target_.get(); }
    // Reports the origin, so the path in the test below starts at {0, 0, 0}.
    Vector3 Position() const override { return {}; }
    engine::Quaternion Rotation() const override { return {}; }
    void MoveTo(Vector3 p) override { moves_->push_back(p); }
    void RotateTo(engine::Quaternion) override {}

private:
    // Held as a handle because the test destroys the object while the mover still exists.
    engine::Handle<engine::Object> target_;
    // Not owned: the vector belongs to the test and must outlive the mover.
    std::vector<Vector3>* moves_;
};

TEST_F(PathTweenTest, MovesAnyMoverAndDiesWithItsTarget) {
    auto* go = GameObject::Create("Body");
    std::vector<Vector3> moves;
    int completed = 0;
    auto tween = PathTo(std::make_unique<RecordingMover>(go, &moves), {{10, 0, 0}}, 1.0f);
    tween->OnComplete([&] { ++completed; });
    Frames(3);
    // The mover is driven once per frame.
    EXPECT_EQ(moves.size(), 3u);
    EXPECT_EQ(TweenManager::Current().TweensOf(go).size(), 1u) << "found by the mover's object";
    engine::Destroy(go);
    Frames(1);  // the object goes at the end of this frame
    // Counted only after the frame in which the object goes, since the tween may still move it
    // during that frame.
    const size_t moved = moves.size();
    Frames(3);
    EXPECT_EQ(moves.size(), moved);
    EXPECT_FALSE(tween->IsActive());
    // Losing the target ends the tween without counting as completion.
    EXPECT_EQ(completed, 0);

    engine::LogCapture log;
    // A mover can exist and still have no target. PathTo then logs an error and returns null.
    EXPECT_EQ(PathTo(std::make_unique<TransformPathMover>(nullptr), {{1, 0, 0}}, 1.0f), nullptr);
    EXPECT_TRUE(log.Contains("Tween: no target for a path tween"));
}

TEST_F(PathTweenTest, MoverForPicksTheBodyWhenThereIsOne) {
    auto* plain = GameObject::Create("Plain");
    auto* carried = GameObject::Create("Carried");
    auto* body = carried->AddComponent<engine::Rigidbody>();
    // A kinematic body is moved by code and not by forces, so gravity cannot disturb the end
    // position.
    body->isKinematic = true;
    auto onTransform = PathTo(MoverFor(plain), {{2, 0, 0}}, 0.5f);
    auto onBody = PathTo(MoverFor(carried), {{0, 0, 2}}, 0.5f);
    EXPECT_TRUE(onTransform->RefersTo(plain->transform()));
    // The body itself is the tween's target here, not the transform of its object.
    EXPECT_TRUE(onBody->RefersTo(body));
    // Five frames of 0.1 s cover the 0.5 s duration of both tweens.
    Frames(5);
    ExpectNear(plain->transform()->position(), {2, 0, 0});
    ExpectNear(body->position(), {0, 0, 2});
    EXPECT_EQ(MoverFor(nullptr), nullptr);
}

}  // namespace
