/*
 * Pins down when the engine calls behaviours and frame hooks, by running frames by hand and
 * comparing what happened with an exact sequence. Recorders added to objects append entries such
 * as A.Update to journal_, and hooks and coroutines can append to the same list, so their relative
 * order shows. Clearing the journal before a step limits the next check to what that step causes.
 * Some tests drop engine_ themselves to observe teardown; pointers to objects made in it must not
 * be used after that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "TestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Gui.h"
#include "engine/core/Log.h"

namespace enginetest {
namespace {

using engine::Destroy;
using engine::GameObject;
using engine::Handle;
using ::testing::ElementsAre;

class Lifecycle : public EngineTest {};

TEST_F(Lifecycle, AwakeAndOnEnableRunInsideAddStartBeforeFirstUpdate) {
    GameObject* go = GameObject::Create("A");
    AddRecorder(go, "A");
    EXPECT_THAT(journal_, ElementsAre("A.Awake", "A.OnEnable"));  // before AddComponent returned
    journal_.clear();
    Step();
    // Start before the first FixedUpdate/Update (a 1/60 s frame has no fixed step yet)
    EXPECT_THAT(journal_, ElementsAre("A.Start", "A.Update", "A.LateUpdate"));
    journal_.clear();
    Step();
    EXPECT_THAT(journal_, ElementsAre("A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* parent = GameObject::Create("P");
    // The parent is switched off before the child exists, so the child is inactive through its
    // ancestor from the start. Adding the recorder then leaves the journal empty, and a whole
    // frame does not change that.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C", parent->transform());
    AddRecorder(child, "C");
    EXPECT_TRUE(journal_.empty());
    Step();
    EXPECT_TRUE(journal_.empty());
    parent->SetActive(true);
    EXPECT_THAT(journal_, ElementsAre("C.Awake", "C.OnEnable"));
    journal_.clear();
    parent->SetActive(false);
    EXPECT_THAT(journal_, ElementsAre("C.OnDisable"));
    journal_.clear();
    parent->SetActive(true);
    EXPECT_THAT(journal_, ElementsAre("C.OnEnable"));  // Awake only once
}

TEST_F(Lifecycle, DisableStopsCallbacksAndEnableResumesWithoutSecondStart) {
    GameObject* go = GameObject::Create("A");
    Recorder* r = AddRecorder(go, "A");
    Step();
    journal_.clear();
    r->SetEnabled(false);
    EXPECT_THAT(journal_, ElementsAre("A.OnDisable"));
    journal_.clear();
    Step(2);
    EXPECT_TRUE(journal_.empty());
    r->SetEnabled(true);
    Step();
    // Start was used up in the first Step, so enabling again brings only OnEnable and the usual
    // updates.
    EXPECT_THAT(journal_, ElementsAre("A.OnEnable", "A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, DisabledBeforeFirstFrameStartsWhenFirstEnabled) {
    GameObject* go = GameObject::Create("A");
    Recorder* r = AddRecorder(go, "A");
    // Awake and OnEnable have already run inside AddRecorder; only Start is outstanding. The frame
    // spent disabled must not use it up, so A.Start still appears later, between OnEnable and the
    // first Update.
    r->SetEnabled(false);
    Step();
    journal_.clear();
    r->SetEnabled(true);
    Step();
    EXPECT_THAT(journal_, ElementsAre("A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    GameObject* grandchild = GameObject::Create("G", child->transform());
    AddRecorder(parent, "P");
    AddRecorder(grandchild, "G");
    // Handles can be tested after the objects are gone, when each one turns false. The raw
    // pointers would dangle by then, so they are used only before the Step.
    Handle<GameObject> hp(parent), hc(child), hg(grandchild);
    Step();
    journal_.clear();

    Destroy(parent);
    EXPECT_TRUE(hp && hc && hg);  // still there
    EXPECT_TRUE(parent->IsDestroyPending());
    // Only the parent was passed to Destroy; the grandchild reports pending because it hangs below
    // a marked object.
    EXPECT_TRUE(grandchild->IsDestroyPending());
    EXPECT_EQ(GameObject::Find("P"), nullptr);  // but no longer found
    Step();
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hg);
    // the frame still ran for them, then OnDisable and OnDestroy, parents first
    EXPECT_THAT(journal_, ElementsAre("P.Update", "G.Update", "P.LateUpdate", "G.LateUpdate", "P.OnDisable",
                                      "G.OnDisable", "P.OnDestroy", "G.OnDestroy"));
    EXPECT_EQ(engine().GameObjectCount(), 0u);
}

TEST_F(Lifecycle, WhatMovesUnderAMarkedObjectGoesWithItAndWhatMovesAwayStays) {
    GameObject* parent = GameObject::Create("P");
    GameObject* leaving = GameObject::Create("L", parent->transform());
    GameObject* joining = GameObject::Create("J");
    Recorder* joiningRecorder = AddRecorder(joining, "J");
    Handle<GameObject> hl(leaving), hj(joining);
    Destroy(parent);
    EXPECT_TRUE(leaving->IsDestroyPending());
    // Pending follows the hierarchy as it stands, not as it was when Destroy ran. L loses the
    // state by moving to the top level; J and its recorder gain it by moving under the marked
    // parent, and the next Step removes them with it.
    leaving->transform()->SetParent(nullptr);
    joining->transform()->SetParent(parent->transform());
    EXPECT_FALSE(leaving->IsDestroyPending());
    EXPECT_TRUE(joining->IsDestroyPending());
    EXPECT_TRUE(joiningRecorder->IsDestroyPending());
    EXPECT_TRUE(AddRecorder(joining, "J2")->IsDestroyPending());  // a component added later too
    Step();
    EXPECT_TRUE(hl);
    EXPECT_FALSE(hj);
    EXPECT_FALSE(leaving->IsDestroyPending());
}

TEST_F(Lifecycle, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("A");
    Recorder* r = AddRecorder(go, "A");
    Handle<Recorder> h(r);
    Destroy(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);  // hidden at once
    Step();
    EXPECT_FALSE(h);
    EXPECT_EQ(engine().GameObjectCount(), 1u);
    // The recorder woke inside AddRecorder, so it is owed one OnDestroy although it did not start.
    EXPECT_EQ(Filter(journal_, "OnDestroy").size(), 1u);
    EXPECT_TRUE(Filter(journal_, "Start").empty());  // destroyed before its first frame: never started
}

TEST_F(Lifecycle, OnDestroyOnlyForBehavioursThatWoke) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    AddRecorder(go, "A");
    // The object was inactive when the recorder was added, so Awake was put off. Destroying it
    // before any activation therefore leaves no entry at all, not even OnDestroy.
    Destroy(go);
    Step();
    EXPECT_TRUE(journal_.empty());
}

class Thrower : public engine::Behaviour {
    STOREY_COMPONENT(Thrower)

public:
    int updates = 0;

protected:
    void Update() override {
        // Counted before the throw, so the total tells how often the engine made the call although
        // no call returns normally.
        ++updates;
        throw std::runtime_error("boom");
    }
};

TEST_F(Lifecycle, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    engine::LogCapture capture;
    GameObject* go = GameObject::Create("T");
    auto* t = go->AddComponent<Thrower>();
    AddRecorder(GameObject::Create("A"), "A");
    Step();
    Step();
    // Two calls in two frames: an exception does not disable the behaviour that threw it. A's two
    // updates show that the rest of the frame is not cut short either.
    EXPECT_EQ(t->updates, 2);
    EXPECT_EQ(Filter(journal_, "A.Update").size(), 2u);
    EXPECT_EQ(capture.Count("Thrower on 'T'.Update threw: boom"), 2u);
}

// A behaviour that destroys, disables and creates others inside its Update.
class Meddler : public engine::Behaviour {
    STOREY_COMPONENT(Meddler)

public:
    std::vector<engine::Behaviour*> disable;
    GameObject* destroy = nullptr;
    bool spawn = false;

protected:
    void Update() override {
        for (auto* b : disable) b->SetEnabled(false);
        if (destroy) Destroy(destroy);
        if (spawn) AddRecorder(GameObject::Create("New"), "New");
        // Each request is carried out once and then cleared. If spawn stayed set, the following
        // frame would create a second New.
        disable.clear();
        destroy = nullptr;
        spawn = false;
    }
};

TEST_F(Lifecycle, ChangesDuringUpdateSkipNobodyAndCallNobodyTwice) {
    GameObject* go = GameObject::Create("M");
    // Added before A and B so that its Update comes first: A must still be waiting for its turn
    // when it gets disabled.
    auto* m = go->AddComponent<Meddler>();
    Recorder* a = AddRecorder(GameObject::Create("A"), "A");
    AddRecorder(GameObject::Create("B"), "B");
    Step();
    journal_.clear();
    m->disable = {a};
    m->spawn = true;
    Step();
    // A was disabled before its turn: no Update; B updated once; New starts next frame
    EXPECT_THAT(Filter(journal_, "Update"), ElementsAre("B.Update", "B.LateUpdate"));
    journal_.clear();
    Step();
    EXPECT_THAT(Filter(journal_, "New."), ElementsAre("New.Start", "New.Update", "New.LateUpdate"));
}

TEST_F(Lifecycle, FrameRunsPhasesInOrder) {
    Journal& order = journal_;
    // The tokens are kept until the test ends because a hook stays registered only as long as its
    // token holds it.
    std::vector<engine::FrameHook> hooks;
    for (auto p : {engine::FramePhase::Input, engine::FramePhase::EarlyUpdate, engine::FramePhase::Physics,
                   engine::FramePhase::FixedUpdate, engine::FramePhase::Update, engine::FramePhase::Routines,
                   engine::FramePhase::LateUpdate, engine::FramePhase::UI, engine::FramePhase::EndOfFrame})
        hooks.push_back(engine().AddFrameHook(
            p, [&order, p] { order.push_back(std::string("hook.") + engine::FramePhaseName(p)); }));
    Recorder* r = AddRecorder(GameObject::Create("A"), "A");
    // The journal is passed as a parameter rather than captured. Parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, a temporary that is gone by
    // the time the routine resumes after its wait.
    r->StartCoroutine([](Journal* j) -> engine::Routine {
        co_await engine::NextFrame();
        j->push_back("routine");
    }(&order));
    // Drops A's Awake and OnEnable, which ran during setup, so the list below covers one frame
    // exactly.
    order.clear();
    engine::Time::SetFixedDeltaTime(0.02f);
    Step(1, 0.02f);  // exactly one fixed step
    // In the FixedUpdate, Update and LateUpdate phases the behaviours run first and the hook
    // follows them. The Physics hook comes before A.FixedUpdate, and Start comes ahead of the
    // fixed step, so a behaviour has started before its first FixedUpdate.
    EXPECT_THAT(order, ElementsAre("hook.Input", "hook.EarlyUpdate", "A.Start", "hook.Physics", "A.FixedUpdate",
                                   "hook.FixedUpdate", "A.Update", "hook.Update", "routine", "hook.Routines",
                                   "A.LateUpdate", "hook.LateUpdate", "hook.UI", "hook.EndOfFrame"));
}

TEST_F(Lifecycle, FrameHookTokenUnregistersAndChangesApplyNextRun) {
    int a = 0, b = 0;
    engine::FrameHook late;
    engine::FrameHook first = engine().AddFrameHook(engine::FramePhase::Update, [&] {
        ++a;
        // The active check registers the second hook once. Its token is declared outside the
        // lambda so that it outlasts the call that fills it.
        if (!late.active()) late = engine().AddFrameHook(engine::FramePhase::Update, [&] { ++b; });
    });
    Step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);  // added during the phase: runs from the next frame
    Step();
    EXPECT_EQ(b, 1);
    late.Reset();
    // Assigning an empty token unregisters the hook just as Reset does. The third Step therefore
    // runs neither, and the counts stay at a = 2 and b = 1.
    first = engine::FrameHook();
    Step();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST_F(Lifecycle, HookOrderAndTokenOutlivingEngine) {
    std::string seen;
    // Lower order values run first, so -5 goes ahead of both 10s although it was registered
    // second. Equal values keep their order of registration, which puts 2 before 3.
    auto h2 = engine().AddFrameHook(engine::FramePhase::UI, [&] { seen += "2"; }, 10);
    auto h1 = engine().AddFrameHook(engine::FramePhase::UI, [&] { seen += "1"; }, -5);
    auto h3 = engine().AddFrameHook(engine::FramePhase::UI, [&] { seen += "3"; }, 10);
    Step();
    EXPECT_EQ(seen, "123");
    engine_.reset();  // the tokens are destroyed after their engine: harmless
    EXPECT_FALSE(h1.active());
}

TEST_F(Lifecycle, FixedStepsFollowAccumulatedTime) {
    engine::Time::SetFixedDeltaTime(0.02f);
    AddRecorder(GameObject::Create("A"), "A");
    Step(1, 0.05f);  // 0.05 / 0.02 -> 2 fixed steps, 0.01 carried
    EXPECT_EQ(Filter(journal_, "FixedUpdate").size(), 2u);
    journal_.clear();
    Step(1, 0.01f);  // carried 0.01 + 0.01 -> 1
    EXPECT_EQ(Filter(journal_, "FixedUpdate").size(), 1u);
    journal_.clear();
    Step(1, 5.0f);  // catch-up capped at maximumDeltaTime (1/3 s): 16 steps
    // 0.3333 / 0.02 is 16.67, which gives 16 whole steps. Without the cap, 5 seconds would ask for
    // 250.
    EXPECT_EQ(Filter(journal_, "FixedUpdate").size(), 16u);
}

TEST_F(Lifecycle, QuitAndPauseReachBehaviours) {
    AddRecorder(GameObject::Create("A"), "A");
    Step();
    journal_.clear();
    // No Step comes between these calls and the check, so pause and resume must reach the
    // behaviours immediately.
    engine::Application::SimulatePause(true);
    engine::Application::SimulatePause(false);
    EXPECT_THAT(journal_, ElementsAre("A.Pause", "A.Resume"));
    journal_.clear();
    EXPECT_FALSE(engine::Application::isQuitting());
    engine::Application::Quit();  // outside a frame: at once
    EXPECT_THAT(journal_, ElementsAre("A.Quit"));
    EXPECT_TRUE(engine::Application::isQuitting());
    EXPECT_TRUE(engine().QuitRequested());
    EXPECT_EQ(engine().Run(5), 0);
}

TEST_F(Lifecycle, EngineTeardownDestroysEverythingWithCallbacks) {
    GameObject* p = GameObject::Create("P");
    AddRecorder(GameObject::Create("C", p->transform()), "C");
    // Keeping an object across scene loads must not keep it past its engine: teardown still has to
    // reach it and its child. Only the child has a recorder, so only C appears in the journal.
    engine::DontDestroyOnLoad(p);
    Step();
    journal_.clear();
    engine_.reset();
    EXPECT_THAT(journal_, ElementsAre("C.OnDisable", "C.OnDestroy"));
    EXPECT_EQ(engine::ObjectRegistry::LiveCount(), 0u);
}

// Draws one label per GUI pass, numbered with the frame.
class GuiDrawer : public engine::Behaviour {
    STOREY_COMPONENT(GuiDrawer)

public:
    Journal* journal = nullptr;

protected:
    void OnGUI() override {
        if (journal) journal->push_back("OnGUI");
        engine::GUI::Label({10, 20, 30, 40}, "frame " + std::to_string(engine::Time::frameCount()));
    }
};

TEST_F(Lifecycle, TheGuiPassRunsAfterTheUiAndKeepsOnlyTheLastFramesLabels) {
    auto* drawer = GameObject::Create("G")->AddComponent<GuiDrawer>();
    drawer->journal = &journal_;
    // The two hooks bracket the GUI pass: OnGUI has to land after the UI phase and before
    // EndOfFrame in both frames.
    engine::FrameHook ui =
        engine().AddFrameHook(engine::FramePhase::UI, [this] { journal_.push_back("hook.UI"); });
    engine::FrameHook end =
        engine().AddFrameHook(engine::FramePhase::EndOfFrame, [this] { journal_.push_back("hook.EndOfFrame"); });
    Step(2);
    EXPECT_THAT(journal_, ElementsAre("hook.UI", "OnGUI", "hook.EndOfFrame", "hook.UI", "OnGUI", "hook.EndOfFrame"));
    auto labels = engine::GUI::Labels();
    ASSERT_EQ(labels.size(), 1u);  // the second frame's only
    // The frame counter has already moved on when OnGUI runs, so the second frame's label reads 2,
    // not 1.
    EXPECT_EQ(labels[0].text, "frame 2");
    EXPECT_FLOAT_EQ(labels[0].position.width, 30.0f);

    // With no drawer left, the next frame must still discard the old label; otherwise frame 2
    // would stay listed.
    drawer->SetEnabled(false);
    Step();
    EXPECT_TRUE(engine::GUI::Labels().empty());

    // Outside OnGUI nothing is drawn.
    engine::LogCapture log;
    engine::GUI::Label({0, 0, 1, 1}, "stray");
    EXPECT_TRUE(log.Contains("GUI.Label can only be called from OnGUI"));
    EXPECT_TRUE(engine::GUI::Labels().empty());
}

TEST_F(Lifecycle, AnEngineWithoutFoldersGetsTemporaryOnesAndRemovesThem) {
    // Both paths are copied while the engine lives, because they are checked again after it is
    // gone.
    const std::filesystem::path persistent = engine::Application::persistentDataPath();
    const std::filesystem::path streaming = engine::Application::streamingAssetsPath();
    ASSERT_FALSE(streaming.empty());  // an empty folder would resolve file names at the root
    EXPECT_EQ(streaming.parent_path(), persistent.parent_path());
    EXPECT_TRUE(std::filesystem::is_directory(streaming));
    engine_.reset();
    EXPECT_FALSE(std::filesystem::exists(streaming));
    EXPECT_FALSE(std::filesystem::exists(persistent));
}

TEST_F(Lifecycle, TimeAdvancesOnlyByStep) {
    EXPECT_EQ(engine::Time::frameCount(), 0u);
    // The scale halves game time only. Four steps of 0.25 give a deltaTime of 0.125 and a total of
    // 0.5, while unscaled time reaches 1.0.
    engine::Time::SetTimeScale(0.5f);
    Step(4, 0.25f);
    EXPECT_EQ(engine::Time::frameCount(), 4u);
    EXPECT_FLOAT_EQ(engine::Time::deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 0.25f);
    EXPECT_DOUBLE_EQ(engine::Time::timeAsDouble(), 0.5);
    EXPECT_FLOAT_EQ(engine::Time::unscaledTime(), 1.0f);
    // Adds to real time without running a frame: 1.0 from the steps plus 2.0 makes 3.0. An exact
    // result is possible because the host's clock does not feed into it.
    engine().AdvanceRealtime(2.0);
    EXPECT_FLOAT_EQ(engine::Time::realtimeSinceStartup(), 3.0f);
}

}  // namespace
}  // namespace enginetest
