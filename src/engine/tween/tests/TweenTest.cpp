// Property tweens on the engine clock: timing, loops, relative ends, rotations,
// snapping, targets that go away, control and kills.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweener.h"
#include "engine/ui/Text.h"

namespace {

using namespace engine::tween;
using engine::GameObject;
using engine::Vector3;

class TweenTest : public engine::testing::HeadlessEngineTest {
protected:
    // Frames of 0.1 s, so times read as frame counts.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(0.1f);
    }
    // Sets the world position; the new object has no parent, so local and world positions agree
    // until a test gives it one.
    engine::Transform* NewTransform(Vector3 at = {}) {
        auto* t = GameObject::Create("Mover")->transform();
        t->SetPosition(at);
        return t;
    }
};

TEST_F(TweenTest, RunsOnTheFrameClockAndEndsOnTime) {
    auto* t = NewTransform();
    int completed = 0;
    auto tween = Move(t, {10, 0, 0}, 1.0f);
    tween->SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    EXPECT_EQ(t->position().x, 0) << "nothing moves before the first frame";
    Frames(1);
    EXPECT_NEAR(t->position().x, 1, 1e-4);
    Frames(4);
    EXPECT_NEAR(t->position().x, 5, 1e-4);
    // Nine frames make 0.9 s, so completion must not have been raised yet. The tenth ends the
    // tween, and the end is compared exactly: the last step has to write the end value itself, not
    // something near it.
    Frames(4);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(tween->IsPlaying());
    Frames(1);
    EXPECT_EQ(t->position(), (Vector3{10, 0, 0}));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tween->IsComplete());
    EXPECT_FALSE(tween->IsActive()) << "complete tweens are killed";
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 0u);
    // Further frames must not raise completion a second time.
    Frames(3);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, FollowsTheScaledClockAndTheEase) {
    auto* t = NewTransform();
    // The returned pointer is dropped, yet the tween runs on: the manager keeps it alive.
    Move(t, {10, 0, 0}, 1.0f)->SetEase(Ease::InOutCirc);
    engine::Time::SetTimeScale(0.5f);
    Frames(5);  // 0.25 s of tween time
    // InOutCirc at a quarter of the way is (1 - sqrt(1 - 0.5 * 0.5)) / 2 = 0.0669873, here
    // multiplied by the distance of 10.
    EXPECT_NEAR(t->position().x, 10 * 0.0669873f, 1e-4);
}

TEST_F(TweenTest, ReadsItsStartWhenItFirstRunsAfterTheDelay) {
    auto* t = NewTransform();
    auto tween = MoveX(t, 10, 1.0f);
    tween->SetEase(Ease::Linear).SetDelay(0.3f);
    Frames(2);
    t->SetPosition({4, 7, 0});  // moved before the tween began: it starts from here
    // The third frame uses up the 0.3 s delay, and the tween reads its start of 4. Five frames
    // later it is half way from 4 to 10, at 7. A start read when the tween was made would give 5
    // instead.
    Frames(1);
    EXPECT_NEAR(t->position().x, 4, 1e-4);
    Frames(5);
    EXPECT_NEAR(t->position().x, 7, 1e-4);
    EXPECT_EQ(t->position().y, 7) << "a one-axis move leaves the other axes alone";
}

TEST_F(TweenTest, OneAxisTweensOfOneTransformRunSideBySide) {
    auto* t = NewTransform();
    // Both tweens write to the same position. If either wrote back a whole vector from its own
    // start, it would undo the other's axis.
    MoveX(t, 10, 1.0f)->SetEase(Ease::Linear);
    MoveY(t, -10, 0.5f)->SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(t->position().x, 5, 1e-4);
    EXPECT_NEAR(t->position().y, -10, 1e-4);
}

