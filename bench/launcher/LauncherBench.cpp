// The hot update of 500 changed bundles (100 MB) from a content server on loopback
// (the server `storey serve` runs, lookup included): wall time from CheckUpdate to the
// scripts' restart, against the curl command line fetching the same 500 files with 8
// transfers in parallel, in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "bench/common/CurlBaseline.h"
#include "bench/common/FreshDevice.h"
#include "boot/BuiltinTemplates.h"
#include "boot/HintView.h"
#include "boot/LauncherHook.h"
#include "define/GameDefine.h"
#include "boot/launcher/GameLauncher.h"
#include "content/build/ContentBuilder.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "engine/web/WebClient.h"
#include "localisation/LocalizationManager.h"
#include "lua/LuaManager.h"
#include "net/HTTPManager.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneHelper.h"
#include "platform/SDKManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBundles = 500;
// Integer division rounds 209,715.2 down to 209,715 bytes a bundle, so the 500 together come to
// 104,857,500 bytes, 100 short of a full 100 MiB.
constexpr size_t kSize = 100 * 1024 * 1024 / kBundles;  // 100 MiB in all

void WriteRandom(const fs::path& path, std::mt19937_64& rng) {
    std::string bytes(kSize, '\0');
    // Fills eight bytes per draw and stops before a partial word: with 209,715 bytes the loop
    // writes 209,712, and the last three stay zero.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t v = rng();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    fs::create_directories(path.parent_path());
    (void)base::WriteFileAtomic(path, bytes);
}

// Version 1 (built in) and version 2 (served) of 500 bundles of random bytes.
struct Fixture {
    // Declared first so that it is destroyed last: `root` is read from it, and the server's files
    // live below it.
    base::testing::TempDir dir;
    fs::path root = dir.path();
    std::unique_ptr<content::server::ContentServer> server;

    Fixture() {
        engine::Log::SetConsoleEnabled(false);
        const fs::path src = root / "src";
        // The bundle array is left open here; the loop appends one entry per bundle, each starting
        // with a comma, and the closing brackets follow after it.
        std::string layout = R"({"contentVersion": "1.0.0", "buildTarget": "Linux",
            "remoteLoadPath": "{Game.GameDefine.ASSETS_CDN_URL}", "bundles": [
            {"name": "configs", "folders": ["Assets/Configs"], "builtin": true})";
        // Fixed seeds give the same bytes in every process. The overlay below uses another seed,
        // so each of the 500 blobs differs between the two versions and has to be downloaded.
        std::mt19937_64 rng(1);
        for (int i = 0; i < kBundles; ++i) {
            const std::string name = "b" + std::to_string(i);
            WriteRandom(src / "Assets" / "Data" / name / "blob.bytes", rng);
            layout += ",\n{\"name\": \"" + name + "\", \"folders\": [\"Assets/Data/" + name +
                      "\"], \"builtin\": true}";
        }
        layout += "]}";
        fs::create_directories(src / "Assets" / "Configs");
        (void)base::WriteFileAtomic(src / "layout.json", layout);
        (void)base::WriteFileAtomic(src / "Assets" / "Configs" / "LuaMapFile.txt", R"({"target": []})");
        const std::string version = R"(Version = { app_ver = "1.0.0", res_ver = "1", force_update = "0",
            del_cache = "false", custom_downloader = "false", enable_update = "true", platform = "Linux" })";
        (void)base::WriteFileAtomic(src / "version.txt", version);
        // Holds only the replacement blobs, under the same relative paths as in `src`; the
        // configs, layout and version text come from `src` for both builds.
        const fs::path overlay = root / "v2src";
        std::mt19937_64 rng2(2);
        for (int i = 0; i < kBundles; ++i)
            WriteRandom(overlay / "Assets" / "Data" / ("b" + std::to_string(i)) / "blob.bytes", rng2);
        auto v1 = content::build::BuildContent(src, root / "v1");
        auto v2 = content::build::BuildContent(src, root / "v2", {overlay});
        if (!v1 || !v2) {
            std::fprintf(stderr, "bench_launcher: cannot pack the content: %s\n",
                         (!v1 ? v1.error() : v2.error()).c_str());
            std::abort();
        }
        // The device side gets version 1 only, while the server below reads from the version 2
        // build. That difference is what the update has to fetch.
        fs::create_directories(root / "streaming");
        fs::copy(root / "v1" / "aa", root / "streaming" / "aa", fs::copy_options::recursive);

        server = std::make_unique<content::server::ContentServer>(root / "v2" / "server");
        // Request logging is off so that its cost does not enter either benchmark's time.
        server->SetRequestLogging(false);
        content::server::AddLookupRoute(*server, {});
        (void)server->Bind();
        server->Start();
    }
    ~Fixture() {
        server->Stop();
    }
    std::string Url(int i) const { return server->BaseUrl() + "/dev/b" + std::to_string(i) + ".bundle"; }
    std::string LookupUrl() const {
        return server->BaseUrl() + "/sunkettle/ServerLink/server/getUrl4codeAndType?code=x&type=all";
    }
};

