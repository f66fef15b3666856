// Loading a catalog of 5,000 and 10,000 entries into a locator, against parsing the
// same JSON into a RapidJSON DOM and nothing else. For the choice of reader, the
// catalog reader's pass alone (RapidJSON's SAX reader, every field checked, nothing
// built) beside simdjson's on-demand reader walking the same fields (when the
// simdjson package is installed).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <map>
#include <string_view>

#include "content/CatalogReader.h"
#include "content/ContentCatalog.h"

#ifdef STOREY_BENCH_SIMDJSON
#include <simdjson.h>
#endif

namespace {

// `count` locations: 100 bundles and assets in them, each under its own key.
const std::string& Catalog(int count) {
    static std::map<int, std::string> made;
    auto it = made.find(count);
    if (it != made.end()) return it->second;
    content::ContentCatalogData c;
    const int bundles = 100;
    for (int b = 0; b < bundles; ++b) {
        content::AssetBundleRequestOptions o;
        o.Hash = "0123456789abcdef0123456789ab" + std::to_string(1000 + b);
        o.Crc = 12345678u + static_cast<uint32_t>(b);
        o.BundleName = "bundle" + std::to_string(b);
        o.BundleSize = 262144;
        c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + o.BundleName + ".bundle",
                             "content.AssetBundleProvider", "IAssetBundleResource", o, {}});
        c.keys.push_back({c.entries.back().primaryKey, {b}});
    }
    for (int i = 0; static_cast<int>(c.entries.size()) < count; ++i) {
        std::string address = "Assets/Res/UI/Panel" + std::to_string(i / 50) + "/Sprite" + std::to_string(i) + ".png";
        int idx = static_cast<int>(c.entries.size());
        c.entries.push_back({address, address, "content.BundledAssetProvider", "Texture2D", std::nullopt, {i % bundles}});
        c.keys.push_back({address, {idx}});
    }
    return made.emplace(count, c.ToJson()).first->second;
}

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_RapidJsonDom)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadCatalogLocator(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto locator = content::LoadCatalogLocator(json);
        if (!locator) state.SkipWithError(locator.error().c_str());
        benchmark::DoNotOptimize(locator);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_LoadCatalogLocator)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reader's pass alone: what simdjson would replace.
void BM_ReadCatalogOnly(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto text = content::detail::ReadCatalog(json);
        if (!text) state.SkipWithError(text.error().c_str());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ReadCatalogOnly)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef STOREY_BENCH_SIMDJSON
// simdjson's DOM reader (its kernels picked for this processor at run time: the
// on-demand reader would use the portable one without -march flags) over the same
// fields, kept as views in the same kind of lists the catalog reader fills. No field
// checks beyond the types: a lower bound for a reader built on it.
void BM_SimdjsonWalk(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::padded_string padded(json);  // the copy the catalog reader makes too
        std::vector<content::detail::RawLocation> locations;
        std::vector<content::detail::RawKey> keys;
        std::vector<uint32_t> indices;
        locations.reserve(json.size() / 160);
        keys.reserve(json.size() / 160);
        simdjson::dom::element doc = parser.parse(padded);
        bool ok = doc["version"].get_uint64().value() == 1;
        for (simdjson::dom::element item : doc["locations"].get_array()) {
            content::detail::RawLocation l;
            for (simdjson::dom::key_value_pair member : item.get_object()) {
                const std::string_view m = member.key;
                if (m == "primaryKey") l.primaryKey = member.value.get_string().value();
                else if (m == "internalId") l.internalId = member.value.get_string().value();
                else if (m == "provider") l.provider = member.value.get_string().value();
                else if (m == "type") l.type = member.value.get_string().value();
                else if (m == "dependencies") {
                    l.depBegin = static_cast<uint32_t>(indices.size());
                    for (simdjson::dom::element d : member.value.get_array())
                        indices.push_back(static_cast<uint32_t>(d.get_uint64().value()));
                    l.depEnd = static_cast<uint32_t>(indices.size());
                } else if (m == "data") {
                    for (simdjson::dom::key_value_pair b : member.value.get_object()) {
                        if (b.key == "Hash" || b.key == "BundleName") (void)b.value.get_string().value();
                        else (void)b.value.get_uint64().value();
                    }
                }
            }
            locations.push_back(l);
        }
        for (simdjson::dom::key_value_pair key : doc["keys"].get_object()) {
            content::detail::RawKey k;
            k.key = key.key;
            k.begin = static_cast<uint32_t>(indices.size());
            for (simdjson::dom::element i : key.value.get_array())
                indices.push_back(static_cast<uint32_t>(i.get_uint64().value()));
            k.end = static_cast<uint32_t>(indices.size());
            keys.push_back(k);
        }
        if (!ok || locations.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("walk failed");
        benchmark::DoNotOptimize(locations.data());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_SimdjsonWalk)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
BENCHMARK_MAIN();