TEST_F(TweenTest, RelativeEndsAreAddedToTheStart) {
    // The ends are offsets: 5 + 60 = 65 for y and 3 + 40 = 43 for x.
    auto* t = NewTransform({3, 5, 0});
    MoveY(t, 60, 1.0f)->SetRelative();
    LocalMoveX(t, 40, 1.0f)->SetRelative();
    Frames(10);
    EXPECT_NEAR(t->position().y, 65, 1e-4);
    EXPECT_NEAR(t->localPosition().x, 43, 1e-4);
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        float atOneAndAHalf;
        float atEnd;
    };
    // A one-axis move takes the tween's own step every frame; a whole-vector move is
    // stepped from the manager's lane inside a pass and by its own step at pass ends.
    for (const bool wholeVector : {false, true}) {
        // With passes of one second from 0 to 10, 1.5 s is half way through the second pass.
        // Restart runs 0 to 10 again (5, then 10), Yoyo runs back from 10 to 0 (5, then 0), and
        // Incremental carries on from 10 to 20 (15, then 20).
        for (const Case c : {Case{LoopType::Restart, 5, 10}, Case{LoopType::Yoyo, 5, 0},
                             Case{LoopType::Incremental, 15, 20}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (wholeVector ? " whole vector" : " one axis"));
            // A new engine for each case, so that no object or tween of the case before is stepped
            // along with this one.
            StartEngine();
            auto* t = NewTransform();
            int completed = 0;
            auto tween = wholeVector ? Move(t, {10, 0, 0}, 1.0f) : MoveX(t, 10, 1.0f);
            tween->SetEase(Ease::Linear).SetLoops(2, c.type).OnComplete([&] { ++completed; });
            Frames(15);
            EXPECT_NEAR(t->position().x, c.atOneAndAHalf, 1e-4);
            EXPECT_EQ(tween->CompletedLoops(), 1);
            // Elapsed counts finished passes by default; with false it gives only the time inside
            // the current pass, 1.5 against 0.5.
            EXPECT_NEAR(tween->Elapsed(), 1.5f, 1e-4);
            EXPECT_NEAR(tween->Elapsed(false), 0.5f, 1e-4);
            Frames(5);
            EXPECT_NEAR(t->position().x, c.atEnd, 1e-4);
            EXPECT_EQ(completed, 1);
        }
    }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilled) {
    auto* t = NewTransform();
    int completed = 0;
    auto tween = MoveX(t, 10, 0.5f);
    tween->SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    Frames(37);  // 3.7 s: the 8th pass (backwards) at 0.2 s
    // Seven passes take 3.5 s. The eighth runs from 10 towards 0 and is 0.2 / 0.5 = 0.4 of the
    // way, so x is 10 - 4 = 6.
    EXPECT_NEAR(t->position().x, 6, 1e-3);
    // An endless tween has no total length and reports -1.
    EXPECT_EQ(tween->Duration(), -1);
    tween->Complete();  // no end to jump to
    EXPECT_TRUE(tween->IsPlaying());
    tween->Kill();
    Frames(2);
    EXPECT_NEAR(t->position().x, 6, 1e-3);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, ShortestRotationCrossesZero) {
    auto* t = NewTransform();
    t->SetEulerAngles({0, 350, 0});
    Rotate(t, {0, 10, 0}, 1.0f)->SetEase(Ease::Linear);
    Frames(5);
    // Compares rotations by the angle between them, because different Euler angles can describe
    // the same rotation.
    EXPECT_LT(engine::Quaternion::Angle(t->rotation(), engine::Quaternion::Identity()), 0.01f)
        << "half way from 350 to 10 the short way is 0, not 180";
    Frames(5);
    EXPECT_LT(engine::Quaternion::Angle(t->rotation(), engine::Quaternion::Euler(0, 10, 0)), 0.01f);
}

TEST_F(TweenTest, Beyond360TurnsThroughTheAnglesAsGiven) {
    auto* t = NewTransform();
    std::vector<float> yaw;
    LocalRotate(t, {0, 720, 0}, 1.0f, RotateMode::Beyond360)->SetEase(Ease::Linear);
    // Sampling stops at 288 degrees: the next frame would reach 360, which is the same orientation
    // as 0 and would say nothing about the turns made.
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        yaw.push_back(t->localEulerAngles().y);
    }
    // 72 degrees a frame: two full turns in ten frames.
    EXPECT_NEAR(yaw[0], 72, 0.01);
    EXPECT_NEAR(yaw[1], 144, 0.01);
    EXPECT_NEAR(yaw[2], 216, 0.01);
    EXPECT_NEAR(yaw[3], 288, 0.01);
}

