// Downloading 200 bundles of 256 KiB from the content server on loopback, into
// the bundle cache (verified and renamed into place), against the curl command
// line fetching the same files with 8 transfers in parallel, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "bench/common/CurlBaseline.h"
#include "base/Hash.h"
#include "content/EngineWebTransport.h"
#include "content/Package.h"
#include "content/server/ContentServer.h"
#include "engine/core/Log.h"
#include "engine/web/WebClient.h"

namespace fs = std::filesystem;

namespace {

// One full download is 200 * 262,144 = 52,428,800 bytes, or 50 MiB.
constexpr int kBundles = 200;
constexpr size_t kSize = 256 * 1024;

struct Fixture {
    base::testing::TempDir dir;
    fs::path root = dir.path();
    std::unique_ptr<content::server::ContentServer> server;
    std::vector<content::AssetBundleRequestOptions> options;

    Fixture() {
        fs::create_directories(root / "server");
        // A fixed seed gives the same bundle bytes on every run; each byte is the low 8 bits of
        // one draw.
        std::mt19937_64 rng(42);
        for (int i = 0; i < kBundles; ++i) {
            std::string bytes(kSize, '\0');
            for (auto& c : bytes) c = static_cast<char>(rng());
            std::string name = std::string("b").append(std::to_string(i));
            (void)base::WriteFileAtomic(root / "server" / (name + ".bundle"), bytes);
            content::AssetBundleRequestOptions o;
            // Hash, checksum and size are taken from the bytes just written, so they match what
            // the server sends.
            o.Hash = base::Md5Hex(bytes);
            o.Crc = base::Crc32(bytes);
            o.BundleName = name;
            o.BundleSize = static_cast<int64_t>(bytes.size());
            options.push_back(o);
        }
        server = std::make_unique<content::server::ContentServer>(root / "server");
        server->SetRequestLogging(false);
        (void)server->Bind();
        server->Start();
    }
    ~Fixture() {
        server->Stop();
    }
    // Must give the names the constructor wrote: bundle 7 is /b7.bundle.
    std::string Url(int i) const { return server->BaseUrl() + "/b" + std::to_string(i) + ".bundle"; }
};

// Built at the first call, before that benchmark's timed loop, and then shared, so both benchmarks
// fetch the same files from one server.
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
BENCHMARK(BM_CurlParallel8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_PackageDownload(benchmark::State& state) {
    Fixture& f = Shared();
    engine::Log::SetConsoleEnabled(false);
    content::ContentCatalogData c;
    for (int i = 0; i < kBundles; ++i) {
        const auto& o = f.options[static_cast<size_t>(i)];
        // The {CDN} part is filled in from the runtime property set on each package below.
        c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle", "{CDN}/" + o.BundleName + ".bundle",
                             content::kAssetBundleProvider, "IAssetBundleResource", o, {}});
        // Every bundle goes in under the one key "all"; the bytes reported at the end count on a
        // single request for it fetching all 200.
        c.keys.push_back({"all", {i}});
    }
    auto locator = c.CreateLocator();
    engine::WebClient client;
    content::EngineWebTransport transport(&client);
    for (auto _ : state) {
        state.PauseTiming();
        // Bundles from the pass before would otherwise still lie in the data folder and might not
        // be downloaded again.
        fs::remove_all(f.root / "data");
        content::PackageOptions options;
        options.runtimePath = f.root / "aa";
        options.persistentDataPath = f.root / "data";
        options.transport = &transport;
        options.maxConcurrentDownloads = 8;
        // The package borrows the transport by pointer, and as a local of the loop body it is
        // destroyed before the transport and the client. That destruction comes after
        // ResumeTiming, so it is timed.
        content::Package package(options);
        package.RuntimeProperties().SetPropertyValue("CDN", f.server->BaseUrl());
        package.AddResourceLocator(locator.value());
        state.ResumeTiming();
        auto h = package.DownloadDependenciesAsync({std::string("all")});
        // This thread drives the download by calling Update until the handle is done. The short
        // sleep keeps it from spinning, at the price of at least 100 microseconds between updates.
        while (!h.IsDone()) {
            package.Update();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Status and error text are read before the handle is released.
        if (h.Status() != content::AsyncOperationStatus::Succeeded) state.SkipWithError(h.OperationException().c_str());
        h.Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBundles * static_cast<int64_t>(kSize));
}
// Wall time is used because this thread sleeps through much of the transfer, which its CPU time
// would leave out.
BENCHMARK(BM_PackageDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
