/*
 * Checks how an audio track on a timeline becomes sounding voices: the volume each clip gets, when
 * clips start and end, and what looping, jumping, pausing and stopping do to the sound. The
 * fixture builds a timeline with one track and a director to play it; its tests add clips to that
 * track before calling Play. Frames then advance through Step, and results are read from the built
 * playable, the audio system or a mixer's records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTrack.h"
#include "engine/audio/Timeline.h"
#include "engine/audio/tests/AudioTestClips.h"
#include "engine/core/GameObject.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::AudioTrack;
using engine::AudioTrackPlayable;
using engine::GameObject;
using engine::PlayableDirector;
using engine::TimelineAsset;
using engine::audiotest::kFrame;

class TimelineTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        // Runs before the rest because Step and the objects made below rely on the engine that the
        // base fixture sets up.
        HeadlessEngineTest::SetUp();
        timeline = TimelineAsset::Create("Intro");
        track = timeline->CreateTrack<AudioTrack>("Voice");
        player = GameObject::Create("Director")->AddComponent<PlayableDirector>();
        player->SetPlayableAsset(timeline);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }
    // Looks the playable up on every call, so no test holds a pointer across RebuildGraph. The
    // result is null when the director has no playable for the track or one of another type.
    AudioTrackPlayable* Built() const { return dynamic_cast<AudioTrackPlayable*>(player->playable(track)); }

    std::shared_ptr<TimelineAsset> timeline;
    AudioTrack* track = nullptr;
    PlayableDirector* player = nullptr;
};

TEST(AudioTrackVolume, ClipTimesTrackTimesGlobalClampedToOne) {
    struct Case {
        float clip, track, global, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The row 4 x 0.5 x 0.25 expects 0.5, so only the final product is clamped: limiting each
    // partial product to 1 would give 0.25. A negative product and a NaN factor both have to end
    // as 0.
    const Case cases[] = {
        {1, 1, 1, 1},           {0.5f, 0.5f, 1, 0.25f}, {1, 1, 0.5f, 0.5f}, {2, 1, 1, 1},
        {4, 0.5f, 0.25f, 0.5f}, {-1, 1, 1, 0},          {1, 1, nan, 0},     {0, 10, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AudioTrack::ClipVolume(c.clip, c.track, c.global), c.expected)
            << c.clip << " x " << c.track << " x " << c.global;
}

TEST_F(TimelineTest, AGraphKeepsItsVolumesUntilItIsRebuilt) {
    track->volume = 0.5f;
    track->CreateClip(engine::audiotest::Level("line", 0.25, 0.5f), 0, 0.8f);
    AudioTrack::SetGlobalVolume(1);
    player->Play();
    ASSERT_NE(Built(), nullptr);
    // 0.5 (track) x 0.8 (clip) x 1 (global) = 0.4; with the global volume at 0.5 the rebuilt graph
    // gives 0.2.
    EXPECT_FLOAT_EQ(Built()->volumes().at(0), 0.4f);
    AudioTrack::SetGlobalVolume(0.5f);
    EXPECT_FLOAT_EQ(Built()->volumes().at(0), 0.4f);  // the running graph has not heard of it
    player->RebuildGraph();
    EXPECT_FLOAT_EQ(Built()->volumes().at(0), 0.2f);
    // Rebuilding must not interrupt a director that is already playing.
    EXPECT_EQ(player->state(), engine::PlayState::Playing);
}

TEST_F(TimelineTest, ClipsPlayWhileThePlayerPassesOverThem) {
    engine::AudioMixer mixer;
    track->CreateClip(engine::audiotest::Level("a", 0.25, 0.5f), 0.25);  // frames 16..32
    track->CreateClip(engine::audiotest::Level("b", 0.25, 0.5f), 0.75);  // frames 48..64
    player->Play();
    EXPECT_EQ(Built()->playingCount(), 0u);
    Step(16);
    EXPECT_EQ(Built()->playingCount(), 1u);
    Step(16);
    // Frame 32 is exactly 0.5 s, where the first clip ends, so a clip's end time no longer counts
    // as playing.
    EXPECT_EQ(Built()->playingCount(), 0u);
    Step(16);
    EXPECT_EQ(Built()->playingCount(), 1u);
    Step(16);  // the end: a player that does not hold or loop stops
    // 64 frames make 1 s, the end of the second clip (0.75 + 0.25), so the graph is gone and no
    // voice is left behind.
    EXPECT_FALSE(player->graphValid());
    EXPECT_EQ(engine::AudioSystem::Current()->VoiceCount(), 0u);
    ASSERT_EQ(mixer.records().size(), 2u);
    EXPECT_EQ(mixer.records()[0].source, "Voice");
    EXPECT_NEAR(mixer.records()[0].startTime, 0.25, 1e-9);
    EXPECT_NEAR(mixer.records()[1].startTime, 0.75, 1e-9);
}

TEST_F(TimelineTest, ALoopingPlayerPlaysItsClipsAgainAndAJumpMovesTheSound) {
    track->CreateClip(engine::audiotest::Level("a", 0.5, 0.5f), 0);
    player->extrapolationMode = engine::DirectorWrapMode::Loop;
    player->Play();
    Step(40);  // past the end once: the clip starts over
    EXPECT_EQ(Built()->playingCount(), 1u);
    auto* audio = engine::AudioSystem::Current().get();
    // 40 frames are 0.625 s; one lap of 0.5 s leaves 0.125 s into the clip.
    EXPECT_NEAR(audio->VoicePosition(0), std::fmod(40 * kFrame, 0.5), 1e-6);
    player->SetTime(0.25);
    // The voice has moved without a Step in between, so the jump takes effect inside SetTime.
    EXPECT_NEAR(audio->VoicePosition(0), 0.25, 1e-6);
    player->Pause();
    Step(8);
    EXPECT_NEAR(audio->VoicePosition(0), 0.25, 1e-6);
    player->Stop();
    EXPECT_EQ(audio->VoiceCount(), 0u);
}

TEST_F(TimelineTest, ATrackBoundToASourceTakesItsVolume) {
    track->CreateClip(engine::audiotest::Level("a", 0.5, 0.5f), 0, 1.0f);
    auto* source = GameObject::Create("Out")->AddComponent<engine::AudioSource>();
    source->SetVolume(0.25f);
    player->SetGenericBinding(track, source);
    EXPECT_EQ(player->GetGenericBinding(track), source);
    player->Play();
    EXPECT_FLOAT_EQ(Built()->volumes().at(0), 0.25f);
    source->SetMute(true);
    // The mute is checked after a rebuild, as volumes are worked out when the graph is built.
    player->RebuildGraph();
    EXPECT_FLOAT_EQ(Built()->volumes().at(0), 0.0f);
}

}  // namespace