TEST_F(TweenTest, SnappingWritesWholeNumbers) {
    auto* rect = GameObject::Create("Panel", nullptr, GameObject::TransformKind::Rect)->rectTransform();
    rect->SetSizeDelta({100, 100});
    SizeDelta(rect, {301, 80}, 0.5f, true);
    // Steps of 0.07 s fall at uneven fractions of the half second, where sizes would hardly be
    // whole without snapping. Five steps make 0.35 s, so the tween is still running throughout the
    // loop; the two frames after it pass the end.
    for (int i = 0; i < 5; ++i) {
        engine_->Step(0.07f);
        const engine::Vector2 s = rect->sizeDelta();
        EXPECT_EQ(s.x, std::round(s.x));
        EXPECT_EQ(s.y, std::round(s.y));
    }
    Frames(2);
    EXPECT_EQ(rect->sizeDelta(), (engine::Vector2{301, 80}));
}

TEST_F(TweenTest, FadesAGraphic) {
    auto* text = GameObject::Create("Label", nullptr, GameObject::TransformKind::Rect)->AddComponent<engine::Text>();
    Fade(text, 0, 1.0f)->SetEase(Ease::Linear);
    Frames(4);
    // 0.4 s of a linear one-second fade from 1 to 0 leaves an alpha of 0.6.
    EXPECT_NEAR(text->color().a, 0.6f, 1e-4);
    EXPECT_EQ(text->color().r, 1) << "only the alpha changes";
    Frames(6);
    EXPECT_EQ(text->color().a, 0);
}

TEST_F(TweenTest, ADestroyedTargetKillsTheTweenWithoutCompletionAndReleasesItsCallbacks) {
    auto* t = NewTransform();
    auto held = std::make_shared<int>(0);  // stands for a script function a callback holds
    int completed = 0, killed = 0;
    auto tween = Move(t, {10, 0, 0}, 1.0f);
    tween->OnComplete([&completed, held] { ++completed; }).OnKill([&killed, held] { ++killed; });
    // One reference is held here and one by each of the two callbacks.
    EXPECT_EQ(held.use_count(), 3);
    Frames(2);
    engine::Destroy(t->gameObject());
    // The object goes at the end of the first frame, so a second is stepped for the manager to
    // meet the missing target.
    Frames(2);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(completed, 0);
    // OnKill is raised even though the tween never completed, so it suits clean-up that must
    // happen either way.
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(held.use_count(), 1) << "the callbacks went with the kill";
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillTweensOfFindsEveryTweenOnATarget) {
    auto* a = NewTransform();
    auto* b = NewTransform();
    int completed = 0;
    MoveX(a, 10, 1.0f)->OnComplete([&] { ++completed; });
    Scale(a, 2.0f, 1.0f);
    auto other = Move(b, {0, 5, 0}, 1.0f);
    Frames(2);
    EXPECT_TRUE(TweenManager::Current().IsTweening(a));
    // Counts the move and the scale, two different properties of one transform. The tween on b is
    // left running.
    EXPECT_EQ(TweenManager::Current().KillTweensOf(a), 2);
    EXPECT_FALSE(TweenManager::Current().IsTweening(a));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(other->IsPlaying());

    MoveX(a, 10, 1.0f)->OnComplete([&] { ++completed; });
    // No frame is stepped here: the jump to the end and the completion callback both happen inside
    // the call.
    EXPECT_EQ(TweenManager::Current().KillTweensOf(a, true), 1);
    EXPECT_EQ(completed, 1) << "killing with completion jumps to the end";
    EXPECT_EQ(a->position().x, 10);
}

