// Sequences on a fixed clock: where each piece lands on the timeline, what
// runs when, loops, rewinds, and what refuses or kills a sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweener.h"

namespace {

using namespace engine::tween;
using engine::GameObject;
using engine::Vector3;

class SequenceTest : public engine::testing::HeadlessEngineTest {
protected:
    // Frames of 0.1 s; `frame_` counts them so events can be stamped.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the step, so a callback carries the number of the frame it runs in,
            // starting with 1.
            ++frame_;
            engine_->Step(0.1f);
        }
    }
    engine::Transform* NewTransform(const char* name = "T") { return GameObject::Create(name)->transform(); }
    std::function<void()> Stamp(const std::string& what) {
        // Copies the label but keeps a pointer to the fixture, so the callback must not run after
        // the test has ended.
        return [this, what] { events_.push_back(what + "@" + std::to_string(frame_)); };
    }
    std::shared_ptr<Tweener> LinearX(engine::Transform* t, float x, float d) {
        auto tween = MoveX(t, x, d);
        // A linear ease keeps positions proportional to time, so the expected values can be worked
        // out by hand.
        tween->SetEase(Ease::Linear);
        return tween;
    }

    int frame_ = 0;
    std::vector<std::string> events_;
};

TEST_F(SequenceTest, TimelineOfAppendJoinIntervalAndCallbacks) {
    auto* a = NewTransform("A");
    auto* b = NewTransform("B");
    auto s = NewSequence();
    s->InsertCallback(0, Stamp("start"))
        .Append(LinearX(a, 10, 1.0f))                                            // 0.0 .. 1.0
        .Join(Scale(b, 3.0f, 0.5f))                                              // 0.0 .. 0.5
        .AppendInterval(0.5f)                                                    // 1.0 .. 1.5
        .AppendCallback(Stamp("middle"))                                         // 1.5
        .Append(LinearX(a, 0, 0.5f))                                             // 1.5 .. 2.0
        .AppendCallback(Stamp("last"));                                          // 2.0
    s->OnComplete(Stamp("complete"));
    EXPECT_FLOAT_EQ(s->Duration(), 2.0f);

    Frames(1);
    EXPECT_EQ(events_, (std::vector<std::string>{"start@1"}));
    Frames(4);
    // Five frames are 0.5 s, half of the 1 s move to 10. The joined scale has just reached its
    // end.
    EXPECT_NEAR(a->position().x, 5, 1e-4);
    EXPECT_NEAR(b->localScale().x, 3, 1e-4) << "the joined tween ran beside the first";
    Frames(7);  // 1.2 s: in the interval
    EXPECT_NEAR(a->position().x, 10, 1e-4);
    Frames(3);
    EXPECT_EQ(events_.back(), "middle@15");
    Frames(3);  // 1.8 s: the second move starts where the first ended
    // The second move goes from 10 to 0 in 0.5 s and is 0.3 s in: 10 - 10 * 0.6 = 4.
    EXPECT_NEAR(a->position().x, 4, 1e-4);
    Frames(2);
    // The last callback sits exactly at the end of the timeline and must still run, before
    // completion is reported.
    EXPECT_EQ(events_, (std::vector<std::string>{"start@1", "middle@15", "last@20", "complete@20"}));
    EXPECT_EQ(a->position().x, 0);
    EXPECT_FALSE(s->IsActive());
    Frames(2);
    EXPECT_EQ(events_.size(), 4u);
}

TEST_F(SequenceTest, ChildrenCallbacksRunInTimeOrderWithinOneLongFrame) {
    auto* a = NewTransform();
    auto s = NewSequence();
    auto first = LinearX(a, 1, 0.2f);
    first->OnComplete(Stamp("first"));
    // The moves fill 0.0 to 0.2 and 0.2 to 0.4, with one callback at 0.2 and one at 0.3. The
    // latter is added last but has to run by its time, not by the order of the calls.
    s->Append(first).AppendCallback(Stamp("between")).Append(LinearX(a, 2, 0.2f)).InsertCallback(0.3f, Stamp("inside"));
    s->OnComplete(Stamp("done"));
    // Set by hand because the step below bypasses Frames, which does the counting.
    frame_ = 1;
    engine_->Step(1.0f);  // the whole sequence in one frame
    EXPECT_EQ(events_, (std::vector<std::string>{"first@1", "between@1", "inside@1", "done@1"}));
    EXPECT_EQ(a->position().x, 2);
}

