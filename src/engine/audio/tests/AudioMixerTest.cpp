#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "base/testing/TempDir.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/tests/AudioTestClips.h"
#include "engine/core/GameObject.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using engine::AudioListener;
using engine::AudioMixer;
using engine::AudioSource;
using engine::GameObject;
using engine::audiotest::kFrame;

constexpr int kRate = 8000;  // 125 output frames per engine frame of 1/64 s

class AudioMixerTest : public engine::testing::HeadlessEngineTest {
  protected:
    AudioSource* Source(const char* name, std::shared_ptr<engine::AudioClip> clip, bool loop, float volume) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        s->SetLoop(loop);
        s->SetVolume(volume);
        return s;
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }
    // The mix's value at engine frame `frame` (its first output sample, mono).
    static float At(const std::vector<float>& mix, int frame, int offset = 0) {
        return mix.at(static_cast<size_t>(frame * (kRate / 64) + offset));
    }
};

TEST_F(AudioMixerTest, TheMixHasTheRunsLengthAndTheLevelsOfWhatPlayed) {
    AudioMixer mixer;
    // A music loop at 0.2 for the whole run, an effect at 0.5 from frame 16 to its end
    // 16 frames later, and the listener at half volume from frame 48.
    auto* music = Source("Music", engine::audiotest::Level("loop", 0.125, 0.5f), true, 0.2f);
    auto* effect = Source("Effect", engine::audiotest::Level("hit", 0.25, 0.8f), false, 0.5f);
    music->Play();
    Step(16);
    effect->Play();
    Step(32);
    AudioListener::SetVolume(0.5f);
    Step(16);

    ASSERT_NEAR(mixer.duration(), 64 * kFrame, 1e-9);
    auto mix = mixer.Render(kRate, 1);
    ASSERT_TRUE(mix) << mix.error();
    ASSERT_EQ(mix->size(), static_cast<size_t>(kRate));  // one second
    EXPECT_NEAR(At(*mix, 0), 0.1f, 1e-6);                // music alone
    EXPECT_NEAR(At(*mix, 8), 0.1f, 1e-6);                // the 1/8 s loop goes on
    EXPECT_NEAR(At(*mix, 16), 0.1f + 0.4f, 1e-6);        // with the effect
    EXPECT_NEAR(At(*mix, 31, 124), 0.5f, 1e-6);          // the effect's last sample
    EXPECT_NEAR(At(*mix, 32), 0.1f, 1e-6);               // the effect is over
    EXPECT_NEAR(At(*mix, 50), 0.05f, 1e-6);              // the listener at half volume
    EXPECT_NEAR(mix->back(), 0.05f, 1e-6);

    // What was recorded: the music split where the listener changed, the effect whole.
    const auto& records = mixer.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].source, "Music");
    EXPECT_TRUE(records[0].loop);
    EXPECT_FLOAT_EQ(records[0].listenerVolume, 1);
    EXPECT_NEAR(records[0].stopTime, 48 * kFrame, 1e-9);
    EXPECT_EQ(records[1].source, "Effect");
    EXPECT_EQ(records[1].stopFrame - records[1].startFrame, 16u);
    EXPECT_NEAR(records[1].stopTime - records[1].startTime, 0.25, 1e-9);
    EXPECT_FLOAT_EQ(records[1].volume, 0.5f);
    EXPECT_FALSE(records[1].open);
    EXPECT_FLOAT_EQ(records[2].listenerVolume, 0.5f);
    EXPECT_TRUE(records[2].open);
    EXPECT_NEAR(records[2].clipOffset, std::fmod(48 * kFrame, 0.125), 1e-9);
}

