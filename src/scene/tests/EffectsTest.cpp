/*
 * Runs the scene module's animation, particle, feedback and key frame sound helpers on a headless
 * engine. Most tests build a small object, start a helper, step a counted number of frames and
 * compare callbacks, component state and posted script events with what that time should produce.
 * Key frame events travel from the clip to a receiver component on the animated object, which
 * either calls a registered callback or posts a script event. With frames of 1/64 s the expected
 * frame numbers follow directly from the clip times, so changing a length, delay or lifetime means
 * recounting the frames.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Feedback.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/AudioTrack.h"
#include "engine/audio/Timeline.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scene/SceneLua.h"
#include "scene/effects/AnimaitonKeyFrameEvents.h"
#include "scene/effects/AnimationUtil.h"
#include "scene/effects/FeedbackUtil.h"
#include "scene/effects/ParticleController.h"
#include "scene/tests/AudioFixture.h"
#include "sdk/testing/ScriptEventLog.h"

namespace {

using Common::Utils::AnimationUtil;
using engine::AnimationClip;
using engine::GameObject;

// Frames of 1/64 s: exact in binary.
constexpr float kFrame = 1.0f / 64.0f;

// A Lua host with the scene module's classes whose dispatcher writes the events down.
class EffectsTest : public engine::testing::HeadlessEngineTest {
  protected:
    // The base SetUp comes first because the engine stepped by Frames belongs to it. The component
    // types are registered here so that templates can name them, and the event log is new for each
    // test, so no events carry over.
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Common::Utils::RegisterSceneComponentTypes();
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        events_ = std::make_unique<sdktest::ScriptEventLog>();
    }
    // Reading also empties the log, so a second call reports just what was posted since the first.
    // The checks for an empty log after an earlier read depend on this.
    std::vector<std::string> Events() {
        std::vector<std::string> e = events_->Events();
        events_->Clear();
        return e;
    }
    // Converts directly to seconds: 16 frames are 0.25 s, 32 are 0.5 s and 64 are 1 s.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->Step(kFrame);
    }
    // "Door" with the clip "Open" (1 s) whose key frame "half" sits at 0.5 s.
    engine::Animation* Door(std::shared_ptr<AnimationClip>* out = nullptr) {
        // The clip starts with exactly one event, the key frame marker, and tests count from
        // there. Handing the shared clip out through `out` lets them see the events that the
        // helpers add to it later.
        auto clip = AnimationClip::Create("Open", 1.0f);
        clip->AddEvent({.time = 0.5f, .functionName = "AddKeyFrameName", .stringParameter = "half"});
        auto* anim = GameObject::Create("Door")->AddComponent<engine::Animation>();
        anim->AddClip(clip, "Open");
        if (out) *out = clip;
        return anim;
    }
    static int CountEvents(const AnimationClip& clip, const std::string& function, const std::string& parameter) {
        int n = 0;
        // Adds the result of the whole condition, 1 or 0, for each event. Both the function and
        // the parameter must match, so the marker "half" is not counted as a callback event.
        for (const auto& e : clip.events()) n += e.functionName == function && e.stringParameter == parameter;
        return n;
    }

    std::unique_ptr<sdktest::ScriptEventLog> events_;
    engine::LogCapture log_;
};

TEST_F(EffectsTest, GotoAndPlayStartsAtTheKeyFrameAndCallsBackOneFrameAfterTheEndEvent) {
    std::shared_ptr<AnimationClip> clip;
    engine::Animation* anim = Door(&clip);
    // Stores frame numbers instead of a count, so the test pins down when the callback came as
    // well as how often.
    std::vector<uint64_t> calls;
    AnimationUtil::GotoAndPlay(anim, "Open", "half", [&] { calls.push_back(engine::Time::frameCount()); });
    EXPECT_FLOAT_EQ(anim->GetState("Open")->time(), 0.5f);
    // The helper puts its own event on the clip at the clip's end, 1 s, and registers the callback
    // in the receiver under the same string. That string is what links the two.
    EXPECT_EQ(CountEvents(*clip, "Event2Lua", "Open_anim_end_callback"), 1);
    EXPECT_FLOAT_EQ(clip->events().back().time, 1.0f);
    auto* receiver = anim->GetComponent<AnimaitonKeyFrameEvents>();
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->HasEvent("Open_anim_end_callback"));
    Frames(32);  // the end event fires in frame 32; the key is taken off at once
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(receiver->HasEventMap()) << "the map goes when it becomes empty";
    Frames(1);
    EXPECT_EQ(calls, std::vector<uint64_t>{33});
    // Going on well past the end shows that the callback was removed with its key and is not
    // called again.
    Frames(40);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(Events().empty()) << "a claimed event posts nothing";
}

TEST_F(EffectsTest, PlayingWithACallbackTwiceAddsOneEndEventAndEachPlayCallsItsOwn) {
    std::shared_ptr<AnimationClip> clip;
    engine::Animation* anim = Door(&clip);
    int first = 0, second = 0;
    // Both plays use the key "Open_anim_end_callback", so the second registration overwrites the
    // first and the first callback is lost without being called.
    AnimationUtil::GotoAndPlay(anim, "Open", "", [&] { ++first; });
    AnimationUtil::GotoAndPlay(anim, "Open", "", [&] { ++second; });  // replaces the first
    EXPECT_EQ(CountEvents(*clip, "Event2Lua", "Open_anim_end_callback"), 1);
    EXPECT_FLOAT_EQ(anim->GetState("Open")->time(), 0.0f) << "an unknown key frame starts at 0";
    // From time 0 the end event comes in frame 64 and the callback in frame 65, which leaves one
    // frame to spare.
    Frames(66);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    AnimationUtil::GotoAndPlay(anim, "Open", "half", [&] { ++first; });
    // Starting at 0.5 s, the end is 32 frames away and the callback follows in frame 33. The event
    // added by the earlier plays is still on the clip and is used again, so the count below stays
    // at 1.
    Frames(34);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(CountEvents(*clip, "Event2Lua", "Open_anim_end_callback"), 1);
}

TEST_F(EffectsTest, GotoAndStopRegistersUnderTheStartKeyAtTimeZero) {
    std::shared_ptr<AnimationClip> clip;
    engine::Animation* anim = Door(&clip);
    int calls = 0;
    // The speed is set to 0, so the clip would never reach an event at its end. The callback
    // therefore hangs on an event at time 0, where the state is held.
    AnimationUtil::GotoAndStop(anim, "Open", "", [&] { ++calls; });
    ASSERT_EQ(CountEvents(*clip, "Event2Lua", "Open_anim_start_callback"), 1);
    EXPECT_EQ(clip->events().front().time, 0.0f);
    EXPECT_EQ(anim->GetState("Open")->speed(), 0.0f);
    Frames(3);
    EXPECT_EQ(calls, 1) << "frozen on the start, the start event fires once";
    EXPECT_TRUE(anim->IsPlaying("Open"));
    // Frozen on a later key frame, the start event never comes.
    AnimationUtil::GotoAndStop(anim, "Open", "half", [&] { ++calls; });
    // Held at 0.5 s, the state never passes time 0. The callback stays registered and waiting,
    // which is why the key is still found below.
    Frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(anim->GetComponent<AnimaitonKeyFrameEvents>()->HasEvent("Open_anim_start_callback"));
}

TEST_F(EffectsTest, PlayWithoutACallbackAddsNothingAndMissingArgumentsAreReported) {
    std::shared_ptr<AnimationClip> clip;
    engine::Animation* anim = Door(&clip);
    AnimationUtil::GotoAndPlay(anim, "Open", "half", {});
    // The single event is the marker that Door put there. An empty callback means that neither an
    // end event nor a receiver component is created.
    EXPECT_EQ(clip->events().size(), 1u);
    EXPECT_EQ(anim->GetComponent<AnimaitonKeyFrameEvents>(), nullptr);
    EXPECT_TRUE(anim->IsPlaying("Open"));

    AnimationUtil::GotoAndPlay(anim, "Close", "", [] {});
    EXPECT_TRUE(log_.Contains("Animation Close not exist!"));
    // Reset reports an unknown clip with the same message as GotoAndPlay, so the count of 2 is one
    // from each call.
    AnimationUtil::Reset(anim, "Close");
    EXPECT_EQ(log_.Count("Animation Close not exist!"), 2u);
    AnimationUtil::GotoAndPlay(nullptr, "Open", "", [] {});  // nothing at all
    // The count of 3 below comes from these three calls: an empty callback, a null animation and a
    // null object. The null animation given to GotoAndPlay just before is not reported with this
    // message.
    AnimationUtil::AddKeyFrameEvent(anim, "k", {});
    AnimationUtil::AddKeyFrameEvent(nullptr, "k", [] {});
    AnimationUtil::AddKeyFrameEventOnObj(nullptr, "k", [] {});
    EXPECT_EQ(log_.Count("AddKeyFrameEvent every parms canot be nil!"), 3u);
    // On an object, an absent callback removes the key.
    AnimationUtil::AddKeyFrameEventOnObj(anim->gameObject(), "k", [] {});
    auto* receiver = anim->GetComponent<AnimaitonKeyFrameEvents>();
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->HasEvent("k"));
    // Unlike AddKeyFrameEvent, which reports an empty callback, the variant for objects takes it
    // as a request to remove the key. As "k" was the last key, the whole map goes too.
    AnimationUtil::AddKeyFrameEventOnObj(anim->gameObject(), "k", {});
    EXPECT_FALSE(receiver->HasEventMap());
}

TEST_F(EffectsTest, ResetShowsTheFirstFrameAndStopsTheClip) {
    std::shared_ptr<AnimationClip> clip;
    engine::Animation* anim = Door(&clip);
    // The empty path addresses the animated object itself. The curve runs from 2 to 6 over 1 s, so
    // after 32 frames, at 0.5 s, x is 2 + 4 * 0.5 = 4.
    clip->SetCurve("", "localPosition.x", {{0, 2}, {1, 6}});
    anim->Play("Open");
    Frames(32);
    EXPECT_FLOAT_EQ(anim->transform()->localPosition().x, 4.0f);
    // Reset has to write the pose of time 0 at once, since no frame is stepped before x is read
    // again. Stopping alone would leave x at 4.
    AnimationUtil::Reset(anim, "Open");
    EXPECT_FLOAT_EQ(anim->transform()->localPosition().x, 2.0f);
    EXPECT_FALSE(anim->IsPlaying("Open"));
    EXPECT_EQ(AnimationUtil::GetAnimationState(anim, "Open")->time(), 0.0f);
    EXPECT_EQ(AnimationUtil::GetAnimationState(anim, "Nope"), nullptr);
    std::string name = "x";
    EXPECT_TRUE(AnimationUtil::GetFirstClipName(anim, name));
    EXPECT_EQ(name, "Open");
    auto* bare = GameObject::Create("Bare")->AddComponent<engine::Animation>();
    // `name` still holds "Open" from the call before, so the check after this one proves that a
    // failed lookup clears the output and does not leave the old value.
    EXPECT_FALSE(AnimationUtil::GetFirstClipName(bare, name));
    EXPECT_EQ(name, "");
}

TEST_F(EffectsTest, AnUnclaimedKeyFrameEventPostsItsFirstPartWithTheObjectAndAllParts) {
    auto clip = AnimationClip::Create("Wave", 0.25f);
    // The parameter is split at the commas. The first part becomes the event name and the full
    // list, first part included, goes along as data, with the numbers still as strings.
    clip->AddEvent({.time = 0.125f, .functionName = "Event2Lua", .stringParameter = "NPC_WAVED,3,left"});
    clip->AddEvent({.time = 0.25f, .functionName = "Event2Lua", .stringParameter = "SOLO"});
    GameObject* npc = GameObject::Create("Npc");
    auto* anim = npc->AddComponent<engine::Animation>();
    anim->AddClip(clip, "Wave");
    // No callback is registered for these strings, so the receiver posts them as script events and
    // does not claim them.
    npc->AddComponent<AnimaitonKeyFrameEvents>();
    anim->Play("Wave");
    // 16 frames cover exactly the 0.25 s of the clip: the first event falls in frame 8 and the
    // second on the very end, in frame 16. An event at the end must not be lost when the clip
    // finishes.
    Frames(16);
    EXPECT_EQ(Events(), (std::vector<std::string>{R"(NPC_WAVED <Npc> {"NPC_WAVED", "3", "left"})",
                                                  R"(SOLO <Npc> {"SOLO"})"}));
    // Without a dispatcher the event is dropped.
    LuaManager::Instance()->SetDispathcLuaEventFunc({});
    anim->Play("Wave");
    Frames(16);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EffectsTest, KeyFrameActionsSetTheAnimatorAndPauseTheTimeline) {
    auto clip = AnimationClip::Create("Sit", 0.25f);
    // 0.0625 s is frame 4 and 0.125 s is frame 8, so the two blocks of four frames below check one
    // action each. The animator value starts at 1 so that the change to 8 can be seen.
    clip->AddEvent({.time = 0.0625f, .functionName = "SetAnimatorAction", .intParameter = 8});
    clip->AddEvent({.time = 0.125f, .functionName = "PauseTimeline", .intParameter = 1});
    GameObject* actor = GameObject::Create("Actor");
    auto* animator = actor->AddComponent<engine::Animator>();
    animator->AddInteger("Action", 1);
    auto timeline = engine::TimelineAsset::Create("Scene");
    // 8000 samples at 8000 Hz make 1 s of sound, so the timeline is still running when the pause
    // arrives at 0.125 s.
    timeline->CreateTrack<engine::AudioTrack>("Voice")->CreateClip(
        engine::AudioClip::Create("line", std::vector<float>(8000, 0.1f), 1, 8000), 0, 1.0f);
    auto* director = actor->AddComponent<engine::PlayableDirector>();
    director->SetPlayableAsset(timeline);
    director->Play();
    auto* anim = actor->AddComponent<engine::Animation>();
    anim->AddClip(clip, "Sit");
    // The director and its asset are in place before the receiver is added, and the count is
    // checked without a step in between: adding the receiver is enough to register the timeline
    // with the audio manager.
    actor->AddComponent<AnimaitonKeyFrameEvents>();
    EXPECT_EQ(Common::Utils::AudioManager::Instance()->TimelineCount(), 1u) << "registered when first enabled";
    anim->Play("Sit");
    Frames(4);
    EXPECT_EQ(animator->GetInteger("Action"), 8);
    Frames(4);
    EXPECT_EQ(director->rootSpeed(), 0.0);
    EXPECT_EQ(director->state(), engine::PlayState::Playing) << "frozen in place, still playing";
    auto* receiver = actor->GetComponent<AnimaitonKeyFrameEvents>();
    // The flag selects between two kinds of pause. The event's value 1 sets the speed to 0 and
    // leaves the state at Playing, while false really pauses the director.
    receiver->PauseTimeline(false);
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
}

TEST_F(EffectsTest, ADestroyedReceiverDropsItsCallbacks) {
    engine::Animation* anim = Door();
    bool called = false;
    AnimationUtil::GotoAndPlay(anim, "Open", "half", [&] { called = true; });
    // GotoAndPlay created this receiver and it holds the callback. The end event added to the clip
    // outlives it, so 40 frames go past both the end in frame 32 and the usual callback in frame
    // 33.
    engine::Destroy(anim->GetComponent<AnimaitonKeyFrameEvents>());
    Frames(40);
    EXPECT_FALSE(called);
}

TEST_F(EffectsTest, ATemplateCarriesTheClipTheReceiverAndTheParticles) {
    // Automatic play is off, so GotoAndPlay below decides when the clip starts. The curve's path
    // is relative to the object with the Animation and moves the child "Leaf".
    auto tree = engine::ParseObjectTree(R"({"name": "Door", "components": [
      {"type": "Animation", "fields": {"playAutomatically": false, "clips": [
        {"name": "Open", "length": 1,
         "events": [{"time": 0.5, "functionName": "AddKeyFrameName", "stringParameter": "half"},
                    {"time": 1, "functionName": "Event2Lua", "stringParameter": "DOOR_OPENED,north"}],
         "curves": [{"path": "Leaf", "property": "localPosition.x", "keys": [[0, 0], [1, 1.2]]}]}]}},
      {"type": "AnimaitonKeyFrameEvents", "fields": {"audioPath": "Assets/Res/Audio/Doors/"}}],
     "children": [{"name": "Leaf"},
       {"name": "Dust", "components": [
         {"type": "ParticleSystem", "fields": {"main": {"loop": false, "duration": 0.5, "startLifetime": 0.4,
                                                        "playOnAwake": false},
                                              "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 12}]}}},
         {"type": "ParticleController"}]}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* door = engine::InstantiateTree(*tree);
    auto* anim = door->GetComponent<engine::Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(door->GetComponent<AnimaitonKeyFrameEvents>()->audioPath, "Assets/Res/Audio/Doors/");
    auto* dust = door->transform()->Find("Dust")->gameObject()->GetComponent<ParticleController>();
    ASSERT_NE(dust, nullptr);
    // The emission rate is 0, so the length is the particle lifetime of 0.4 s and not the longer
    // duration of 0.5 s.
    EXPECT_FLOAT_EQ(dust->GetLength(), 0.4f);
    // Without a callback no end event is added, so what gets posted at 1 s comes from the template
    // alone. 32 frames lead from the marker at 0.5 s to the end, where the curve reaches 1.2.
    AnimationUtil::GotoAndPlay(anim, "Open", "half", {});
    Frames(32);
    EXPECT_NEAR(door->transform()->Find("Leaf")->localPosition().x, 1.2f, 1e-5f);
    EXPECT_EQ(Events(), std::vector<std::string>{R"(DOOR_OPENED <Door> {"DOOR_OPENED", "north"})"});
    EXPECT_FALSE(log_.Contains("unknown component type"));
}

// ---- particles -----------------------------------------------------------------------------

class ParticleControllerTest : public EffectsTest {
  protected:
    // A system set up on an inactive object (so it does not play on awake), with a controller.
    ParticleController* Effect(const char* name, bool loop, float duration, float lifetime, float rate,
                               GameObject* parent = nullptr) {
        // Passing a parent nests the effect below another one, which lets a test check how the
        // length of the outer controller takes in the systems of its children.
        GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->SetActive(false);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->main.playOnAwake = false;
        ps->main.loop = loop;
        ps->main.duration = duration;
        ps->main.startLifetime = lifetime;
        ps->emission.rateOverTime = rate;
        auto* controller = go->AddComponent<ParticleController>();
        // Activation comes last, when the system has its settings and the controller is attached,
        // so both wake up with the final values.
        go->SetActive(true);
        return controller;
    }
};

TEST_F(ParticleControllerTest, GetLengthIsMinusOneForALoopAndTheLongestSystemOtherwise) {
    // Step by step: the root lasts 0.25 + max(1, 0.5) = 1.25 s. The child "Burst" raises that to 2
    // s, and the looping child "Smoke" turns the whole result into -1. Switching children off then
    // undoes this in reverse order.
    ParticleController* fx = Effect("Fx", false, 1.0f, 0.5f, 10);
    fx->GetComponent<engine::ParticleSystem>()->main.startDelay = 0.25f;
    EXPECT_FLOAT_EQ(fx->GetLength(), 1.25f) << "delay + the larger of duration and lifetime";
    ParticleController* burst = Effect("Burst", false, 1.0f, 2.0f, 0, fx->gameObject());
    EXPECT_FLOAT_EQ(fx->GetLength(), 2.0f) << "a system without a rate lasts its lifetime";
    ParticleController* smoke = Effect("Smoke", true, 1.0f, 0.5f, 10, fx->gameObject());
    EXPECT_FLOAT_EQ(fx->GetLength(), -1.0f);
    smoke->GetComponent<engine::ParticleSystem>()->emission.enabled = false;
    EXPECT_FLOAT_EQ(fx->GetLength(), 2.0f) << "a system whose emission is off does not count";
    burst->gameObject()->SetActive(false);
    EXPECT_FLOAT_EQ(fx->GetLength(), 1.25f) << "nor does an inactive one";
    EXPECT_FLOAT_EQ(Effect("Empty", false, 0, 0, 0)->GetLength(), 0.0f);
}

TEST_F(ParticleControllerTest, PlayOnceDeactivatesAtTheEndAndPlayWithActionCallsBack) {
    // The effect is made looping and then deactivated on purpose: PlayOnce has to activate the
    // object and switch looping off, otherwise the system would never stop and the end would never
    // be reported.
    ParticleController* fx = Effect("Spark", true, 0.25f, 0.125f, 64);
    fx->gameObject()->SetActive(false);
    fx->PlayOnce();
    auto* ps = fx->GetComponent<engine::ParticleSystem>();
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    EXPECT_FALSE(ps->main.loop) << "an end callback turns looping off";
    EXPECT_EQ(ps->main.stopAction, engine::ParticleSystemStopAction::Callback);
    // Emission takes 0.25 s, or 16 frames, and the last particles live 8 frames more. 30 frames
    // leave room for the stop report.
    Frames(30);
    EXPECT_FALSE(fx->gameObject()->activeSelf());

    int ended = 0;
    fx->PlayWithAction([&] { ++ended; });
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    Frames(30);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(fx->gameObject()->activeSelf()) << "the new end callback replaced the deactivation";
    // More listeners, removed by id.
    const uint64_t extra = fx->callback.Add([&] { ended += 10; });
    fx->StartPlayingParticle();
    Frames(30);
    EXPECT_EQ(ended, 12);
    fx->callback.Remove(extra);
    fx->StartPlayingParticle();
    Frames(30);
    EXPECT_EQ(ended, 13);
}

TEST_F(ParticleControllerTest, TheSpawnCallbackFiresOnceWhenTheFirstParticleAppears) {
    ParticleController* fx = Effect("Dust", false, 0.5f, 0.25f, 0);
    // The delay of 0.125 s is 8 frames, which puts the first burst in frame 8. The second comes
    // 0.25 s later, in frame 24, and must not trigger the start callback again.
    fx->GetComponent<engine::ParticleSystem>()->main.startDelay = 0.125f;
    fx->GetComponent<engine::ParticleSystem>()->emission.bursts = {{0, 5}, {0.25f, 5}};
    std::vector<uint64_t> spawned;
    fx->AddStartCallback([&] { spawned.push_back(engine::Time::frameCount()); });
    fx->StartPlayingParticle();
    // The system is finished after the delay plus the duration, 0.625 s or 40 frames. At 60 frames
    // the particles are gone and the controller's count is back to 0.
    Frames(60);
    // The burst comes in the particle update of frame 8; the controller sees it in frame 9.
    EXPECT_EQ(spawned, std::vector<uint64_t>{9});
    EXPECT_EQ(fx->_numberOfParticles, 0);
}

TEST_F(ParticleControllerTest, WithoutAParticleSystemOrAnEndCallbackNothingHappens) {
    GameObject* go = GameObject::Create("Nothing");
    auto* bare = go->AddComponent<ParticleController>();
    // PlayOnce would normally deactivate the object at the end. There is no particle system here,
    // and the object is still active after the stop report and three more frames.
    bare->PlayOnce();
    bare->AddEndCallback([] {});
    bare->OnParticleSystemStopped();  // calls the end callback set just now: harmless
    EXPECT_FLOAT_EQ(bare->GetLength(), 0.0f);
    Frames(3);
    EXPECT_TRUE(go->activeSelf());
    ParticleController* fx = Effect("Quiet", false, 0.25f, 0.1f, 32);
    // The stop action is set by hand because no end callback is added that would set it. The
    // controller then receives a stop report with nothing to call.
    fx->GetComponent<engine::ParticleSystem>()->main.stopAction = engine::ParticleSystemStopAction::Callback;
    fx->StartPlayingParticle();
    Frames(40);  // the stop report arrives without an end callback
    EXPECT_TRUE(fx->GetComponent<engine::ParticleSystem>()->isStopped());
}

// ---- feedbacks -----------------------------------------------------------------------------

TEST_F(EffectsTest, PlayFeedbackPostsItsCompletionOnceAndAnEmptyNamePostsNothing) {
    GameObject* coin = GameObject::Create("Coin");
    auto* player = coin->AddComponent<engine::FeedbackPlayer>();
    // A wait of 0.25 s makes the sequence last 16 frames, which is the number stepped before each
    // completion is checked.
    player->Add<engine::FeedbackWait>().duration = 0.25f;
    int nativeListener = 0;
    player->completed.AddListener([&] { ++nativeListener; });
    // The last argument decides whether the player is initialized before it plays: it stays
    // uninitialized after false and is initialized after true further down.
    Common::Utils::FeedbackUtil::PlayFeedback(coin, "EVENT_COIN_SHOWN", false);
    EXPECT_FALSE(player->isInitialized());
    EXPECT_TRUE(player->isPlaying());
    Frames(16);
    EXPECT_EQ(Events(), std::vector<std::string>{"EVENT_COIN_SHOWN"});
    EXPECT_EQ(nativeListener, 0) << "the listeners are replaced";
    Common::Utils::FeedbackUtil::PlayFeedback(coin, "", true);
    EXPECT_TRUE(player->isInitialized());
    Frames(16);
    EXPECT_TRUE(Events().empty());
    // The second run did complete, so the missing event is due to the empty name and not to a
    // sequence that was still running.
    EXPECT_EQ(player->completedCount(), 2u);
    Common::Utils::FeedbackUtil::PlayFeedback(coin, "EVENT_COIN_SHOWN", false);
    // Stopping before the 16 frames are over prevents the completion, so the named event is not
    // posted even after 20 frames.
    Common::Utils::FeedbackUtil::StopFeedback(coin);
    Frames(20);
    EXPECT_TRUE(Events().empty());
    // These calls have no expectations of their own. A null object, or one without a player, just
    // has to be tolerated by both helpers.
    Common::Utils::FeedbackUtil::PlayFeedback(nullptr, "X", true);
    Common::Utils::FeedbackUtil::PlayFeedback(GameObject::Create("NoPlayer"), "X", true);
    Common::Utils::FeedbackUtil::StopFeedback(nullptr);
}

// Builds on the audio fixture and so does not run EffectsTest's SetUp. Each test therefore
// registers the scene component types itself before it creates objects.
class FeedbackSoundTest : public audiotest::AudioTest {};

TEST_F(FeedbackSoundTest, TheCustomSoundFollowsTheSoundVolumeWithoutAMixerGroup) {
    Common::Utils::RegisterSceneComponentTypes();
    // Both steps have the same volume and mixer group, so any difference in how they play comes
    // from their type. The order in the list matters, because the steps are fetched by index
    // below.
    auto tree = engine::ParseObjectTree(R"({"name": "Chest", "components": [{"type": "FeedbackPlayer", "fields": {
        "feedbacks": [{"type": "FeedbackCustomSound", "volume": 0.8, "mixerGroup": "Sfx"},
                      {"type": "Sound", "volume": 0.8, "mixerGroup": "Sfx"}]}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* chest = engine::InstantiateTree(*tree);
    auto* player = chest->GetComponent<engine::FeedbackPlayer>();
    ASSERT_EQ(player->feedbackCount(), 2);
    auto* custom = dynamic_cast<FeedbackCustomSound*>(player->feedbackAt(0));
    auto* plain = dynamic_cast<engine::FeedbackSound*>(player->feedbackAt(1));
    ASSERT_NE(custom, nullptr);
    auto clip = engine::AudioClip::Create("chime", std::vector<float>(4000, 0.2f), 1, 8000);
    custom->clip.clip = plain->clip.clip = clip;
    audio->SetSoundVolume(0.5f);
    Common::Utils::FeedbackUtil::PlayFeedback(chest, "", true);
    // The custom step multiplies its own volume by the sound volume: 0.8 * 0.5 = 0.4. It also
    // drops the mixer group "Sfx", which the plain step keeps along with its full 0.8.
    EXPECT_FLOAT_EQ(custom->lastPlay().volume, 0.4f);
    EXPECT_EQ(custom->lastPlay().mixerGroup, "");
    EXPECT_FLOAT_EQ(custom->source()->volume(), 0.4f);
    EXPECT_TRUE(custom->source()->isPlaying());
    EXPECT_FLOAT_EQ(plain->lastPlay().volume, 0.8f) << "the engine's own step is unchanged";
    EXPECT_EQ(plain->lastPlay().mixerGroup, "Sfx");
}

TEST_F(FeedbackSoundTest, KeyFrameSoundsGoThroughTheAudioManager) {
    Common::Utils::RegisterSceneComponentTypes();
    GameObject* go = GameObject::Create("Jukebox");
    auto* receiver = go->AddComponent<AnimaitonKeyFrameEvents>();
    receiver->PlaySFX("Sfx/Coin.wav");
    EXPECT_EQ(audio->ActiveSoundCount(), 1u);
    receiver->PlayBGM("BGM/music_loop.wav");
    // Music does not start within the call, so the test steps until it plays instead of counting
    // frames. The sound effect above is counted as active without a step.
    ASSERT_TRUE(StepUntil([&] { return audio->musicSource()->isPlaying(); }));
    receiver->StopBGM();
    EXPECT_FALSE(audio->musicSource()->isPlaying());
    receiver->PlayBGMLoop("BGM/music_loop.wav");
    EXPECT_FALSE(audio->musicSource()->isPlaying()) << "the old music stops at once";
    ASSERT_TRUE(StepUntil([&] { return audio->musicSource()->isPlaying(); }));
    EXPECT_TRUE(audio->musicSource()->loop());
}

}  // namespace