TEST_F(SequenceTest, RestartLoopsRunEverythingAgain) {
    auto* a = NewTransform();
    auto s = NewSequence();
    s->Append(LinearX(a, 10, 1.0f)).InsertCallback(0.5f, Stamp("half"));
    s->SetLoops(2, LoopType::Restart);
    Frames(15);
    // 1.5 s is halfway through the second pass, which again runs from 0 to 10.
    EXPECT_NEAR(a->position().x, 5, 1e-4) << "the second pass starts from the first's start";
    Frames(5);
    // The callback at 0.5 s fires once in each pass.
    EXPECT_EQ(events_, (std::vector<std::string>{"half@5", "half@15"}));
    EXPECT_EQ(a->position().x, 10);
}

TEST_F(SequenceTest, YoyoLoopsRunBack) {
    auto* a = NewTransform();
    auto s = NewSequence();
    s->Append(LinearX(a, 10, 1.0f)).AppendInterval(0.5f);
    s->SetLoops(2, LoopType::Yoyo);
    // One pass lasts 1.5 s. At 2.0 s the timeline has run back from 1.5 to 1.0, the end of the
    // move, so x is still 10.
    Frames(20);  // 0.5 s into the second pass: back through the interval
    EXPECT_NEAR(a->position().x, 10, 1e-4);
    Frames(5);  // then half of the move
    EXPECT_NEAR(a->position().x, 5, 1e-4);
    Frames(5);
    EXPECT_EQ(a->position().x, 0);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, RewindPutsTargetsBackAtTheFirstStart) {
    auto* a = NewTransform();
    a->SetPosition({3, 0, 0});
    auto s = NewSequence();
    s->Append(LinearX(a, 10, 0.5f)).Append(LinearX(a, 20, 0.5f));
    // Keeps the sequence after it completes, so that IsComplete can be asked at the end.
    s->SetAutoKill(false);
    // At 0.8 s the second move is under way.
    Frames(8);
    s->Rewind();
    // Both children have to be undone, the later one first: the second move began at 10 and only
    // the first one knows the 3.
    EXPECT_EQ(a->position().x, 3);
    s->Play();
    Frames(10);
    EXPECT_EQ(a->position().x, 20);
    EXPECT_TRUE(s->IsComplete());
}

TEST_F(SequenceTest, AChildLosingItsTargetKillsTheSequenceWithoutCompletion) {
    auto* a = NewTransform("A");
    auto* b = NewTransform("B");
    // The callback's copy raises the use count to 2, so a count of 1 later proves that the
    // callback was destroyed.
    auto held = std::make_shared<int>(0);
    auto s = NewSequence();
    s->Append(LinearX(a, 10, 0.5f)).Append(LinearX(b, 10, 0.5f)).AppendCallback([held] {});
    s->OnComplete(Stamp("complete"));
    Frames(2);
    // The second move starts at 0.5 s, so its target goes before it has run.
    engine::Destroy(b->gameObject());
    // Eight frames in all take the clock past 0.5 s, where the second move would begin.
    Frames(6);
    EXPECT_FALSE(s->IsActive());
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(held.use_count(), 1) << "its callbacks are released";
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 0u);
}

TEST_F(SequenceTest, RefusesTweensItCannotTakeAndIgnoresOrdersToItsChildren) {
    auto* a = NewTransform();
    engine::LogCapture log;
    auto running = LinearX(a, 5, 1.0f);
    // One frame is enough to make this tween one that has already run, which a sequence refuses.
    Frames(1);
    auto s = NewSequence();
    auto fresh = LinearX(a, 10, 1.0f);
    // Only the first append of fresh succeeds. The running tween, the repeated one, the sequence
    // itself and null are each refused with a log line, which gives one item and four messages.
    s->Append(running).Append(fresh).Append(fresh).Append(s).Append(nullptr);
    EXPECT_EQ(s->itemCount(), 1u);
    EXPECT_EQ(log.Count("Sequence: tween not added"), 4u);
    EXPECT_TRUE(log.Contains("the tween has run already"));
    EXPECT_TRUE(log.Contains("the tween is in a sequence already"));
    EXPECT_TRUE(log.Contains("a sequence cannot hold itself"));

    auto outer = NewSequence();
    outer->Append(s);
    // Accepting this would make the two sequences hold each other in a circle.
    s->Append(outer);
    EXPECT_TRUE(log.Contains("the sequence is inside that tween"));

    // This tween was refused above, so it is still on its own and Kill works on it, unlike on the
    // child below.
    running->Kill();
    fresh->Kill();
    EXPECT_TRUE(fresh->IsActive()) << "the sequence decides";
    EXPECT_TRUE(log.Contains("Kill ignored on a tween inside a sequence"));
    // The inner sequence belongs to the outer one and fresh to the inner, so neither is counted
    // separately.
    EXPECT_EQ(TweenManager::Current().ActiveCount(), 1u) << "only the outer sequence is top-level";
}

}  // namespace
