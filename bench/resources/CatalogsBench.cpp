// ResManager's catalog side at scale.
//
// 1. CullAndConvertValidKeyList over 10,000 bundle locations (package
//    downloader: 2,000 of them cached, the rest to fetch), against a plain loop
//    over the same locations that builds the same list from the package's size
//    answer alone.
// 2. GetAssetBundleMap from a 5,000-entry catalog text, against RapidJSON
//    parsing the same text into a DOM and nothing else.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "define/GameDefine.h"
#include "content/ContentCatalog.h"
#include "content/Package.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "resources/ContentLoadEx.h"
#include "resources/ResManager.h"

namespace fs = std::filesystem;

namespace {

// Pads the number with leading 'a's to 32 characters: 42 becomes thirty 'a's followed by "42". The
// padding is a letter, so different non-negative numbers give different strings.
std::string HashOf(int i) {
    std::string digits = std::to_string(i);
    return std::string(32 - digits.size(), 'a') + digits;
}

// An engine, a package over temporary folders and the manager, set up as the
// launcher leaves them: redirect rule installed, server address known.
struct World {
    // Declared first because root is initialised from it, and because members are destroyed in
    // reverse order: the folder outlives the package and engine that point into it.
    base::testing::TempDir dir;
    fs::path root = dir.path();
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<content::Package> package;

    World() {
        fs::create_directories(root / "streaming" / "aa");
        engine::Log::SetConsoleEnabled(false);
        engine::Log::SetEnabled(false);
        engine::EngineOptions options;
        options.persistentDataPath = root / "persistent";
        options.streamingAssetsPath = root / "streaming";
        options.loadSettingsFiles = false;
        engine = std::make_unique<engine::Engine>(options);
        content::PackageOptions po;
        po.runtimePath = root / "streaming" / "aa";
        po.persistentDataPath = root / "persistent";
        package = std::make_unique<content::Package>(po);
        Game::GameDefine::VersionInfo::TarStr() = std::string("{custom_downloader=\"false\",}");
        Game::GameDefine::ASSETS_CDN_URL() = "http://127.0.0.1:9";
        ResManager::PublishContentServerAddress();
        Common::Extend::ContentLoadEx::ResetTransformFunc();
    }
    // Teardown mirrors construction: the manager goes while the package and engine still exist,
    // then the package, then the engine.
    ~World() {
        ResManager::DestroyInstance();
        package.reset();
        engine.reset();
    }
};

// One engine at a time: every benchmark shares this one. Torn down by main
// before the process's own statics go.
std::unique_ptr<World> g_world;
// Built on first use, so a run filtered to the RapidJSON benchmark sets up no engine.
World& TheWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

// 10,000 bundle locations, each under its own key; every fifth one cached.
struct DownloadMap {
    // Must stay the first member: initialising it creates the engine and package if needed, and
    // the constructor body relies on world.package.
    World& world = TheWorld();
    std::shared_ptr<content::ResourceLocationMap> map =
        std::make_shared<content::ResourceLocationMap>("Bench", 10000);

