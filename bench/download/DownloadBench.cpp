// The custom bundle downloader (Common::Utils::Downloader) on loopback, from the
// content server that `storey serve` runs:
//   - 500 bundles of 200 KiB (100 MiB) from CreateDownload until the run is done,
//     against the curl command line fetching the same files five at a time (the
//     downloader's own limit), in the same run;
//   - 500 and 5,000 files of 1 KiB, for the cost per file as the list grows (the cache
//     list is rewritten while files finish; that must not make a run quadratic).
// Frames run back to back (engine.Step, then a yield), as `storey run --fast` does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "bench/common/CurlBaseline.h"
#include "bench/common/FreshDevice.h"
#include "base/Hash.h"
#include "boot/download/Downloader.h"
#include "content/server/ContentServer.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/web/WebClient.h"
#include "net/HTTPManager.h"

namespace fs = std::filesystem;
using Common::Utils::DownloadItem;
using Common::Utils::Downloader;

namespace {

constexpr int kBundles = 500;
constexpr size_t kBundleSize = 200 * 1024;
constexpr size_t kSmallSize = 1024;
constexpr int kMostSmall = 5000;

struct File {
    std::string name;
    std::string hash;
    uint32_t crc = 0;
    uint64_t size = 0;
};

std::string RandomBytes(size_t size, std::mt19937_64& rng) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t v = rng();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    return bytes;
}

struct Fixture {
    base::testing::TempDir dir;
    fs::path root = dir.path();
    std::unique_ptr<content::server::ContentServer> server;
    std::vector<File> bundles;
    std::vector<File> small;

    Fixture() {
        engine::Log::SetConsoleEnabled(false);
        const fs::path served = root / "server" / "dev";
        fs::create_directories(served);
        std::mt19937_64 rng(7);
        auto add = [&](std::vector<File>& into, const std::string& name, size_t size) {
            const std::string bytes = RandomBytes(size, rng);
            if (!base::WriteFileAtomic(served / name, bytes)) std::abort();
            into.push_back({name, base::Md5Hex(bytes), base::Crc32(bytes), bytes.size()});
        };
        auto name = [](char letter, int i) { return std::string(1, letter).append(std::to_string(i)).append(".bundle"); };
        for (int i = 0; i < kBundles; ++i) add(bundles, name('b', i), kBundleSize);
        for (int i = 0; i < kMostSmall; ++i) add(small, name('s', i), kSmallSize);
        server = std::make_unique<content::server::ContentServer>(root / "server");
        server->SetRequestLogging(false);
        if (!server->Bind()) std::abort();
        server->Start();
    }
    ~Fixture() {
        server->Stop();
    }
    std::string Cdn() const { return server->BaseUrl() + "/dev"; }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// One run of the downloader over `files` into an empty cache; false when it failed.
bool DownloadAll(benchmark::State& state, const Fixture& f, const std::vector<File>& files, size_t count) {
    state.PauseTiming();
    bool ok = false;
    {
        engine::Engine engine(storeybench::FreshDeviceOptions(f.root));
        engine::FrameHook poll =
            engine.AddFrameHook(engine::FramePhase::EarlyUpdate, [] { engine::WebClient::PollDefault(); });
        Game::GameDefine::ASSETS_CDN_URL() = f.Cdn();
        std::vector<std::shared_ptr<DownloadItem>> items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i)
            items.push_back(std::make_shared<DownloadItem>(f.Cdn() + "/" + files[i].name, "", files[i].hash,
                                                           files[i].crc, files[i].size));
        engine.Step(1.0f / 60.0f);
        state.ResumeTiming();

        Common::Utils::DownloadResult run = Downloader::CreateDownload(std::move(items));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!run.IsDone() && std::chrono::steady_clock::now() < deadline) {
            engine.Step(1.0f / 60.0f);
            std::this_thread::yield();
        }

        state.PauseTiming();
        ok = run.IsSuccess() && run.downloader()->SucceesCount() == static_cast<int>(count);
        HTTPManager::DestroyInstance();
        poll.Reset();
    }
    state.ResumeTiming();
    return ok;
}

void BM_CustomDownloader500(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state)
        if (!DownloadAll(state, f, f.bundles, kBundles)) state.SkipWithError("the download failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * static_cast<int64_t>(kBundleSize));
}
BENCHMARK(BM_CustomDownloader500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlParallel5(benchmark::State& state) {
    Fixture& f = Shared();
    std::vector<storeybench::CurlFile> files;
    for (const File& file : f.bundles) files.push_back({file.name, f.Cdn() + "/" + file.name});
    storeybench::RunCurlParallel(state, 5, f.root / "curl", files, kBundles * static_cast<int64_t>(kBundleSize));
}
BENCHMARK(BM_CurlParallel5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Items per second is files per second: compare /500 with /5000.
void BM_CustomDownloaderSmallFiles(benchmark::State& state) {
    Fixture& f = Shared();
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        if (!DownloadAll(state, f, f.small, count)) state.SkipWithError("the download failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
    state.counters["us_per_file"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CustomDownloaderSmallFiles)->Arg(500)->Arg(kMostSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
