// 50 live effects with end watchers, stepped per frame, against the same number of
// plain time comparisons (what a hand-written loop over 50 end times costs).
//
// The effects are real: played through AudioManager::PlaySound from a packed
// content bundle, looping so they stay live. One frame's audio work for them is
// the audio system's step (each voice moves on and is checked against its clip's
// end) and the manager's end-watcher check; both are measured as the frame runs
// them. BM_EngineFrame_* show a whole engine frame with and without the effects.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "resources/ResManager.h"
#include "scene/audio/AudioManager.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEffects = 50;
constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kClip = "Assets/Res/Audio/Bench/Tone.wav";

std::string ToneWav() {
    const uint32_t frames = 22050;  // one second at 22.05 kHz, mono, 16-bit
    std::string out = "RIFF";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(i % 200 < 100 ? 8000 : -8000));
    return out;
}

// An engine with a content package holding one clip, and `effects` looping effects playing.
class Scene {
  public:
    explicit Scene(int effects) {
        engine::Log::SetConsoleEnabled(false);
        fs::create_directories(root_ / "src/Assets/Res/Audio/Bench");
        (void)base::WriteFileAtomic(root_ / "src" / kClip, ToneWav());
        (void)base::WriteFileAtomic(
            root_ / "src/layout.json",
            R"({"bundles": [{"name": "audio", "folders": ["Assets/Res/Audio"], "builtin": true}]})");
        (void)content::build::BuildContent(root_ / "src", root_ / "out");
        fs::create_directories(root_ / "streaming");
        fs::rename(root_ / "out/aa", root_ / "streaming/aa");
        engine::EngineOptions options;
        options.persistentDataPath = root_ / "persistent";
        options.streamingAssetsPath = root_ / "streaming";
        options.loadSettingsFiles = false;
        engine_ = std::make_unique<engine::Engine>(options);
        package_ = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
        auto init = package_->InitializeAsync();
        StepUntil([&] { return init.IsDone(); });
        init.Release();
        pump_ = engine_->AddFrameHook(engine::FramePhase::Update, [] { ResManager::Instance()->OnUpdate(); });
        audio_ = Common::Utils::AudioManager::Instance();
        for (int i = 0; i < effects; ++i) audio_->PlaySound(kClip, true, [] {});
        StepUntil([&] {
            for (int i = 0; i < effects; ++i)
                if (!audio_->SoundSource(i) || !audio_->SoundSource(i)->isPlaying()) return false;
            return true;
        });
        system_ = engine::AudioSystem::Current();
    }
    ~Scene() {
        pump_.Reset();
        ResManager::DestroyInstance();
        system_.reset();
        package_.reset();
        engine_.reset();
    }
    void StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            engine_->Step(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    base::testing::TempDir dir_;
    fs::path root_ = dir_.path();
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<content::Package> package_;
    engine::FrameHook pump_;
    Common::Utils::AudioManager* audio_ = nullptr;
    std::shared_ptr<engine::AudioSystem> system_;
};

// The frame's audio work for the 50 effects: every voice moved on and checked, then the watchers.
void BM_50EffectsWithEndWatchers(benchmark::State& state) {
    Scene scene(kEffects);
    if (scene.audio_->ActiveSoundCount() != kEffects || scene.system_->VoiceCount() != kEffects) {
        state.SkipWithError("the effects did not start");
        return;
    }
    for (auto _ : state) {
        scene.system_->Step(kFrame);
        scene.audio_->PollEndWatchers();
    }
    if (scene.audio_->ActiveSoundCount() != kEffects) state.SkipWithError("an effect ended");
}
BENCHMARK(BM_50EffectsWithEndWatchers);

// The baseline: 50 effects as end times, advanced and compared with the clock once a frame.
void BM_50PlainTimeComparisons(benchmark::State& state) {
    struct Effect {
        double end;
        bool ended;
    };
    std::vector<Effect> effects(kEffects);
    for (int i = 0; i < kEffects; ++i) effects[static_cast<size_t>(i)] = {1e12 + i, false};
    double now = 0;
    int ended = 0;
    for (auto _ : state) {
        now += kFrame;
        benchmark::DoNotOptimize(now);
        for (Effect& e : effects) {
            if (now >= e.end && !e.ended) {
                e.ended = true;
                ++ended;
            }
        }
        benchmark::DoNotOptimize(effects.data());
    }
    benchmark::DoNotOptimize(ended);
}
BENCHMARK(BM_50PlainTimeComparisons);

// For reference: a whole engine frame with the 50 effects, and with none.
void BM_EngineFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.engine_->Step(kFrame);
}
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(kEffects);

}  // namespace

BENCHMARK_MAIN();
