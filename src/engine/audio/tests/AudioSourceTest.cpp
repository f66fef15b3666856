/*
 * Checks clip decoding through a real WAV file, and source playback on a headless engine that is
 * stepped by hand. Time moves only through Step, in frames of 1/64 s, so the tests can name the
 * exact frame on which a sound ends. Most playback tests use a 0.25 s clip, which lasts 16 frames,
 * and look at the state one frame before and right at the boundary.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioTestClips.h"
#include "engine/core/GameObject.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::GameObject;
using engine::audiotest::kFrame;

class AudioSourceTest : public engine::testing::HeadlessEngineTest {
  protected:
    // Makes a source on its own game object without starting it; `clip` may be null, as in the
    // volume test.
    AudioSource* MakeSource(const std::shared_ptr<AudioClip>& clip, bool loop = false) {
        auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->SetClip(clip);
        source->SetLoop(loop);
        return source;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }
};

TEST(AudioClipData, SamplesComeBackFromTheFileBytes) {
    base::testing::TempDir dir;
    const auto file = dir.path() / "stereo.wav";
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr);
    // Three stereo frames, interleaved left and right. The values are multiples of 1/8, which
    // 16-bit PCM can hold closely.
    const std::vector<float> written = {0.5f, -0.25f, 0.0f, 1.0f / 8, -0.75f, 0.125f};
    ASSERT_EQ(sf_writef_float(out, written.data(), 3), 3);
    // Closing finishes the file, so it has to come before the bytes are read back.
    sf_close(out);

    auto bytes = base::ReadFile(file);
    ASSERT_TRUE(bytes);
    auto clip = AudioClip::Decode("stereo", bytes.value());
    ASSERT_TRUE(clip) << clip.error();
    // samples() counts frames per channel, hence 3, while ReadSamples returns all 6 interleaved
    // values.
    EXPECT_EQ(clip.value()->samples(), 3);
    EXPECT_EQ(clip.value()->channels(), 2);
    EXPECT_EQ(clip.value()->frequency(), 11025);
    // A copy shares the samples and reads them the same.
    auto copy = clip.value()->Copy();
    EXPECT_NE(copy.get(), clip.value().get());
    auto samples = copy->ReadSamples();
    ASSERT_TRUE(samples) << samples.error();
    ASSERT_EQ((*samples)->size(), written.size());
    // Allows an error of one 16-bit step.
    for (size_t i = 0; i < written.size(); ++i) EXPECT_NEAR((**samples)[i], written[i], 1.0 / 32768) << i;

    // The text begins like a WAV file but has no valid content, so a matching prefix alone must
    // not be enough to decode.
    EXPECT_FALSE(AudioClip::Decode("junk", "RIFF not really"));
}

TEST_F(AudioSourceTest, AClipPlaysForItsLengthOnTheFrameClock) {
    auto* source = MakeSource(engine::audiotest::Level("quarter", 0.25, 0.5f));  // 16 frames of 1/64 s
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());  // at once, before any frame
    // 15 frames are 0.234 s, just short of the clip's 0.25 s; the next step reaches the end, where
    // the time goes back to 0.
    Step(15);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 15 * kFrame);
    Step();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);

    // Playing again starts over.
    source->Play();
    Step(8);
    EXPECT_FLOAT_EQ(source->time(), 8 * kFrame);
    // Play on a source that is already playing restarts it, so the time drops from 8 frames to 0
    // without a step.
    source->Play();
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, ALoopPlaysUntilStoppedAndWrapsAround) {
    auto* source = MakeSource(engine::audiotest::Level("quarter", 0.25, 0.5f), true);
    source->Play();
    // 164 frames are ten full passes of 16 and 4 frames more, which is the time expected below.
    Step(16 * 10 + 4);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 4 * kFrame);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // Turning the loop off lets it end at the end of the current pass.
    source->Play();
    // 20 frames end 4 frames into the second pass. With the loop off, 11 more reach frame 15 of
    // that pass, still playing, and the one after ends it.
    Step(20);
    source->SetLoop(false);
    Step(11);
    EXPECT_TRUE(source->isPlaying());
    Step();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PausesHoldThePlaceAndDisablingStops) {
    auto* source = MakeSource(engine::audiotest::Level("quarter", 0.25, 0.5f));
    source->Play();
    Step(4);
    AudioListener::SetPause(true);
    // Far more than the clip's 16 frames, so the sound would be over if the pause did not hold it.
    Step(100);
    EXPECT_TRUE(source->isPlaying());  // held by the listener, still playing
    EXPECT_FLOAT_EQ(source->time(), 4 * kFrame);
    AudioListener::SetPause(false);
    source->Pause();
    Step(100);
    // A source's own pause reads as not playing, unlike the listener's pause above, which leaves
    // isPlaying true.
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    // The 4 frames played before the pauses and these 11 make 15; the next step completes the
    // clip's 16.
    Step(11);
    EXPECT_TRUE(source->isPlaying());
    Step();
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    // Disabling stops the sound at once, without a step in between.
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->Play();  // a disabled source does not play
    EXPECT_FALSE(source->isPlaying());
}

// Source and listener must follow the same rule, so each value goes through both setters. NaN is
// expected to give 0 and infinity 1, and the comparison is exact because the results are stored
// limits or the value itself.
TEST_F(AudioSourceTest, VolumesAreClampedToZeroToOne) {
    struct Case {
        float set;
        float expected;
    };
    const Case cases[] = {{0.25f, 0.25f},
                          {1.5f, 1.0f},
                          {-1.0f, 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    // Volume needs no clip, so the source is made without one.
    auto* source = MakeSource(nullptr);
    for (const Case& c : cases) {
        source->SetVolume(c.set);
        AudioListener::SetVolume(c.set);
        EXPECT_EQ(source->volume(), c.expected) << c.set;
        EXPECT_EQ(AudioListener::volume(), c.expected) << c.set;
    }
}

TEST_F(AudioSourceTest, AOneShotAtAPointGoesWithItsClip) {
    AudioSource::PlayClipAtPoint(engine::audiotest::Level("hit", 0.25, 0.5f), {3, 0, 0});
    GameObject* shot = GameObject::Find("One shot audio");
    ASSERT_NE(shot, nullptr);
    EXPECT_FLOAT_EQ(shot->transform()->position().x, 3);
    EXPECT_TRUE(shot->GetComponent<AudioSource>()->isPlaying());
    // 16 frames are the clip's whole length, after which the object itself must be gone, not just
    // silent.
    Step(16);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
    // Without a clip nothing is made.
    AudioSource::PlayClipAtPoint(nullptr, {});
    // This proves something only because the first shot was already seen to be gone.
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr);
}

TEST_F(AudioSourceTest, ADestroyedSourceStopsAndFreesItsVoice) {
    // The clip loops, so its voice would not end by itself within the test; the count can drop to
    // 0 only because the source is destroyed.
    auto* source = MakeSource(engine::audiotest::Level("quarter", 0.25, 0.5f), true);
    source->Play();
    auto system = engine::AudioSystem::Current();
    EXPECT_EQ(system->VoiceCount(), 1u);
    engine::Destroy(source->gameObject());
    // The voice count is checked after a full frame has followed Destroy, and `source` is not used
    // again from here on.
    Step();
    EXPECT_EQ(system->VoiceCount(), 0u);
}

}  // namespace