TEST_F(TweenTest, PauseRewindRestartAndGoto) {
    auto* t = NewTransform();
    int plays = 0, completed = 0;
    auto tween = MoveX(t, 10, 1.0f);
    // Without this the tween would be killed on completion, and the Play and Restart calls further
    // down would have nothing to act on.
    tween->SetEase(Ease::Linear).SetAutoKill(false);
    tween->OnPlay([&] { ++plays; }).OnComplete([&] { ++completed; });
    Frames(3);
    EXPECT_EQ(plays, 1);
    tween->Pause();
    Frames(3);
    EXPECT_NEAR(t->position().x, 3, 1e-4);
    EXPECT_FALSE(tween->IsPlaying());
    tween->Play();
    Frames(2);
    EXPECT_EQ(plays, 2) << "resuming plays again";
    EXPECT_NEAR(t->position().x, 5, 1e-4);

    tween->Rewind();
    // The start value is written at once, and the tween is left paused.
    EXPECT_EQ(t->position().x, 0);
    EXPECT_FALSE(tween->IsPlaying());
    Frames(2);
    EXPECT_EQ(t->position().x, 0) << "rewound tweens wait";

    // Goto writes the value for the given time without a frame: 0.8 s of one second is 8.
    tween->Goto(0.8f);
    EXPECT_NEAR(t->position().x, 8, 1e-4);
    tween->Complete();
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tween->IsActive()) << "no auto-kill";
    tween->Play();
    Frames(2);
    EXPECT_FALSE(tween->IsPlaying()) << "a complete tween stays complete";

    // Restart works on a complete tween where Play does not: it goes back to the start and runs,
    // so completion is raised a second time.
    tween->Restart();
    Frames(5);
    EXPECT_NEAR(t->position().x, 5, 1e-4);
    Frames(5);
    EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweensWhileTheManagerSteps) {
    auto* t = NewTransform();
    std::shared_ptr<Tweener> second;
    auto first = MoveX(t, 10, 0.2f);
    auto victim = Scale(t, 3.0f, 1.0f);
    // Runs inside the manager's step, when `first` ends on the second frame. The order matters:
    // `second` is made after KillTweensOf(t), which would kill it too, since it has the same
    // target.
    first->OnComplete([&] {
        victim->Kill();
        TweenManager::Current().KillTweensOf(t);  // also finds `first` itself: already done
        second = MoveY(t, 5, 0.2f);
        second->SetEase(Ease::Linear);
    });
    Frames(2);
    EXPECT_FALSE(victim->IsActive());
    ASSERT_TRUE(second);
    EXPECT_EQ(t->position().y, 0) << "made during a step: first stepped by the next";
    // Two whole frames are needed from here for a 0.2 s tween, as the frame that made it did not
    // count.
    Frames(2);
    EXPECT_NEAR(t->position().y, 5, 1e-4);
}

TEST_F(TweenTest, NoDurationEndsOnTheFirstStepAndNoTargetMakesNoTween) {
    auto* t = NewTransform();
    int completed = 0;
    // With a duration of zero the first step writes the end value and raises completion.
    Move(t, {1, 2, 3}, 0)->OnComplete([&] { ++completed; });
    Frames(1);
    EXPECT_EQ(t->position(), (Vector3{1, 2, 3}));
    EXPECT_EQ(completed, 1);

    engine::LogCapture log;
    // The result is null without a target, so settings can be chained only when the target is
    // known to exist.
    EXPECT_EQ(Move(nullptr, {}, 1.0f), nullptr);
    EXPECT_TRUE(log.Contains("Tween: no target for a Position tween"));
}

TEST_F(TweenTest, AFloatThroughAccessors) {
    float value = 2;
    // The start is read through the getter and each step is written through the setter. From 2 to
    // 12, half way is 7. The captured variable has to outlive the tween's steps.
    To([&] { return value; }, [&](float v) { value = v; }, 12, 1.0f)->SetEase(Ease::Linear);
    Frames(5);
    EXPECT_NEAR(value, 7, 1e-4);
}

TEST_F(TweenTest, ANewEngineStartsWithNoTweens) {
    Move(NewTransform(), {1, 0, 0}, 1.0f);
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 1u);
    // Replacing the engine drops the tween that was still running under the old one.
    StartEngine();
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 0u);
    auto* t = NewTransform();
    Move(t, {1, 0, 0}, 0.1f);
    Frames(1);
    EXPECT_EQ(t->position().x, 1) << "the new engine steps its own tweens";
}

