// Loading a catalog of 5,000 and 10,000 entries into a locator, against parsing the
// same JSON into a RapidJSON DOM and nothing else. For the choice of reader: the
// catalog reader's pass alone (simdjson, every field checked, nothing built) beside
// RapidJSON's SAX reader walking the same fields into the same lists.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "content/CatalogReader.h"
#include "content/ContentCatalog.h"

#include <rapidjson/reader.h>

namespace {

// `count` locations: 100 bundles and assets in them, each under its own key.
const std::string& Catalog(int count) {
    // Each size is built once and kept, so benchmarks of the same size read the very same text and
    // building it stays out of their timed loops. The count includes the 100 bundles, so a count
    // below 100 would still give 100 locations.
    static std::map<int, std::string> made;
    auto it = made.find(count);
    if (it != made.end()) return it->second;
    content::ContentCatalogData c;
    const int bundles = 100;
    for (int b = 0; b < bundles; ++b) {
        content::AssetBundleRequestOptions o;
        // 28 fixed characters and the four digits of 1000 + b make 32, the length of an MD5 in
        // hex.
        o.Hash = "0123456789abcdef0123456789ab" + std::to_string(1000 + b);
        o.Crc = 12345678u + static_cast<uint32_t>(b);
        o.BundleName = "bundle" + std::to_string(b);
        o.BundleSize = 262144;
        c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + o.BundleName + ".bundle",
                             "content.AssetBundleProvider", "IAssetBundleResource", o, {}});
        // Bundles go in first, so bundle b sits at index b of the entries; the dependency numbers
        // of the assets below rely on that.
        c.keys.push_back({c.entries.back().primaryKey, {b}});
    }
    // Assets fill up the rest. With i = 250 the address is Assets/Res/UI/Panel5/Sprite250.png, the
    // entry's index is 350 and its one dependency is 250 % 100 = 50, the entry of bundle50.
    for (int i = 0; static_cast<int>(c.entries.size()) < count; ++i) {
        std::string address = "Assets/Res/UI/Panel" + std::to_string(i / 50) + "/Sprite" + std::to_string(i) + ".png";
        int idx = static_cast<int>(c.entries.size());
        c.entries.push_back({address, address, "content.BundledAssetProvider", "Texture2D", std::nullopt, {i % bundles}});
        c.keys.push_back({address, {idx}});
    }
    // A std::map does not move its nodes, so references handed out earlier stay valid when another
    // size is added.
    return made.emplace(count, c.ToJson()).first->second;
}

void BM_RapidJsonDom(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Made and destroyed inside the loop, so allocating and freeing the DOM are part of the
        // time.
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

// The catalog reader's pass alone (simdjson, every field checked, nothing built).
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

// RapidJSON's SAX reader in place over the same text, keeping the same fields as views
// in the same lists (the types checked, nothing else): what the catalog reader cost
// when it was built on RapidJSON.
class SaxFields : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SaxFields> {
public:
    std::vector<content::detail::RawLocation> locations;
    std::vector<content::detail::RawKey> keys;
    std::vector<uint32_t> indices;
    // Depth is 1 inside the root object. The locations array is depth 2, a location 3 and its
    // dependency array 4; the keys object is depth 2 and each key's array 3. Start handlers raise
    // the depth before testing it and end handlers lower it after, so both see the same number for
    // the same bracket.
    int depth = 0;
    bool inLocations = false, inKeys = false, inDeps = false;
    std::string_view* field = nullptr;
    content::detail::RawLocation current;
    content::detail::RawKey key;

    bool StartObject() {
        ++depth;
        if (inLocations && depth == 3) current = {};
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (inLocations && depth == 3) locations.push_back(current);
        if (depth == 2) inKeys = false;
        --depth;
        return true;
    }
    bool StartArray() {
        ++depth;
        // The array is known by its depth, not by its name. Ranges into the shared `indices` are
        // half open: with 3 numbers already there, a list of two gets depBegin 3 and depEnd 5.
        if (inLocations && depth == 4) inDeps = true, current.depBegin = static_cast<uint32_t>(indices.size());
        if (inKeys && depth == 3) key.begin = static_cast<uint32_t>(indices.size());
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        if (inDeps && depth == 4) inDeps = false, current.depEnd = static_cast<uint32_t>(indices.size());
        else if (inKeys && depth == 3) key.end = static_cast<uint32_t>(indices.size()), keys.push_back(key);
        else if (depth == 2) inLocations = false;
        --depth;
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        const std::string_view name(s, n);
        // Dropping the target at each key keeps a value under another name, or one nested deeper,
        // out of the location's fields.
        field = nullptr;
        if (depth == 1) {
            inLocations = name == "locations";
            inKeys = name == "keys";
        } else if (inLocations && depth == 3) {
            if (name == "primaryKey") field = &current.primaryKey;
            else if (name == "internalId") field = &current.internalId;
            else if (name == "provider") field = &current.provider;
            else if (name == "type") field = &current.type;
        } else if (inKeys && depth == 2) {
            // Here the member name is itself the key; the record is pushed once its array closes.
            key = {};
            key.key = name;
        }
        return true;
    }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (field) *field = std::string_view(s, n);
        field = nullptr;
        return true;
    }
    bool Uint(unsigned u) {
        // Numbers outside the two kinds of index list are passed over. RapidJSON reports negative
        // integers and those wider than 32 bits to other handlers, which the base class accepts
        // and ignores.
        if (inDeps || (inKeys && depth == 3)) indices.push_back(u);
        return true;
    }
};

void BM_RapidJsonSaxFields(benchmark::State& state) {
    const std::string& json = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Parsing in place writes decoded strings back over the text, so each pass needs its own
        // copy, and the copying is timed. The buffer is declared before `fields` so that it
        // outlives the views held there.
        std::unique_ptr<char[]> buffer(new char[json.size() + 17]);  // in place, with room for 16-byte loads
        std::memcpy(buffer.get(), json.data(), json.size());
        std::memset(buffer.get() + json.size(), 0, 17);
        SaxFields fields;
        fields.locations.reserve(json.size() / 160);
        fields.keys.reserve(json.size() / 160);
        rapidjson::InsituStringStream stream(buffer.get());
        rapidjson::Reader reader;
        // The text could parse without error and still be walked at the wrong depths, so the
        // number of locations is checked against the size asked for.
        if (reader.Parse<rapidjson::kParseInsituFlag>(stream, fields).IsError() ||
            fields.locations.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("walk failed");
        benchmark::DoNotOptimize(fields.locations.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_RapidJsonSaxFields)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