TEST_F(AudioMixerTest, APauseIsSilenceAndPlayGoesOnWhereItWas) {
    AudioMixer mixer;
    auto* voice = Source("Voice", engine::audiotest::Ramp("ramp", 0.5), false, 1.0f);
    voice->Play();
    Step(8);
    AudioListener::SetPause(true);
    Step(8);
    AudioListener::SetPause(false);
    Step(8);
    auto mix = mixer.Render(kRate, 1);
    ASSERT_TRUE(mix);
    ASSERT_EQ(mix->size(), static_cast<size_t>(24 * 125));
    EXPECT_NEAR(At(*mix, 7, 124), 999.0f / 4000, 1e-6);  // clip frame 999 of 4000
    EXPECT_EQ(At(*mix, 8), 0.0f);                        // paused
    EXPECT_EQ(At(*mix, 15, 124), 0.0f);
    EXPECT_NEAR(At(*mix, 16), 1000.0f / 4000, 1e-6);  // on from clip frame 1000
}

TEST_F(AudioMixerTest, ClipsAreResampledAndStereoKeepsItsSides) {
    AudioMixer mixer;
    // 4 kHz stereo, left 0.5, right -0.25: mixed at 8 kHz, each side keeps its level.
    std::vector<float> samples;
    for (int i = 0; i < 1000; ++i) samples.insert(samples.end(), {0.5f, -0.25f});
    Source("Wide", engine::AudioClip::Create("wide", samples, 2, 4000), false, 1.0f)->Play();
    Step(32);
    auto stereo = mixer.Render(kRate, 2);
    ASSERT_TRUE(stereo);
    ASSERT_EQ(stereo->size(), static_cast<size_t>(2 * 32 * 125));
    EXPECT_NEAR((*stereo)[2 * 1000], 0.5f, 1e-6);
    EXPECT_NEAR((*stereo)[2 * 1000 + 1], -0.25f, 1e-6);
    EXPECT_EQ((*stereo)[2 * (16 * 125 + 10)], 0.0f);  // 0.25 s long: over by frame 16
    auto mono = mixer.Render(kRate, 1);
    ASSERT_TRUE(mono);
    EXPECT_NEAR((*mono)[1000], 0.125f, 1e-6);
}

TEST_F(AudioMixerTest, TheWavFileHoldsTheMix) {
    base::testing::TempDir dir;
    AudioMixer mixer;
    Source("Hit", engine::audiotest::Level("hit", 0.25, 0.5f), false, 0.5f)->Play();
    Step(32);
    const auto file = dir.path() / "run.wav";
    ASSERT_TRUE(mixer.WriteWav(file, kRate, 2));
    EXPECT_FALSE(mixer.recording());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.wav.part"));

    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 32 * 125);
    std::vector<float> read(static_cast<size_t>(info.frames * 2));
    EXPECT_EQ(sf_readf_float(in, read.data(), info.frames), info.frames);
    sf_close(in);
    EXPECT_NEAR(read[2 * 100], 0.25f, 1.0 / 16384);
    EXPECT_NEAR(read[2 * 100 + 1], 0.25f, 1.0 / 16384);
    EXPECT_EQ(read[2 * (16 * 125)], 0.0f);

    // A folder that does not exist: an error, and nothing left behind.
    EXPECT_FALSE(mixer.WriteWav(dir.path() / "missing" / "run.wav", kRate, 2));
}

TEST_F(AudioMixerTest, LoudMixesClipWhenWritten) {
    base::testing::TempDir dir;
    AudioMixer mixer;
    for (const char* name : {"A", "B", "C"})
        Source(name, engine::audiotest::Level("full", 0.25, 0.9f), false, 1)->Play();
    Step(4);
    auto mix = mixer.Render(kRate, 1);
    ASSERT_TRUE(mix);
    EXPECT_NEAR((*mix)[10], 2.7f, 1e-5);  // the sum, before writing
    const auto file = dir.path() / "loud.wav";
    ASSERT_TRUE(mixer.WriteWav(file, kRate, 1));
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(in, nullptr);
    short first[16];
    sf_read_short(in, first, 16);
    sf_close(in);
    EXPECT_EQ(first[10], 32767);  // clipped, not wrapped around
}

}  // namespace