// Whole-vector moves are stepped by the manager from its own dense array while
// they run inside a pass; everything asked of them in between must see the same
// tween as any other.
TEST_F(TweenTest, WholeVectorMovesAnswerControlBetweenFrames) {
    auto* parent = NewTransform({100, 0, 0});
    auto* t = NewTransform({100, 0, 0});
    // The world position stays at 100 when the parent is set, so the local one becomes 0. Reaching
    // 103 after 0.3 s shows that the tween works in world space.
    t->SetParent(parent);
    auto tween = Move(t, {110, 0, 0}, 1.0f);  // world position under a moved parent
    tween->SetEase(Ease::Linear).SetAutoKill(false);
    Frames(3);
    EXPECT_NEAR(t->position().x, 103, 1e-3);
    EXPECT_NEAR(tween->Elapsed(), 0.3f, 1e-4);
    tween->Pause();
    Frames(2);
    EXPECT_NEAR(t->position().x, 103, 1e-3);
    EXPECT_NEAR(tween->Elapsed(), 0.3f, 1e-4) << "a paused tween's time stands";
    tween->Play();
    Frames(2);
    EXPECT_NEAR(t->position().x, 105, 1e-3);
    // The second argument makes the tween play on from the new time, so one more frame takes it to
    // 0.9 s and x to 109.
    tween->Goto(0.8f, true);
    Frames(1);
    EXPECT_NEAR(t->position().x, 109, 1e-3);
    // The ease is changed after the tween has already run. InQuad at half time is 0.5 * 0.5 =
    // 0.25, so x is 102.5, where the linear ease would give 105.
    tween->SetEase(Ease::InQuad);
    tween->Rewind();
    EXPECT_NEAR(t->position().x, 100, 1e-3);
    tween->Play();
    Frames(5);
    EXPECT_NEAR(t->position().x, 102.5f, 1e-3) << "the new ease applies";
}

TEST_F(TweenTest, ControlReachesTheRightTweenAfterEarlierTweensLeave) {
    std::vector<engine::Transform*> movers;
    std::vector<std::shared_ptr<Tweener>> tweens;
    for (int i = 0; i < 5; ++i) {
        movers.push_back(NewTransform());
        tweens.push_back(Move(movers.back(), {10, 0, 0}, 1.0f));
        tweens.back()->SetEase(Ease::Linear);
    }
    Frames(2);
    // One tween leaves from the front and one from the middle, so those that stay shift by
    // different amounts: the second by one place, the last two by two.
    tweens[0]->Kill();
    engine::Destroy(movers[2]->gameObject());
    Frames(2);  // the target goes at the end of the first; the kept tweens move down over the gaps
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 3u);
    tweens[3]->Pause();
    // Goes back to 0.1 s and plays on, so two frames later this tween is at 0.3 s. Meanwhile the
    // untouched one reaches 0.6 s and the paused one stays at 0.4 s.
    tweens[4]->Goto(0.1f, true);
    Frames(2);
    EXPECT_NEAR(movers[1]->position().x, 6, 1e-4);
    EXPECT_NEAR(movers[3]->position().x, 4, 1e-4) << "the pause reached the tween it was meant for";
    EXPECT_NEAR(movers[4]->position().x, 3, 1e-4);
    EXPECT_NEAR(tweens[1]->Elapsed(), 0.6f, 1e-4);
    EXPECT_NEAR(tweens[3]->Elapsed(), 0.4f, 1e-4);
    EXPECT_NEAR(tweens[4]->Elapsed(), 0.3f, 1e-4);
    EXPECT_NEAR(tweens[0]->Elapsed(), 0.2f, 1e-4) << "a killed tween keeps the time it had";
}

TEST_F(TweenTest, ATweenHeldBeyondItsEngineKeepsItsState) {
    auto tween = Move(NewTransform(), {10, 0, 0}, 1.0f);
    Frames(3);
    StartEngine();  // the old engine and its manager go; the tween is still held here
    EXPECT_NEAR(tween->Elapsed(), 0.3f, 1e-4);
    // Control calls must still work once the manager that stepped the tween is gone. The new
    // engine's frames must not advance it either, so its time stays at 0.3 s.
    tween->Pause();
    tween->Kill();
    EXPECT_FALSE(tween->IsActive());
    Frames(2);
    EXPECT_NEAR(tween->Elapsed(), 0.3f, 1e-4);
}

}  // namespace
