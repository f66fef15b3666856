// Loading a 10,000-entry catalog into a locator, against parsing the same JSON
// into a RapidJSON DOM and nothing else.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include "content/ContentCatalog.h"

namespace {

// Built once, on the first call, and then shared by reference, so both benchmarks read the same
// bytes and neither times the building.
const std::string& Catalog10k() {
    static const std::string json = [] {
        content::ContentCatalogData c;
        const int bundles = 100;
        for (int b = 0; b < bundles; ++b) {
            content::AssetBundleRequestOptions o;
            // 28 fixed characters and a four-digit number give 32, the length of an MD5 in hex.
            // Counting from 1000 keeps it at four digits, up to 1099.
            o.Hash = "0123456789abcdef0123456789ab" + std::to_string(1000 + b);
            o.Crc = 12345678u + static_cast<uint32_t>(b);
            o.BundleName = "bundle" + std::to_string(b);
            o.BundleSize = 262144;
            c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + o.BundleName + ".bundle",
                                 "content.AssetBundleProvider", "IAssetBundleResource", o, {}});
            // Bundles go in before the assets, so bundle b is both entry b and key b. The `{i %
            // bundles}` of the assets below relies on these numbers being 0 to 99.
            c.keys.push_back({c.entries.back().primaryKey, {b}});
        }
        // The condition counts the bundles too, so 9,900 assets are added, 50 to a panel: Panel0
        // to Panel197.
        for (int i = 0; c.entries.size() < 10000; ++i) {
            std::string address = "Assets/Res/UI/Panel" + std::to_string(i / 50) + "/Sprite" + std::to_string(i) + ".png";
            // Taken before the push, the size is the index the new entry will get; the first asset
            // gets 100.
            int idx = static_cast<int>(c.entries.size());
            c.entries.push_back({address, address, "content.BundledAssetProvider", "Texture2D", std::nullopt, {i % bundles}});
            c.keys.push_back({address, {idx}});
        }
        return c.ToJson();
    }();
    return json;
}

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& json = Catalog10k();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        // Using the result keeps the compiler from dropping the parse. The document is also
        // destroyed inside the timed loop.
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_RapidJsonDom)->Unit(benchmark::kMillisecond);

void BM_LoadCatalogLocator(benchmark::State& state) {
    const std::string& json = Catalog10k();
    for (auto _ : state) {
        auto locator = content::LoadCatalogLocator(json);
        if (!locator) state.SkipWithError(locator.error().c_str());
        benchmark::DoNotOptimize(locator);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_LoadCatalogLocator)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
