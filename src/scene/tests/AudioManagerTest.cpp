#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioTrack.h"
#include "engine/audio/Timeline.h"
#include "engine/core/GameObject.h"
#include "scene/tests/AudioFixture.h"

namespace {

using namespace audiotest;
using Common::Utils::AudioManager;
using engine::AudioListener;
using engine::AudioSource;

class AudioManagerTest : public AudioTest {};

TEST_F(AudioManagerTest, SoundIdsCountUpInCallOrderWhetherOrNotTheClipsLoad) {
    // No frame runs: none of these loads completes.
    EXPECT_EQ(audio->PlaySound(kQuarter, false), 0);
    EXPECT_EQ(audio->PlaySound(kMissing, false), 1);
    EXPECT_EQ(audio->PlaySound(kText, true), 2);
    EXPECT_EQ(audio->ActiveSoundCount(), 3u);
    // Ids are never reused, also after effects have ended.
    ASSERT_TRUE(StepUntil([&] { return audio->ActiveSoundCount() == 0; }));
    EXPECT_EQ(audio->PlaySound(kQuarter, false), 3);
}

TEST_F(AudioManagerTest, SixEffectsEndingInOneFrameLeaveFiveSourcesInThePool) {
    std::vector<int> ended;
    for (int i = 0; i < 6; ++i) audio->PlaySound(kQuarter, false, [&ended, i] { ended.push_back(i); });
    ASSERT_TRUE(StepUntil([&] { return Playing(0); }));
    for (int32_t id = 0; id < 6; ++id) EXPECT_TRUE(Playing(id)) << id;  // one load served them all
    EXPECT_EQ(SourcesOnTheGlobalObject(), 7u);                          // the music's and six
    Step(15);
    EXPECT_TRUE(ended.empty());
    Step();  // the clips end, and the watcher sees it in the same frame
    EXPECT_EQ(ended, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(audio->ActiveSoundCount(), 0u);
    EXPECT_EQ(audio->IdleSourceCount(), 5u);
    EXPECT_EQ(SourcesOnTheGlobalObject(), 6u);  // the sixth went at the end of the frame
    // Their clips' loads were released.
    EXPECT_EQ(Holders(kQuarter), 0);
}

TEST_F(AudioManagerTest, ALoopingEffectEndsOnlyByStopSoundAndItsCallbackComesAFrameLater) {
    int ended = 0;
    const int32_t id = audio->PlaySound(kQuarter, true, [&] { ++ended; });
    ASSERT_TRUE(StepUntil([&] { return Playing(id); }));
    Step(200);
    EXPECT_TRUE(Playing(id));
    EXPECT_EQ(ended, 0);
    audio->StopSound(id);
    EXPECT_EQ(ended, 0);
    Step();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(audio->SoundSource(id), nullptr);
    audio->StopSound(id);  // an id that has ended: nothing
    audio->StopSound(12345);
    Step();
    EXPECT_EQ(ended, 1);
}

TEST_F(AudioManagerTest, AnEffectStoppedWhileLoadingNeverPlays) {
    int ended = 0;
    const int32_t id = audio->PlaySound(kQuarter, true, [&] { ++ended; });
    audio->StopSound(id);
    ASSERT_TRUE(StepUntil([&] { return ended == 1; }));
    EXPECT_EQ(audio->ActiveSoundCount(), 0u);
    EXPECT_EQ(audio->IdleSourceCount(), 1u);
    for (AudioSource* s : audio->gameObject()->GetComponents<AudioSource>()) EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioManagerTest, ListenerVolumeFollowsTheTwoVolumes) {
    struct Case {
        float music, sound, listener;
    };
    const Case cases[] = {{0, 0, 0}, {0.5f, 0, 1}, {0, 0.25f, 1}, {0, 0, 0}, {1, 1, 1}, {-3, -1, 0}};
    for (const Case& c : cases) {
        audio->SetMusicVolume(c.music);
        audio->SetSoundVolume(c.sound);
        EXPECT_EQ(AudioListener::volume(), c.listener) << c.music << ", " << c.sound;
    }
    // Clamped before use.
    audio->SetMusicVolume(2.5f);
    audio->SetSoundVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(audio->MusicVolume(), 1.0f);
    EXPECT_EQ(audio->SoundVolume(), 0.0f);
    EXPECT_EQ(audio->musicSource()->volume(), 1.0f);
}

TEST_F(AudioManagerTest, NewSourcesStartAtTheSoundVolumeAndPooledOnesFollowIt) {
    audio->SetSoundVolume(0.3f);
    const int32_t first = audio->PlaySound(kQuarter, false);
    AudioSource* made = audio->SoundSource(first);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->volume(), 0.3f);
    ASSERT_TRUE(StepUntil([&] { return audio->ActiveSoundCount() == 0; }));
    ASSERT_EQ(audio->IdleSourceCount(), 1u);
    audio->SetSoundVolume(0.6f);
    EXPECT_FLOAT_EQ(made->volume(), 0.6f);
    const int32_t second = audio->PlaySound(kQuarter, false);
    EXPECT_EQ(audio->SoundSource(second), made);  // from the pool
    EXPECT_EQ(audio->IdleSourceCount(), 0u);
}

TEST_F(AudioManagerTest, TimelineAudioFollowsTheSoundVolume) {
    auto timeline = engine::TimelineAsset::Create("Cutscene");
    auto* track = timeline->CreateTrack<engine::AudioTrack>("Voice");
    auto clip = engine::AudioClip::Create("line", std::vector<float>(8000, 0.5f), 1, 8000);
    track->CreateClip(clip, 0, 1.0f);
    auto* player = engine::GameObject::Create("Cutscene")->AddComponent<engine::PlayableDirector>();
    player->SetPlayableAsset(timeline);
    player->Play();
    audio->AddTimelineAudioTrack(player);
    auto volume = [&] {
        return dynamic_cast<engine::AudioTrackPlayable*>(player->playable(track))->volumes().at(0);
    };
    EXPECT_FLOAT_EQ(volume(), 1.0f);
    // Twice in a row: half volume, not a quarter.
    audio->SetSoundVolume(0.5f);
    audio->SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(engine::AudioTrack::globalVolume(), 0.5f);
    EXPECT_FLOAT_EQ(volume(), 0.5f);
    // A player that is gone leaves the list on the next update; a removed one is not rebuilt.
    auto* other = engine::GameObject::Create("Other")->AddComponent<engine::PlayableDirector>();
    audio->AddTimelineAudioTrack(other);
    EXPECT_EQ(audio->TimelineCount(), 2u);
    engine::Destroy(other->gameObject());
    Step();
    audio->CheckAudioListenerMute();
    EXPECT_EQ(audio->TimelineCount(), 1u);
    audio->RemoveTimelineAudioTrack(player);
    audio->SetSoundVolume(0.2f);
    EXPECT_FLOAT_EQ(volume(), 0.5f);
    audio->UpdateTimeLineSoundState(player);  // one player: rebuilt when it has a graph
    EXPECT_FLOAT_EQ(volume(), 0.2f);
}

TEST_F(AudioManagerTest, NewMusicReplacesTheOldOnlyWhenItArrivesAndOlderLoadsNeverWin) {
    audio->PlayBGM(kMusic, true);
    ASSERT_TRUE(StepUntil([&] { return audio->musicSource()->isPlaying(); }));
    const auto first = audio->musicSource()->clip();
    EXPECT_TRUE(audio->musicSource()->loop());

    // The old music plays until the new clip is there, then the switch happens at once.
    audio->PlayBGM(kHalf, false);
    EXPECT_EQ(audio->musicSource()->clip(), first);
    EXPECT_TRUE(audio->musicSource()->isPlaying());
    ASSERT_TRUE(StepUntil([&] { return audio->musicSource()->clip() != first; }));
    EXPECT_TRUE(audio->musicSource()->isPlaying());
    EXPECT_EQ(audio->musicSource()->clip()->name(), "Half");

    // A load still queued when newer music arrives at once (its clip is held elsewhere) is dropped.
    res->LuaAPI_ALoadSync(kQuarter, "holder", nullptr);
    ASSERT_TRUE(StepUntil([&] { return res->GetAddressedAssetInfo(kQuarter)->IsDone(); }));
    bool doorLoaded = false;
    audio->PlayBGM(kDoor, true);  // queued
    res->LuaAPI_ALoadSync(kDoor, "probe", [&](const content::AsyncOperationHandle&) { doorLoaded = true; });
    audio->PlayBGM(kQuarter, true);  // served before the call returns
    EXPECT_EQ(audio->musicSource()->clip()->name(), "Quarter");
    ASSERT_TRUE(StepUntil([&] { return doorLoaded; }));
    EXPECT_EQ(audio->musicSource()->clip()->name(), "Quarter");

    // StopBGM stops the music and drops a load on its way.
    bool coinLoaded = false;
    audio->PlayBGM(kCoin, false);
    res->LuaAPI_ALoadSync(kCoin, "probe", [&](const content::AsyncOperationHandle&) { coinLoaded = true; });
    audio->StopBGM();
    ASSERT_TRUE(StepUntil([&] { return coinLoaded; }));
    EXPECT_FALSE(audio->musicSource()->isPlaying());
    EXPECT_EQ(audio->musicSource()->clip()->name(), "Quarter");
}

TEST_F(AudioManagerTest, AnAssetThatIsNoClipIsLoggedAndChangesNothing) {
    audio->PlayBGM(kMusic, true);
    ASSERT_TRUE(StepUntil([&] { return audio->musicSource()->isPlaying(); }));
    audio->PlayBGM(kText, false);
    ASSERT_TRUE(StepUntil([&] { return log.Contains("is not an audio clip"); }));
    EXPECT_TRUE(
        log.Contains("AudioManager.PlayBGM: Assets/Res/Audio/Test/NotAClip.txt is not an audio clip"));
    EXPECT_TRUE(audio->musicSource()->isPlaying());
    EXPECT_EQ(audio->musicSource()->clip()->name(), "music_loop");

    // An effect with no clip (not a clip, or not there): logged, and its source goes back to the pool.
    int ended = 0;
    audio->PlaySound(kText, false, [&] { ++ended; });
    audio->PlaySound(kMissing, false, [&] { ++ended; });
    ASSERT_TRUE(StepUntil([&] { return audio->ActiveSoundCount() == 0; }));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(SourcesOnTheGlobalObject(), 1 + audio->IdleSourceCount());  // none left out of the pool
    EXPECT_TRUE(
        log.Contains("AudioManager.PlaySound: Assets/Res/Audio/Test/Missing.wav is not an audio clip"));
}

TEST_F(AudioManagerTest, A3dSoundPlaysOnceAtItsPlaceAndHoldsNothingAfterwards) {
    audio->SetSoundVolume(0.1f);  // the manager's volumes do not apply to it
    audio->Play3dSound(kQuarter, {4, 0, 2});
    ASSERT_TRUE(StepUntil([&] { return engine::GameObject::Find("One shot audio") != nullptr; }));
    engine::GameObject* shot = engine::GameObject::Find("One shot audio");
    EXPECT_FLOAT_EQ(shot->transform()->position().x, 4);
    auto* source = shot->GetComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_EQ(Holders(kQuarter), 0);
    Step(16);
    EXPECT_EQ(engine::GameObject::Find("One shot audio"), nullptr);
}

// What a run sounds like: the music at its volume and the effects at theirs.
TEST_F(AudioManagerTest, TheMixHearsTheManagersVolumes) {
    audio->SetMusicVolume(0.5f);
    audio->SetSoundVolume(0.2f);
    engine::AudioMixer mixer;
    const int32_t id = audio->PlaySound(kHalf, false);
    ASSERT_TRUE(StepUntil([&] { return Playing(id); }));
    const double started = mixer.duration();
    Step(40);
    ASSERT_EQ(mixer.records().size(), 1u);
    const auto& r = mixer.records()[0];
    EXPECT_FLOAT_EQ(r.volume, 0.2f);
    EXPECT_NEAR(r.startTime, started, 1e-9);
    EXPECT_NEAR(r.stopTime - r.startTime, 0.5, 1e-9);
    auto mix = mixer.Render(8000, 1);
    ASSERT_TRUE(mix);
    const auto at = static_cast<size_t>((started + 0.25) * 8000);
    EXPECT_NEAR((*mix)[at], 0.2f * 0.5f, 1e-4);
    EXPECT_EQ(mix->back(), 0.0f);
}

}  // namespace