    DownloadMap() {
        // Needed before the loop, which writes its source files directly into this folder.
        fs::create_directories(world.package->CacheFolder());
        for (int i = 0; i < 10000; ++i) {
            const std::string name = "bundle" + std::to_string(i);
            content::AssetBundleRequestOptions o;
            // The same name and hash go into the options here and into Commit below, which is how
            // a cached file is matched to its location.
            o.Hash = HashOf(i);
            o.Crc = static_cast<uint32_t>(i);
            o.BundleName = name;
            o.BundleSize = 4096;
            auto location = std::make_shared<content::ResourceLocationBase>(
                name + "_" + o.Hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + name + ".bundle",
                content::kAssetBundleProvider, content::types::AssetBundle);
            location->SetData(o);
            map->Add(location->PrimaryKey(), location);
            // Indices 0, 5, 10 and so on give 2,000 cached bundles and leave 8,000 to fetch. The
            // write and commit results are dropped here; a failure would show up as a list length
            // other than 8,000 in the benchmarks.
            if (i % 5 == 0) {
                const fs::path file = world.package->CacheFolder() / ("in" + std::to_string(i));
                (void)base::WriteFileAtomic(file, "x");
                (void)world.package->BundleCache().Commit(name, o.Hash, file);
            }
        }
    }
};

// Refers to the shared World, so main has to release it before g_world.
std::unique_ptr<DownloadMap> g_downloads;
DownloadMap& Downloads() {
    if (!g_downloads) g_downloads = std::make_unique<DownloadMap>();
    return *g_downloads;
}

void BM_CullAndConvertValidKeyList(benchmark::State& state) {
    DownloadMap& m = Downloads();
    ResManager* res = ResManager::Instance();
    // Reused across iterations. The final size check also proves that the call refills the list:
    // if it appended, two iterations would already leave 16,000 entries.
    content::LocationList keyList;
    for (auto _ : state) {
        auto keys = res->CullAndConvertValidKeyList(*m.map, keyList);
        benchmark::DoNotOptimize(keys);
    }
    if (keyList.size() != 8000) state.SkipWithError("unexpected list");
    // Items are the 10,000 locations examined, not the 8,000 listed. The plain loop counts the
    // same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CullAndConvertValidKeyList)->Unit(benchmark::kMillisecond);

void BM_PlainLoopSameList(benchmark::State& state) {
    DownloadMap& m = Downloads();
    content::Package& package = *m.world.package;
    content::LocationList keyList;
    for (auto _ : state) {
        // Clearing keeps the capacity, so after the first iteration the push_backs need no new
        // allocation.
        keyList.clear();
        for (const auto& entry : m.map->Locations())
            for (const auto& location : entry.locations)
                if (content::BundleOptions(*location) && package.ComputeDownloadSize(*location) > 0)
                    keyList.push_back(location);
        benchmark::DoNotOptimize(keyList.data());
    }
    if (keyList.size() != 8000) state.SkipWithError("unexpected list");
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainLoopSameList)->Unit(benchmark::kMillisecond);

// A catalog of 5,000 locations: `bundles` shipped bundles, the rest assets in them.
std::string Catalog(int bundles) {
    content::ContentCatalogData c;
    // Bundles go in first so that bundle b sits at entry index b. The keys here and the asset
    // dependencies below use that number as an index.
    for (int b = 0; b < bundles; ++b) {
        content::AssetBundleRequestOptions o;
        o.Hash = HashOf(b);
        o.Crc = 12345678u + static_cast<uint32_t>(b);
        o.BundleName = "bundle" + std::to_string(b);
        o.BundleSize = 262144;
        c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle",
                             "{content.RuntimePath}/" + o.BundleName + ".bundle",
                             "content.AssetBundleProvider",
                             "IAssetBundleResource",
                             o,
                             {}});
        c.keys.push_back({c.entries.back().primaryKey, {b}});
    }
    // Fills up to 5,000 entries. With 500 bundles, asset 1234 becomes entry 1734, has the address
    // "Assets/Res/UI/Panel24/Sprite1234.png" and depends on bundle 234. With 5,000 bundles the
    // loop body does not run. For smaller catalogs `bundles` must be at least 1, because it is the
    // divisor in i % bundles.
    for (int i = 0; c.entries.size() < 5000; ++i) {
        std::string address =
            "Assets/Res/UI/Panel" + std::to_string(i / 50) + "/Sprite" + std::to_string(i) + ".png";
        // Read before the push_back, so it is the index the new entry is about to take.
        int idx = static_cast<int>(c.entries.size());
        c.entries.push_back(
            {address, address, "content.BundledAssetProvider", "Texture2D", std::nullopt, {i % bundles}});
        c.keys.push_back({address, {idx}});
    }
    return c.ToJson();
}

void BM_GetAssetBundleMap(benchmark::State& state) {
    (void)TheWorld();
    const std::string text = Catalog(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        // Swapping the manager is kept off the clock, so the timed part is one first-time build of
        // the map from the text.
        state.PauseTiming();
        ResManager::DestroyInstance();  // the map is built once per manager
        ResManager* res = ResManager::Instance();
        state.ResumeTiming();
        // Keeps just the count, since the next iteration destroys the manager that built the map.
        size = res->GetAssetBundleMap(std::string_view(text)).size();
        benchmark::DoNotOptimize(size);
    }
    // The map holds bundles, not assets: for Arg(500) the expected size is 500 although the
    // catalog has 5,000 entries.
    if (size != static_cast<size_t>(state.range(0))) state.SkipWithError("unexpected map");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Both arguments give 5,000 entries, but bundle entries carry request options and asset entries do
// not, so the texts differ in length. The byte rate makes the two runs comparable.
BENCHMARK(BM_GetAssetBundleMap)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string text = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh document each time, so allocating and freeing the DOM is part of the measured
        // cost. Parse with a pointer and length leaves the text unmodified for the next iteration.
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidJsonDom)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Returns true when an argument is left over that the library did not recognise. No world
    // exists yet at this point, so leaving early needs no cleanup.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Downloads go before the world they refer to. Either pointer may still be null after a
    // filtered run, and reset accepts that.
    g_downloads.reset();
    g_world.reset();
    return 0;
}