// Built on the first call and kept until the process exits, so both benchmarks fetch the same
// files from the same server. Both call it ahead of their timing loop, which keeps the packing out
// of the figures.
Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_CurlParallel8(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<storeybench::CurlFile> files;
    for (int i = 0; i < kBundles; ++i) files.push_back({std::to_string(i), f.Url(i)});
    storeybench::RunCurlParallel(state, 8, f.root / "curl", files, kBundles * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_CurlParallel8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Returns null while no hint is open or its confirm child cannot be found. The frame loop calls it
// after every step and takes null as nothing to press yet.
engine::Button* PromptConfirm() {
    engine::GameObject* hint = Game::HintView::OpenObject();
    if (!hint) return nullptr;
    engine::GameObject* yes =
        Common::Utils::SceneHelper::FindTheChildByGo(hint, Game::HintView::kConfirmPath, true);
    return yes ? yes->GetComponent<engine::Button>() : nullptr;
}

// Where the time of one hot update goes, from the launcher's own log lines: the steps
// before the download (lookup, version record, hash, catalog, download list, size),
// the download itself (from the prompt's confirm to the download's end), and the
// steps after it (the re-check and EnterGame). Only with STOREY_BENCH_PHASES=1 in the
// environment: a log listener makes every log line of the run cost more.
struct Phases {
    using Clock = std::chrono::steady_clock;
    // A default value means the moment has not been reached. The benchmark sets `start`, `pressed`
    // and `entered`; the log listener sets `confirmed` and `downloaded`.
    Clock::time_point start, pressed, confirmed, downloaded, entered;
    engine::Log::ListenerId listener = 0;

    // Without the variable `listener` stays 0 and the destructor has nothing to remove. With it,
    // the lambda holds `this`, so the object must stay where it is until the destructor
    // unregisters it.
    Phases() {
        if (!std::getenv("STOREY_BENCH_PHASES")) return;
        listener = engine::Log::AddListener([this](const engine::LogEntry& e) {
            // The prefixes must match the launcher's log text letter for letter, spelling
            // included, or the time is never set. Only the first matching line counts; later ones
            // leave the time alone.
            if (confirmed == Clock::time_point{} && e.text.starts_with("file download total size->")) confirmed = Clock::now();
            if (downloaded == Clock::time_point{} && e.text.starts_with("downloadHadler Status->")) downloaded = Clock::now();
        });
    }
    ~Phases() {
        if (listener) engine::Log::RemoveListener(listener);
    }
    static double Ms(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};

// Each iteration sets up a new engine and device with the clock paused, then times only the
// stretch from CheckUpdate until the launcher has entered the game. Checks and teardown run with
// the clock paused again.
void BM_LauncherHotUpdate(benchmark::State& state) {
    Fixture& f = Shared();
    double before = 0, during = 0, after = 0, prompt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const engine::EngineOptions eo = storeybench::FreshDeviceOptions(f.root);
            engine::Engine engine(eo);
            engine.settings().Set("launcher.lookup_urls", f.LookupUrl());
            engine::WebClient::Default().SetOptions(
                engine::WebClientOptions::FromSettings(engine.settings()));
            // Drives the web client from the frame loop, once per engine step. The handle is reset
            // at the end of the block, while the engine still exists.
            engine::FrameHook poll = engine.AddFrameHook(engine::FramePhase::EarlyUpdate,
                                                         [] { engine::WebClient::PollDefault(); });
            Game::RegisterBootTypes();
            Game::GameLauncher::InstallHook();
            Framework::Lua::InstallResourceServicesForLuaHost(LuaManager::Services());
            // One frame runs before the clock starts, so first-frame work is not counted as part
            // of the update.
            engine.Step(1.0f / 60.0f);
            Game::GameLauncher* launcher = Game::GameLauncher::Instance();
            // Declared after the engine, so its listener is removed before the engine is
            // destroyed.
            Phases phases;
            state.ResumeTiming();

            phases.start = Phases::Clock::now();
            Game::LauncherHook::Current().CheckUpdate();
            // Bounds a stuck update: after five minutes the loop ends, EnterGameCount is still 0,
            // and the run is reported as an error instead of hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (launcher->EnterGameCount() == 0 && std::chrono::steady_clock::now() < deadline) {
                engine.Step(1.0f / 60.0f);
                if (engine::Button* yes = PromptConfirm()) {
                    // The prompt can still be there on later frames and is then pressed again;
                    // only the first press is recorded.
                    if (phases.pressed == Phases::Clock::time_point{}) phases.pressed = Phases::Clock::now();
                    yes->Press();
                }
                // Gives the processor to the server's threads between frames. Each frame therefore
                // adds at least 100 microseconds to the measured wall time.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }

            phases.entered = Phases::Clock::now();
            state.PauseTiming();
            // Hands over log lines still waiting in the queue before the phase times are read,
            // since the listener sets two of them.
            engine::Log::DeliverQueued();
            prompt += Phases::Ms(phases.start, phases.pressed);
            before += Phases::Ms(phases.start, phases.confirmed);
            during += Phases::Ms(phases.confirmed, phases.downloaded);
            after += Phases::Ms(phases.downloaded, phases.entered);
            if (launcher->EnterGameCount() == 0) state.SkipWithError("the hot update did not finish");
            // Spot check on the last bundle, index kBundles - 1; the name has to change along with
            // kBundles.
            if (!fs::exists(eo.persistentDataPath / "ContentCache" / "b499"))
                state.SkipWithError("the bundles did not arrive");
            // The singletons outlive an iteration unless destroyed, and the next one needs them
            // without state from this engine.
            ResManager::DestroyInstance();
            HTTPManager::DestroyInstance();
            SDKManager::DestroyInstance();
            LocalizationManager::DestroyInstance();
            poll.Reset();
        }
        ResManager::DestroyInstance();
        LocalizationManager::DestroyInstance();
        // Resumed only after the block has closed, so destroying the engine is not timed.
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles *
                            static_cast<int64_t>(kSize));
    // The sums above run over all iterations; dividing by their number, 5 here, gives the mean for
    // one update.
    const double n = static_cast<double>(state.iterations());
    // Without a log listener: CheckUpdate to the prompt's confirm.
    state.counters["until_prompt_ms"] = prompt / n;
    // Without the listener `confirmed` and `downloaded` were never set, so the three sums below
    // mean nothing and are not reported.
    if (!std::getenv("STOREY_BENCH_PHASES")) return;
    state.counters["before_download_ms"] = before / n;
    state.counters["download_ms"] = during / n;
    state.counters["after_download_ms"] = after / n;
}
// Real time is used because the work includes sleeping and waiting for transfers, which the
// thread's CPU time would leave out. The curl baseline is registered with the same unit, clock and
// iteration count, so the two compare directly.
BENCHMARK(BM_LauncherHotUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
