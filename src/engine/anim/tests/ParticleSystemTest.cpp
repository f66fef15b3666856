/*
 * Tests how a ParticleSystem emits, counts, stops and restarts its particles. System() sets up a
 * component on an inactive object, a test calls Play, and Frames advances in steps of 1/64 s, so
 * particle counts and the frame of a stop can be worked out exactly. The later tests cover child
 * systems, the stop actions and play on awake from an object tree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::GameObject;
using engine::ParticleSystem;
using engine::ParticleSystemStopAction;

constexpr float kFrame = 1.0f / 64.0f;

class StopLog final : public engine::Behaviour, public engine::ParticleSystemStopReceiver {
    STOREY_COMPONENT(StopLog)

  public:
    std::vector<uint64_t> frames;
    // Keeps the frame of each call, which shows both when the system stopped and that it reported
    // it once.
    void OnParticleSystemStopped() override { frames.push_back(engine::Time::frameCount()); }
};

class ParticleSystemTest : public engine::testing::HeadlessEngineTest {
  protected:
    // Set up on the inactive object, so that it does not play on awake.
    ParticleSystem* System(GameObject* go, bool loop, float duration, float lifetime, float rate) {
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->main.playOnAwake = false;
        ps->main.loop = loop;
        ps->main.duration = duration;
        ps->main.startLifetime = lifetime;
        ps->emission.rateOverTime = rate;
        // Activating the object now finds playOnAwake already off, so the system waits for Play.
        go->SetActive(true);
        return ps;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(kFrame);
    }
};

TEST_F(ParticleSystemTest, AOneShotSystemEmitsForItsDurationAndStopsWhenItsLastParticleDies) {
    GameObject* go = GameObject::Create("Spark");
    // A rate of 64 per second emits one particle in each frame of 1/64 s.
    ParticleSystem* ps = System(go, false, 1.0f, 0.5f, 64);
    ps->main.stopAction = ParticleSystemStopAction::Callback;
    auto* log = go->AddComponent<StopLog>();
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 1);
    Frames(63);  // 1 s: emitting ends; the particles live 0.5 s (32 frames)
    EXPECT_FALSE(ps->isEmitting());
    // A system counts as playing while particles are alive, even after it has stopped emitting.
    EXPECT_TRUE(ps->isPlaying());
    // Only the particles of the last 0.5 s are alive: 0.5 * 64 = 32.
    EXPECT_EQ(ps->particleCount(), 32);
    // This ends at frame 95, one before the last particle dies. Emission ran for 64 frames and a
    // particle lives 32, so the stop comes in frame 96.
    Frames(31);
    EXPECT_TRUE(ps->isPlaying());
    Frames(1);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(log->frames, (std::vector<uint64_t>{96}));
    Frames(10);
    EXPECT_EQ(log->frames.size(), 1u);
    EXPECT_EQ(ps->stopCount(), 1u);
}

TEST_F(ParticleSystemTest, BurstsAndDelayShapeTheCount) {
    GameObject* go = GameObject::Create("Pop");
    ParticleSystem* ps = System(go, false, 0.5f, 0.25f, 0);
    ps->main.startDelay = 0.25f;
    ps->main.maxParticles = 25;
    // Burst times count from the end of the start delay: 0.25 s is frame 16 and 0.25 + 0.125 s is
    // frame 24. The rate is 0, so bursts are the only source of particles.
    ps->emission.bursts = {{0.0f, 10}, {0.125f, 20}};
    ps->Play();
    Frames(15);
    EXPECT_EQ(ps->particleCount(), 0) << "nothing before the delay";
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 10);
    // In frame 24 the first ten particles are still alive, as they live 16 frames. 10 + 20 would
    // make 30, and the limit leaves 25.
    Frames(8);
    EXPECT_EQ(ps->particleCount(), 25) << "the second burst is cut at maxParticles";
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    Frames(1);
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, EmissionOffEmitsNothingAndALoopNeverStops) {
    GameObject* go = GameObject::Create("Smoke");
    ParticleSystem* ps = System(go, true, 0.25f, 0.1f, 32);
    ps->Play();
    // 200 frames are 3.125 s, more than twelve passes of 0.25 s.
    Frames(200);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GT(ps->particleCount(), 0);
    ps->emission.enabled = false;
    // Ten frames are about 0.16 s, longer than the lifetime of 0.1 s, so the particles already out
    // die and none replace them. The loop itself goes on playing.
    Frames(10);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, PlayWithChildrenAndTheStopActions) {
    GameObject* root = GameObject::Create("Fx");
    GameObject* child = GameObject::Create("Trail", root->transform());
    ParticleSystem* top = System(root, false, 0.25f, 0.1f, 16);
    ParticleSystem* below = System(child, false, 0.25f, 0.1f, 16);
    below->main.stopAction = ParticleSystemStopAction::Disable;
    top->Play(false);
    EXPECT_FALSE(below->isPlaying());
    // The root is already playing, but the call must still start the child.
    top->Play(true);
    EXPECT_TRUE(below->isPlaying());
    // 30 frames are about 0.47 s, past the 0.25 s of emission plus 0.1 s of lifetime, so both
    // systems have stopped.
    Frames(30);
    EXPECT_FALSE(child->activeSelf()) << "Disable deactivates the system's object";
    EXPECT_TRUE(root->activeSelf());

    top->main.stopAction = ParticleSystemStopAction::Destroy;
    top->Play();
    // The handle is needed because `root` is a plain pointer to an object that the stop action
    // destroys during the frames.
    engine::Handle<GameObject> handle(root);
    Frames(30);
    EXPECT_FALSE(handle.get());
}

TEST_F(ParticleSystemTest, PlayOnAwakeRestartsWithEachEnableAndDisablingClears) {
    auto tree = engine::ParseObjectTree(R"({"name": "Glow", "components": [{"type": "ParticleSystem", "fields": {
        "main": {"duration": 1, "loop": false, "startLifetime": 2, "stopAction": 3},
        "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 5}]}}}]})");
    ASSERT_TRUE(tree) << tree.error();
    engine::RegisterAnimComponentTypes();
    GameObject* go = engine::InstantiateTree(*tree);
    auto* ps = go->GetComponent<ParticleSystem>();
    // The number 3 in the tree arrives as Callback.
    EXPECT_EQ(ps->main.stopAction, ParticleSystemStopAction::Callback);
    // The tree does not mention playOnAwake, so the system plays by default as soon as it is
    // instantiated.
    EXPECT_TRUE(ps->isPlaying());
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 5);
    // Disabling takes effect at once, with no frame in between: the five particles would otherwise
    // live for 2 s.
    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

}  // namespace
