/*
 * Steps a headless engine in fixed frames and checks how an Animation plays clips, fires their
 * events and poses objects. The fixture makes an object with an Animation and an EventLog, a test
 * starts a state by name, and Frames moves time on. Events crossed in a frame reach the log with
 * that frame's number, so the expected strings fix both order and timing. The last test builds the
 * same components from an object tree and also covers Animator parameters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::AnimationClip;
using engine::AnimationEvent;
using engine::GameObject;
using engine::WrapMode;

// Frames of 1/64 s: exact in binary, so a clip of 1 s ends on frame 64 exactly.
constexpr float kFrame = 1.0f / 64.0f;

// Records every key-frame event it receives as "frame:function:parameter".
class EventLog final : public engine::Behaviour, public engine::AnimationEventReceiver {
    STOREY_COMPONENT(EventLog)

  public:
    std::vector<std::string> seen;
    std::string destroyOn;  // destroys its object when this function arrives
    // Returning false means the event was not taken, and nothing is recorded for it. The entry is
    // pushed before the object is destroyed, so the destroying event would still be in the log.
    bool OnAnimationEvent(const AnimationEvent& e) override {
        if (e.functionName == "Ignored") return false;
        // The first Step after setup is frame 1, so an event crossed at 0.5 s from a start at 0
        // would read "32:Mark:half".
        seen.push_back(std::to_string(engine::Time::frameCount()) + ":" + e.functionName + ":" + e.stringParameter);
        if (e.functionName == destroyOn) engine::Destroy(gameObject());
        return true;
    }
};

// Takes events as plain messages.
class MessageLog final : public engine::Behaviour {
    STOREY_COMPONENT(MessageLog)

  public:
    std::vector<std::string> seen;
    // Both arguments are views, so their text is copied into a string of the log's own before the
    // call returns.
    bool OnMessage(std::string_view method, std::string_view argument) override {
        seen.push_back(std::string(method) + ":" + std::string(argument));
        return true;
    }
};

class AnimationTest : public engine::testing::HeadlessEngineTest {
  protected:
    // The events go in out of time order, so the tests that use them also rely on the clip's
    // sorting. A shorter length moves only "end": with 0.25 it falls together with "quarter", and
    // "half" lies beyond the end and is not reached.
    std::shared_ptr<AnimationClip> Clip(float length = 1.0f) {
        auto clip = AnimationClip::Create("Open", length);
        clip->AddEvent({.time = 0.25f, .functionName = "Mark", .stringParameter = "quarter"});
        clip->AddEvent({.time = 0.5f, .functionName = "Mark", .stringParameter = "half"});
        clip->AddEvent({.time = 0.0f, .functionName = "Mark", .stringParameter = "start"});
        clip->AddEvent({.time = length, .functionName = "Mark", .stringParameter = "end"});
        return clip;
    }
    // The state takes the clip's name, so a clip from Clip() is played as "Open". Pass `log` to
    // get the EventLog that sits on the same object; a null `log` is skipped.
    engine::Animation* Animated(const std::shared_ptr<AnimationClip>& clip, EventLog** log = nullptr) {
        GameObject* go = GameObject::Create("Door");
        auto* anim = go->AddComponent<engine::Animation>();
        auto* events = go->AddComponent<EventLog>();
        anim->AddClip(clip, clip->name());
        if (log) *log = events;
        return anim;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(kFrame);
    }
};

TEST_F(AnimationTest, EventsAreKeptInTimeOrderWithTiesInTheOrderAdded) {
    auto clip = AnimationClip::Create("C", 1);
    clip->AddEvent({.time = 0.5f, .functionName = "A"});
    clip->AddEvent({.time = 0.2f, .functionName = "B"});
    clip->AddEvent({.time = 0.5f, .functionName = "C"});
    std::vector<std::string> order;
    for (const auto& e : clip->events()) order.push_back(e.functionName);
    // B at 0.2 moves ahead of both events at 0.5, while A stays before C because it was added
    // first.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(AnimationTest, ForwardPlayFiresEachEventWhenCrossedAndStopsAtTheEnd) {
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(Clip(), &log);
    engine::AnimationState* state = anim->GetState("Open");
    // Play keeps a time set beforehand, so this run starts halfway and the "start" and "quarter"
    // events are not seen.
    state->SetTime(0.5f);
    ASSERT_TRUE(anim->Play("Open"));
    Frames(31);  // 0.5 + 31/64: the "half" event at the start time fired in frame 1
    EXPECT_EQ(log->seen, (std::vector<std::string>{"1:Mark:half"}));
    EXPECT_TRUE(anim->IsPlaying("Open"));
    Frames(1);  // frame 32 reaches 1.0 exactly: the end event fires, the state stops and rewinds
    EXPECT_EQ(log->seen, (std::vector<std::string>{"1:Mark:half", "32:Mark:end"}));
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(state->time(), 0.0f);
    // A stopped state no longer advances, so neither the end event nor the events of a new pass
    // may appear.
    Frames(5);
    EXPECT_EQ(log->seen.size(), 2u);
}

TEST_F(AnimationTest, BackwardPlayFiresEventsDownToTheStartInReverseOrder) {
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(Clip(), &log);
    engine::AnimationState* state = anim->GetState("Open");
    // At speed -2 a frame goes back 2/64 s: frame 8 reaches 0.5 - 16/64 = 0.25 and frame 16
    // reaches 0. The event at the starting time counts as crossed here too, as it does when
    // playing forward.
    state->SetSpeed(-2);
    state->SetTime(0.5f);
    anim->Play("Open");
    Frames(16);  // 0.5 - 32/64 = 0
    EXPECT_EQ(log->seen, (std::vector<std::string>{"1:Mark:half", "8:Mark:quarter", "16:Mark:start"}));
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, AFrozenStateFiresTheEventsAtItsTimeOnce) {
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(Clip(), &log);
    // With speed 0 the time stays at 0. The "start" event fires in the first frame and must not
    // repeat in the nine that follow, and the state goes on playing because it never reaches an
    // end.
    anim->GetState("Open")->SetSpeed(0);
    anim->Play("Open");
    Frames(10);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"1:Mark:start"}));
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimationTest, ALoopingStateFiresTheEventsOfEveryPass) {
    auto clip = AnimationClip::Create("Spin", 0.25f, WrapMode::Loop);
    clip->AddEvent({.time = 0.125f, .functionName = "Mark", .stringParameter = "mid"});
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(clip, &log);
    anim->Play("Spin");
    Frames(40);  // 0.625 s: passes at 0.125, 0.375, 0.625
    // The event lies at 0.125 s in a pass of 0.25 s, so hits are 16 frames apart: frames 8, 24 and
    // 40.
    EXPECT_EQ(log->seen, (std::vector<std::string>{"8:Mark:mid", "24:Mark:mid", "40:Mark:mid"}));
    EXPECT_TRUE(anim->isPlaying());
    // A frame longer than several passes fires each pass once.
    engine_->Step(0.5f);
    // The step goes from 0.625 s to 1.125 s and crosses the event at 0.875 and at 1.125, which
    // adds two entries to the three already there.
    EXPECT_EQ(log->seen.size(), 5u);
}

TEST_F(AnimationTest, ClampForeverHoldsTheEndAndFiresItOnce) {
    auto clip = Clip(0.25f);
    // The wrap mode is set before Animated adds the clip, so it is in place when the state is
    // made.
    clip->wrapMode = WrapMode::ClampForever;
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(clip, &log);
    anim->Play("Open");
    Frames(30);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ(anim->GetState("Open")->time(), 0.25f);
    // The clip is 0.25 s long, reached in frame 16. "quarter" and "end" share that time and fire
    // in the order they were added. The 14 frames after it hold the time at 0.25, so "end" does
    // not repeat.
    EXPECT_EQ(log->seen, (std::vector<std::string>{"1:Mark:start", "16:Mark:quarter", "16:Mark:end"}));
}

TEST_F(AnimationTest, EventsWithoutAReceiverGoAsMessagesAndOtherwiseWarn) {
    auto clip = AnimationClip::Create("Wave", 0.1f);
    clip->AddEvent({.time = 0.05f, .functionName = "Ignored", .stringParameter = "hi"});
    GameObject* go = GameObject::Create("Waver");
    auto* anim = go->AddComponent<engine::Animation>();
    anim->AddClip(clip, "Wave");
    engine::LogCapture capture;
    anim->Play("Wave");
    // Eight frames are 0.125 s, enough to cross the event at 0.05 s (in frame 4, at 0.0625 s) and
    // to finish the clip of 0.1 s.
    Frames(8);
    EXPECT_TRUE(capture.Contains("Animation event Ignored at 0.05 s of clip 'Wave' on 'Waver': no behaviour takes it"));
    auto* messages = go->AddComponent<MessageLog>();
    // With a receiver present that returns false, the event must still go on to MessageLog as a
    // message. Both components are added after the first play, and the next delivery finds them.
    go->AddComponent<EventLog>();  // declines "Ignored"
    // The first run ended and rewound the state, so this play crosses the event again from time 0.
    anim->Play("Wave");
    Frames(8);
    EXPECT_EQ(messages->seen, (std::vector<std::string>{"Ignored:hi"}));
}

TEST_F(AnimationTest, AReceiverThatDestroysTheObjectEndsTheDelivery) {
    EventLog* log = nullptr;
    engine::Animation* anim = Animated(Clip(0.1f), &log);
    log->destroyOn = "Mark";
    // `anim` and `log` are plain pointers into an object that is destroyed during the frames, so
    // afterwards only the handle is asked; it gives null once the component is gone.
    engine::Handle<engine::Animation> handle(anim);
    anim->Play("Open");
    Frames(10);  // start (destroys), then nothing more: no crash, one entry
    EXPECT_FALSE(handle.get());
}

TEST_F(AnimationTest, PlayStopsTheOtherStatesAndASharedClipCarriesItsEventsToEveryUser) {
    auto shared = AnimationClip::Create("Bounce", 0.5f);
    EventLog* first = nullptr;
    EventLog* second = nullptr;
    engine::Animation* a = Animated(shared, &first);
    engine::Animation* b = Animated(shared, &second);
    a->AddClip(AnimationClip::Create("Idle", 1.0f), "Idle");
    a->Play("Idle");
    // Starting "Bounce" stops "Idle" on the same Animation.
    ASSERT_TRUE(a->Play("Bounce"));
    EXPECT_FALSE(a->IsPlaying("Idle"));
    // A name without a state makes Play return false, and "Bounce" keeps running: its event still
    // arrives in frame 32.
    EXPECT_FALSE(a->Play("Missing"));
    // The event is added to the clip after both Animations have it and while `a` is already
    // playing it. Both must fire it, so a state has to read the events from the shared clip and
    // not from a copy.
    shared->AddEvent({.time = 0.5f, .functionName = "Landed"});
    b->Play("Bounce");
    Frames(32);
    // 0.5 s is 32 frames, and the trailing colon comes from the empty string parameter.
    EXPECT_EQ(first->seen, (std::vector<std::string>{"32:Landed:"}));
    EXPECT_EQ(second->seen, (std::vector<std::string>{"32:Landed:"}));
}

TEST_F(AnimationTest, CurvesPoseTheObjectAndSampleShowsAStateAtItsTime) {
    auto clip = AnimationClip::Create("Slide", 1.0f);
    // Keys are pairs of time and value. The path names a child of the animated object, and an
    // empty path means the object itself.
    ASSERT_TRUE(clip->SetCurve("Leaf", "localPosition.x", {{0, 0}, {1, 4}}));
    ASSERT_TRUE(clip->SetCurve("", "localScale.y", {{0, 1}, {1, 3}}));
    // A property that cannot be animated is refused with false.
    EXPECT_FALSE(clip->SetCurve("", "colour.r", {{0, 1}}));
    GameObject* go = GameObject::Create("Panel");
    GameObject* leaf = GameObject::Create("Leaf", go->transform());
    auto* anim = go->AddComponent<engine::Animation>();
    anim->AddClip(clip, "Slide");
    anim->Play("Slide");
    // 16 frames are 0.25 s, so x is 0 + 4 * 0.25 = 1 and the scale is 1 + 2 * 0.25 = 1.5.
    Frames(16);
    EXPECT_FLOAT_EQ(leaf->transform()->localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().y, 1.5f);
    anim->GetState("Slide")->SetTime(0.75f);
    // Sample poses the object at the state's time without a step: 4 * 0.75 = 3.
    anim->Sample();
    EXPECT_FLOAT_EQ(leaf->transform()->localPosition().x, 3.0f);
    // From 0.75 s, 16 more frames reach 1.0 exactly and end the clip. The pose must stay at the
    // last key, x = 4, though the state has stopped.
    Frames(16);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(leaf->transform()->localPosition().x, 4.0f) << "a clip that ends leaves the end pose";
}

TEST_F(AnimationTest, ObjectTreesCarryInlineClipsThatCopiesShare) {
    auto tree = engine::ParseObjectTree(R"({"name": "Gate", "components": [
        {"type": "Animation", "fields": {"playAutomatically": false, "clips": [
            {"name": "Open", "length": 1, "wrapMode": 2,
             "events": [{"time": 0.5, "functionName": "Event2Lua", "stringParameter": "GATE,1"}],
             "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0], [1, 2]]}]},
            {"name": "Close", "length": 0.5}]}},
        {"type": "Animator", "fields": {"parameters": [{"name": "Action", "value": 2}]}}]})");
    ASSERT_TRUE(tree) << tree.error();
    // The component types are registered after parsing but before the tree is turned into objects.
    engine::RegisterAnimComponentTypes();
    GameObject* gate = engine::InstantiateTree(*tree);
    auto* anim = gate->GetComponent<engine::Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->stateCount(), 2);
    EXPECT_EQ(anim->stateAt(0)->name(), "Open");
    // The number 2 in the tree's "wrapMode" arrives as Loop.
    EXPECT_EQ(anim->GetState("Open")->wrapMode(), WrapMode::Loop);
    ASSERT_EQ(anim->GetState("Open")->clip()->events().size(), 1u);
    EXPECT_EQ(anim->GetState("Open")->clip()->events()[0].stringParameter, "GATE,1");
    EXPECT_FALSE(anim->isPlaying());
    GameObject* copy = engine::Instantiate(*gate);
    // This compares pointers: the copied object has its own Animation, but its state refers to the
    // same clip object.
    EXPECT_EQ(copy->GetComponent<engine::Animation>()->GetState("Open")->clip(), anim->GetState("Open")->clip());
    auto* animator = gate->GetComponent<engine::Animator>();
    EXPECT_EQ(animator->GetInteger("Action"), 2);
    animator->SetInteger("Action", 7);
    EXPECT_EQ(animator->GetInteger("Action"), 7);
    engine::LogCapture capture;
    // Setting a parameter the Animator does not have logs a warning and does not create it, as the
    // HasParameter check below shows.
    animator->SetInteger("Speed", 1);
    EXPECT_TRUE(capture.Contains("Animator on 'Gate' has no parameter 'Speed'"));
    EXPECT_FALSE(animator->HasParameter("Speed"));
}

}  // namespace
