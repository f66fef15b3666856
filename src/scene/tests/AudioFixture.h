#pragma once
// A fresh engine per test with a small content package of sound: the sample's
// clips, two clips of known length made here, and a text that is not a clip,
// all in one built-in bundle; ResManager's pump runs every frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "content/Package.h"
#include "content/testing/EngineWithContent.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/StepUntil.h"
#include "resources/ResManager.h"
#include "scene/audio/AudioManager.h"

namespace audiotest {

namespace fs = std::filesystem;

// Frames of 1/64 s: exact in binary, so "ends after 16 frames" holds exactly.
inline constexpr float kFrame = 1.0f / 64.0f;
inline constexpr const char* kQuarter = "Assets/Res/Audio/Test/Quarter.wav";  // 0.25 s: 16 frames
inline constexpr const char* kHalf = "Assets/Res/Audio/Test/Half.wav";        // 0.5 s: 32 frames
inline constexpr const char* kMusic = "Assets/Res/Audio/BGM/music_loop.wav";
inline constexpr const char* kCoin = "Assets/Res/Audio/Sfx/Coin.wav";
inline constexpr const char* kDoor = "Assets/Res/Audio/Sfx/Door.wav";
inline constexpr const char* kText = "Assets/Res/Audio/Test/NotAClip.txt";
inline constexpr const char* kMissing = "Assets/Res/Audio/Test/Missing.wav";

// A 16-bit mono PCM WAV file of `seconds` at one level.
inline std::string LevelWav(double seconds, float level, int rate = 8000) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    const auto sample = static_cast<int16_t>(level * 32767);
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(sample));
    return out;
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ResManager::DestroyInstance();
        const fs::path src = dir.path() / "src";
        const fs::path sampleAudio = fs::path(STOREY_SOURCE_DIR) / "sample/Assets/Res/Audio";
        fs::create_directories(src / "Assets/Res/Audio/Test");
        fs::copy(sampleAudio, src / "Assets/Res/Audio", fs::copy_options::recursive);
        ASSERT_TRUE(base::WriteFileAtomic(src / kQuarter, LevelWav(0.25, 0.5f)));
        ASSERT_TRUE(base::WriteFileAtomic(src / kHalf, LevelWav(0.5, 0.5f)));
        ASSERT_TRUE(base::WriteFileAtomic(src / kText, "not a sound"));
        ASSERT_TRUE(base::WriteFileAtomic(
            src / "layout.json",
            R"({"bundles": [{"name": "audio", "folders": ["Assets/Res/Audio"], "builtin": true}]})"));
        auto world = content::testing::StartEngineWithContent(src, dir.path(), kFrame);
        ASSERT_TRUE(world) << world.error();
        engineInstance = std::move(world->engine);
        package = std::move(world->package);
        res = ResManager::Instance();
        pump = engineInstance->AddFrameHook(engine::FramePhase::Update,
                                            [] { ResManager::Instance()->OnUpdate(); });
        audio = Common::Utils::AudioManager::Instance();
        ASSERT_NE(audio, nullptr);
    }
    void TearDown() override {
        pump.Reset();
        ResManager::DestroyInstance();
        package.reset();
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    // Frames until `done` (bundle reads run on worker threads: give them a moment).
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        return engine::testing::StepUntil(*engineInstance, done, frames, kFrame);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engineInstance->Step(kFrame);
    }
    // The sound `id` is playing (its clip arrived).
    bool Playing(int32_t id) const {
        engine::AudioSource* s = audio->SoundSource(id);
        return s && s->isPlaying();
    }
    // Owners holding the shared load record of `path` (none once it is released).
    int32_t Holders(const std::string& path) const {
        auto record = res->GetAddressedAssetInfo(path);
        return record ? record->refCount : 0;
    }
    size_t SourcesOnTheGlobalObject() const {
        return audio->gameObject()->GetComponents<engine::AudioSource>().size();
    }

    base::testing::TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<content::Package> package;
    ResManager* res = nullptr;
    engine::FrameHook pump;
    Common::Utils::AudioManager* audio = nullptr;
    engine::LogCapture log;
};

}  // namespace audiotest
