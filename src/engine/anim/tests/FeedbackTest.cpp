/*
 * Tests FeedbackPlayer, which plays a list of steps at their delays and reports when the sequence
 * is complete. The tests add sound and wait steps in code or through an object tree, start the
 * player and step the engine in frames of 1/64 s. They then look at the sound's audio source, the
 * `completed` listeners and the count of completed runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Feedback.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::FeedbackPlayer;
using engine::FeedbackSound;
using engine::FeedbackWait;
using engine::GameObject;

constexpr float kFrame = 1.0f / 64.0f;

// One channel of constant samples at 8000 per second; 0.25 s gives 2000 of them. The cast drops a
// fraction of a sample.
std::shared_ptr<engine::AudioClip> Tone(float seconds) {
    const int rate = 8000;
    return engine::AudioClip::Create("Tone", std::vector<float>(static_cast<size_t>(seconds * rate), 0.25f), 1, rate);
}

class FeedbackTest : public engine::testing::HeadlessEngineTest {
  protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Step(kFrame);
    }
};

TEST_F(FeedbackTest, StepsPlayAtTheirDelaysAndThePlayerCompletesOnceAtTheLongestEnd) {
    GameObject* go = GameObject::Create("Coin");
    auto* player = go->AddComponent<FeedbackPlayer>();
    auto& sound = player->Add<FeedbackSound>();
    sound.clip.clip = Tone(0.25f);
    sound.initialDelay = 0.25f;
    sound.volume = 0.5f;
    sound.startSample = 800;
    player->Add<FeedbackWait>().duration = 0.5f;
    std::vector<uint64_t> completions;
    // The listener notes the frame, so the test can check when the run completes as well as how
    // often.
    player->completed.AddListener([&] { completions.push_back(engine::Time::frameCount()); });
    // The wait sets the total, 0.5 s. The sound counts with its delay of 0.25 s, not with the
    // length of its clip.
    EXPECT_FLOAT_EQ(player->totalDuration(), 0.5f);
    // Adding steps does not initialize the player.
    EXPECT_FALSE(player->isInitialized());

    player->PlayFeedbacks();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(sound.source(), nullptr) << "the delayed sound has not played yet";
    // 16 frames are 0.25 s, the sound's delay. Its source exists only from here on, so the checks
    // above it expect null.
    Frames(16);
    ASSERT_NE(sound.source(), nullptr);
    EXPECT_TRUE(sound.source()->isPlaying());
    EXPECT_FLOAT_EQ(sound.source()->volume(), 0.5f);
    EXPECT_FLOAT_EQ(sound.source()->time(), 0.1f);  // sample 800 of 8000 per second
    EXPECT_EQ(sound.lastPlay().timeSamples, 800);
    // This makes 31 frames, just short of 0.5 s; the next one reaches it and completes the run in
    // frame 32.
    Frames(15);
    EXPECT_TRUE(completions.empty());
    Frames(1);
    EXPECT_EQ(completions, (std::vector<uint64_t>{32}));
    EXPECT_FALSE(player->isPlaying());
    Frames(40);
    EXPECT_EQ(completions.size(), 1u);
    EXPECT_EQ(player->completedCount(), 1u);
}

TEST_F(FeedbackTest, StopEndsWithoutCompletingAndPlayingAgainRestarts) {
    GameObject* go = GameObject::Create("Bell");
    auto* player = go->AddComponent<FeedbackPlayer>();
    auto& sound = player->Add<FeedbackSound>();
    sound.clip.clip = Tone(1.0f);
    int completions = 0;
    const uint64_t id = player->completed.AddListener([&] { ++completions; });
    player->PlayFeedbacks();
    ASSERT_TRUE(sound.source()->isPlaying());
    // Stopping silences the sound that is playing and ends the run without calling the listeners.
    player->StopFeedbacks();
    EXPECT_FALSE(sound.source()->isPlaying());
    Frames(5);
    EXPECT_EQ(completions, 0);
    player->PlayFeedbacks();
    // The tone lasts 1 s, yet the run completes after one frame, because a sound without a delay
    // adds nothing to the sequence's length.
    Frames(1);
    EXPECT_EQ(completions, 1) << "a sequence of length 0 completes in the next update";
    player->completed.RemoveListener(id);
    player->PlayFeedbacks();
    Frames(1);
    EXPECT_EQ(completions, 1);
    // The count goes on without a listener. The stopped run is left out, which leaves the second
    // and third.
    EXPECT_EQ(player->completedCount(), 2u);
}

TEST_F(FeedbackTest, ObjectTreesCarryStepsByKindAndCopiesGetTheirOwn) {
    engine::RegisterAnimComponentTypes();
    auto tone = Tone(0.5f);
    // The resolver is static, so it serves every FeedbackSound. It is set before the tree is
    // instantiated, because the step's clip is given there only by name.
    FeedbackSound::SetClipResolver([tone](std::string_view name) { return name == "Tone" ? tone : nullptr; });
    auto tree = engine::ParseObjectTree(R"({"name": "Chest", "components": [{"type": "FeedbackPlayer", "fields": {
        "initializationMode": 1,
        "feedbacks": [{"type": "Sound", "label": "open", "clip": "Tone", "volume": 0.25, "pitch": 1.5},
                      {"type": "Wait", "initialDelay": 0.1, "duration": 0.2}]}}]})");
    ASSERT_TRUE(tree) << tree.error();
    GameObject* chest = engine::InstantiateTree(*tree);
    auto* player = chest->GetComponent<FeedbackPlayer>();
    ASSERT_EQ(player->feedbackCount(), 2);
    EXPECT_TRUE(player->isInitialized()) << "initializationMode 1: on Awake";
    auto* sound = dynamic_cast<FeedbackSound*>(player->feedbackAt(0));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->clip.clip, tone);
    EXPECT_EQ(sound->label, "open");
    // The wait ends at 0.1 + 0.2 = 0.3 s; the tone's 0.5 s does not extend that.
    EXPECT_FLOAT_EQ(player->totalDuration(), 0.3f);

    GameObject* copy = engine::Instantiate(*chest);
    auto* copied = copy->GetComponent<FeedbackPlayer>();
    ASSERT_EQ(copied->feedbackCount(), 2);
    // Unlike animation clips, steps belong to one player: the copy has its own step objects with
    // the same settings.
    EXPECT_NE(copied->feedbackAt(0), player->feedbackAt(0));
    EXPECT_FLOAT_EQ(dynamic_cast<FeedbackSound*>(copied->feedbackAt(0))->pitch, 1.5f);

    engine::LogCapture capture;
    auto bad = engine::ParseObjectTree(R"({"name": "Odd", "components": [{"type": "FeedbackPlayer", "fields": {
        "feedbacks": [{"type": "Shake"}]}}]})");
    // Parsing does not check the kinds of steps. The unknown one shows up only when the tree is
    // instantiated, where it is logged and left out while the player itself is still made.
    ASSERT_TRUE(bad);
    GameObject* odd = engine::InstantiateTree(*bad);
    EXPECT_EQ(odd->GetComponent<FeedbackPlayer>()->feedbackCount(), 0);
    EXPECT_TRUE(capture.Contains("Feedback: unknown kind 'Shake'"));
    // Clears the static resolver so that it does not carry over into later tests.
    FeedbackSound::SetClipResolver(nullptr);
}

}  // namespace
