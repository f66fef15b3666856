/*
 * Checks how coroutine routines are started, resumed, nested, stopped and freed by the engine. A
 * test starts a routine on a Recorder behaviour or directly on the engine, drives frames with
 * Step, and compares a local journal or counter with the frames that have passed. A Tracker local
 * inside some routines counts live coroutine frames, so a leaked frame shows as a number above
 * zero. Journals and counters are passed by pointer and must outlive the routines that write to
 * them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestSupport.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::RoutineHandle;
using ::testing::ElementsAre;

class Routines : public EngineTest {
protected:
    // The name also appears in the engine's log messages, which some tests look for.
    engine::Behaviour* Owner(const char* name = "Owner") { return AddRecorder(GameObject::Create(name), name); }
};

// Counts live instances: shows when a routine's frame (and its locals) is freed.
struct Tracker {
    // Shared by the tests in this process, which compare it with absolute numbers, so a frame
    // leaked in one would upset later ones.
    static inline int alive = 0;
    Tracker() { ++alive; }
    ~Tracker() { --alive; }
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;
};

// Three parts split by two suspensions. The frame numbers in the entries tell in which frame each
// part ran.
Routine Steps(Journal* j) {
    Tracker t;
    j->push_back("part1");
    co_await NextFrame();
    j->push_back("part2 frame " + std::to_string(engine::Time::frameCount()));
    co_await NextFrame();
    j->push_back("part3 frame " + std::to_string(engine::Time::frameCount()));
}

TEST_F(Routines, FirstPartRunsInsideStartThenOnePartPerFrame) {
    Journal j;
    RoutineHandle h = Owner()->StartCoroutine(Steps(&j));
    EXPECT_THAT(j, ElementsAre("part1"));
    EXPECT_TRUE(h.IsRunning());
    Step();
    Step();
    EXPECT_THAT(j, ElementsAre("part1", "part2 frame 1", "part3 frame 2"));
    EXPECT_TRUE(h.IsDone());
    // The frame is freed on completion although h still refers to the routine.
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_EQ(engine().routines().Count(), 0u);
}

TEST_F(Routines, StartedDuringUpdateResumesNextFrameNotThisOne) {
    Journal j;
    engine::Behaviour* owner = Owner();
    // Starts the routine in the middle of frame 1. Its first part runs at once, and its second
    // must wait for frame 2 even though frame 1 is not over.
    engine::FrameHook hook = engine().AddFrameHook(engine::FramePhase::Update, [&] {
        if (engine::Time::frameCount() == 1) owner->StartCoroutine(Steps(&j));
    });
    Step();
    EXPECT_THAT(j, ElementsAre("part1"));
    Step();
    EXPECT_THAT(j, ElementsAre("part1", "part2 frame 2"));
}

Routine Waits(Journal* j, double scaled, double real) {
    co_await engine::WaitForSeconds(scaled);
    j->push_back("scaled at " + std::to_string(engine::Time::frameCount()));
    co_await engine::WaitForSecondsRealtime(real);
    j->push_back("real at " + std::to_string(engine::Time::frameCount()));
}

TEST_F(Routines, SecondsFollowScaledAndRealTime) {
    Journal j;
    // Halves scaled time: a 0.25 s step counts as 0.125 s. Both are exact binary fractions, so
    // they add up without rounding and the frame numbers below are exact.
    engine::Time::SetTimeScale(0.5f);
    Owner()->StartCoroutine(Waits(&j, 1.0, 1.0));
    Step(7, 0.25f);  // scaled 0.125 per frame: 1 s after 8 frames
    EXPECT_TRUE(j.empty());
    Step(1, 0.25f);
    EXPECT_THAT(j, ElementsAre("scaled at 8"));
    Step(3, 0.25f);  // real 0.25 per frame: 1 s after 4 more frames
    EXPECT_EQ(j.size(), 1u);
    Step(1, 0.25f);
    EXPECT_THAT(j, ElementsAre("scaled at 8", "real at 12"));
}

TEST_F(Routines, ZeroSecondsStillYieldsAFrame) {
    Journal j;
    // Both waits are zero, but each still costs one frame, hence frames 1 and 2.
    Owner()->StartCoroutine(Waits(&j, 0.0, 0.0));
    EXPECT_TRUE(j.empty());
    Step();
    EXPECT_THAT(j, ElementsAre("scaled at 1"));
    Step();
    EXPECT_THAT(j, ElementsAre("scaled at 1", "real at 2"));
}

TEST_F(Routines, ConditionsAndPollables) {
    struct Operation {
        bool done = false;
        bool IsDone() const { return done; }
    };
    Operation op;
    int flag = 0;
    Journal j;
    // Takes its state as parameters, which are copied into the coroutine frame. Lambda captures
    // would stay in the closure object, which the routine could outlive.
    auto body = [](Journal* j, int* flag, Operation* op) -> Routine {
        co_await engine::WaitUntil([flag] { return *flag >= 1; });
        j->push_back("until");
        co_await engine::WaitWhile([flag] { return *flag < 2; });
        j->push_back("while");
        // Waits on op itself and not on a copy, since the test sets done after this wait has
        // begun.
        co_await *op;  // an lvalue pollable
        j->push_back("op");
        co_await Operation{true};  // already done: no suspension
        j->push_back("ready op");
    };
    Owner()->StartCoroutine(body(&j, &flag, &op));
    Step();
    EXPECT_TRUE(j.empty());
    flag = 1;
    Step();
    EXPECT_THAT(j, ElementsAre("until"));
    flag = 2;
    Step();
    EXPECT_THAT(j, ElementsAre("until", "while"));
    op.done = true;
    Step();
    // Two entries in one frame, because the second operation was already done and did not suspend.
    EXPECT_THAT(j, ElementsAre("until", "while", "op", "ready op"));
}

// One suspension, so it ends one frame after it starts.
Routine Inner(Journal* j) {
    j->push_back("inner start");
    co_await NextFrame();
    j->push_back("inner end");
}

// Waits in two ways: first on a routine directly, which becomes part of this one, then through a
// handle to a routine that the engine runs separately.
Routine Outer(Journal* j) {
    j->push_back("outer start");
    co_await Inner(j);
    j->push_back("outer after inner, frame " + std::to_string(engine::Time::frameCount()));
    RoutineHandle other = engine::Engine::Current()->StartRoutine(Inner(j));
    co_await other;
    j->push_back("outer after handle");
}

TEST_F(Routines, NestedRoutineRunsAtOnceAndOuterContinuesWhenItEnds) {
    Journal j;
    RoutineHandle h = Owner()->StartCoroutine(Outer(&j));
    EXPECT_THAT(j, ElementsAre("outer start", "inner start"));
    Step();
    // When the nested routine ends, the outer one goes on within the same frame and starts the
    // second one at once.
    EXPECT_THAT(j, ElementsAre("outer start", "inner start", "inner end", "outer after inner, frame 1", "inner start"));
    Step();
    EXPECT_EQ(j.back(), "inner end");
    // the awaited routine ended after the outer one was polled this frame (routines are
    // resumed in the order they were started): the outer one continues next frame
    Step();
    EXPECT_EQ(j.back(), "outer after handle");
    EXPECT_TRUE(h.IsDone());
}

// Counts once on starting and once per resume, so after n frames the counter is n + 1. It ends
// only when something outside stops it.
Routine Forever(int* counter) {
    Tracker t;
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}

TEST_F(Routines, StopThroughHandleOrStopAllFreesTheFrame) {
    int a = 0, b = 0;
    engine::Behaviour* owner = Owner();
    RoutineHandle ha = owner->StartCoroutine(Forever(&a));
    RoutineHandle hb = owner->StartCoroutine(Forever(&b));
    EXPECT_EQ(Tracker::alive, 2);
    Step();
    owner->StopCoroutine(ha);
    EXPECT_TRUE(ha.IsDone());
    EXPECT_EQ(Tracker::alive, 1);
    Step();
    // One from the start and one from the first frame; the second frame came after the stop. The
    // other routine ran in both, giving 3.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    owner->StopAllCoroutines();
    EXPECT_TRUE(hb.IsDone());
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(Routines, AnotherBehaviourCannotStopMyRoutine) {
    int a = 0;
    RoutineHandle h = Owner("A")->StartCoroutine(Forever(&a));
    // B does not own the routine, so the call has no effect.
    Owner("B")->StopCoroutine(h);
    EXPECT_TRUE(h.IsRunning());
}

TEST_F(Routines, DestroyedOwnerNeverResumesAgain) {
    int a = 0;
    engine::Behaviour* owner = Owner();
    RoutineHandle h = owner->StartCoroutine(Forever(&a));
    Step();
    EXPECT_EQ(a, 2);
    engine::Destroy(owner->gameObject());
    Step();  // marked for destruction: not resumed in its last frame
    EXPECT_EQ(a, 2);
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(Routines, DeactivatingTheObjectStopsDisablingTheBehaviourDoesNot) {
    int a = 0, b = 0;
    engine::Behaviour* first = Owner("A");
    engine::Behaviour* second = Owner("B");
    RoutineHandle ha = first->StartCoroutine(Forever(&a));
    RoutineHandle hb = second->StartCoroutine(Forever(&b));
    first->SetEnabled(false);
    // Stops its routines at once, before another frame runs; disabling the behaviour above does
    // not.
    second->gameObject()->SetActive(false);
    EXPECT_TRUE(hb.IsDone());
    Step();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    second->gameObject()->SetActive(true);
    Step();
    EXPECT_EQ(b, 1);  // not restarted
    EXPECT_TRUE(ha.IsRunning());
}

TEST_F(Routines, InactiveObjectRefusesToStart) {
    engine::LogCapture capture;
    engine::Behaviour* owner = Owner();
    owner->gameObject()->SetActive(false);
    int a = 0;
    RoutineHandle h = owner->StartCoroutine(Forever(&a));
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(a, 0);
    // The Tracker is made when the body runs, so zero agrees with the counter: the routine did not
    // begin.
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_TRUE(capture.Contains("Coroutine couldn't be started because the game object 'Owner' is inactive!"));
}

Routine Throws(Journal* j, bool atStart) {
    // Made before either throw, so the count shows whether the frame is freed on both paths.
    Tracker t;
    if (atStart) throw std::runtime_error("early");
    co_await NextFrame();
    j->push_back("before throw");
    throw std::runtime_error("late");
}

Routine WrapsThrower(Journal* j) {
    co_await Throws(j, false);
    j->push_back("outer continued");  // never: the whole routine ends
}

TEST_F(Routines, ExceptionsAreLoggedAndEndTheRoutine) {
    engine::LogCapture capture;
    Journal j;
    RoutineHandle early = Owner("A")->StartCoroutine(Throws(&j, true));
    // The exception was caught inside StartCoroutine, which still returned a handle, already done.
    EXPECT_TRUE(early.IsDone());
    RoutineHandle nested = Owner("B")->StartCoroutine(WrapsThrower(&j));
    EXPECT_NO_THROW(Step());
    EXPECT_THAT(j, ElementsAre("before throw"));
    EXPECT_TRUE(nested.IsDone());
    // Covers the nested case too: the inner routine's frame is freed along with the outer one.
    EXPECT_EQ(Tracker::alive, 0);
    EXPECT_TRUE(capture.Contains("Routine of Recorder on 'A' threw: early"));
    EXPECT_TRUE(capture.Contains("Routine of Recorder on 'B' threw: late"));
}

// Takes a pointer to the handle because the handle does not exist until StartCoroutine returns.
// The first suspension gives the caller time to store it before it is read here.
Routine StopsItself(engine::Behaviour* self, Journal* j, RoutineHandle* mine) {
    Tracker t;
    co_await NextFrame();
    self->StopCoroutine(*mine);
    j->push_back("after stop");  // runs on until the next suspension
    co_await NextFrame();
    j->push_back("never");
}

TEST_F(Routines, RoutineStoppingItselfEndsAtItsNextSuspension) {
    Journal j;
    engine::Behaviour* owner = Owner();
    RoutineHandle h;
    h = owner->StartCoroutine(StopsItself(owner, &j, &h));
    Step();
    // A further frame, in which the stopped routine would write its last entry if it were resumed.
    Step();
    EXPECT_THAT(j, ElementsAre("after stop"));
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(Tracker::alive, 0);
}

Routine DestroysOwnObject(engine::Behaviour* self, Journal* j) {
    co_await NextFrame();
    engine::Destroy(self->gameObject());
    j->push_back("destroyed");
    co_await NextFrame();
    j->push_back("never");
}

TEST_F(Routines, RoutineDestroyingItsOwnObject) {
    Journal j;
    engine::Behaviour* owner = Owner();
    owner->StartCoroutine(DestroysOwnObject(owner, &j));
    Step(3);
    EXPECT_THAT(j, ElementsAre("destroyed"));
    // The object was destroyed from inside its own routine and is gone after the remaining frames.
    EXPECT_EQ(engine().GameObjectCount(), 0u);
}

TEST_F(Routines, EngineTeardownFreesSuspendedRoutines) {
    int a = 0;
    // One routine with an owner and one started on the engine itself; teardown has to free both
    // while they are suspended.
    Owner()->StartCoroutine(Forever(&a));
    engine().StartRoutine(Forever(&a));
    EXPECT_EQ(Tracker::alive, 2);
    engine_.reset();
    EXPECT_EQ(Tracker::alive, 0);
}

TEST_F(Routines, HandleOutlivesTheEngine) {
    int a = 0;
    RoutineHandle h = engine().StartRoutine(Forever(&a));
    engine_.reset();
    // The handle must answer without reaching into the engine, which no longer exists.
    EXPECT_TRUE(h.IsDone());
}

}  // namespace
}  // namespace enginetest
