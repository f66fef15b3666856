// bench_resources: the resource manager against plain baselines in the same run.
//
// 1. AUnload(owner): per-entry cost for owners of 10 and 1,000 entries beside
//    tables of 10,000 and 100,000 records (each background record loaded and
//    held). The cost must follow the owner's own entries, not the table.
// 2. A repeat request for a finished record from Lua / a Lua table lookup plus
//    a Lua function call.
// 3. ContentLoadEx::TransformFunc over 10,000 bundle locations (logging off) /
//    a plain map lookup plus the same string build.
//
// No content server is involved: loads ask a package without catalogs, so each
// operation fails within the request and its record is done at once. The
// bookkeeping measured is the same as for a successful load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Paths.h"
#include "base/testing/TempDir.h"
#include "define/GameDefine.h"
#include "content/Package.h"
#include "engine/core/Log.h"
#include "scripting/LuaBridge.h"
#include "resources/ContentLoadEx.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"

namespace {

namespace fs = std::filesystem;

// A package with no catalogs (every load fails at once) and a fresh manager.
struct World {
    World() {
        engine::Log::SetEnabled(false);
        ResManager::DestroyInstance();
        content::PackageOptions options;
        options.runtimePath = folder / "aa";
        options.persistentDataPath = folder / "persistent";
        package = std::make_unique<content::Package>(options);
        res = ResManager::Instance();
    }
    ~World() {
        ResManager::DestroyInstance();
        package.reset();
        engine::Log::SetEnabled(true);
    }
    void PumpAll() {
        while (res->WaitPoolCount() > 0) res->OnUpdate();
    }
    base::testing::TempDir dir;
    fs::path folder = dir.path();
    std::unique_ptr<content::Package> package;
    ResManager* res = nullptr;
};

double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
#define STOREY_BENCH(fn) BENCHMARK(fn)->ComputeStatistics("min", Fastest)

std::string Address(int i) {
    return "Assets/Res/Bench/Item" + std::to_string(i) + ".prefab";
}

// ---- 1. AUnload(owner) ----------------------------------------------------------

// Args: table records, entries per measured owner, and whether the measured
// entries are the last owners of their records (each release frees a record and
// its handle) or share records held by the background owners (a count goes down).
void BM_AUnloadOwner(benchmark::State& state) {
    const int tableRecords = static_cast<int>(state.range(0));
    const int perOwner = static_cast<int>(state.range(1));
    const bool lastOwner = state.range(2) != 0;
    World world;
    // 100,000 loads of `tableRecords` addresses spread over 10,000 owners (at least one per address).
    const int loads = std::max(100000, tableRecords);
    for (int i = 0; i < loads; ++i)
        world.res->LuaAPI_ALoadSync(Address(i % tableRecords), int64_t(i % 10000), nullptr);
    world.PumpAll();

    // Each round unloads owners that hold 10,000 entries in all.
    const int owners = std::max(1, 10000 / perOwner);
    std::vector<AssetOwner> keys;
    for (int o = 0; o < owners; ++o) keys.emplace_back("measured-" + std::to_string(o));
    int64_t round = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int64_t base = 1000000 + round * 10000;
        for (int o = 0; o < owners; ++o) {
            for (int e = 0; e < perOwner; ++e) {
                // Shared: a block of 10,000 records of the table (a different block each
                // round), so the table's size is the only difference between the runs.
                const int index = o * perOwner + e;
                const int address = lastOwner ? static_cast<int>(base + index)
                                              : static_cast<int>((round * 10000 + index) % tableRecords);
                world.res->LuaAPI_ALoadSync(Address(address), keys[o], nullptr);
            }
        }
        world.PumpAll();
        state.ResumeTiming();
        for (const auto& key : keys) world.res->AUnload(key);
        entries += static_cast<int64_t>(owners) * perOwner;
        ++round;
    }
    state.counters["ns_per_entry"] = benchmark::Counter(
        static_cast<double>(entries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["table"] = static_cast<double>(world.res->AddressedAssetInfoCount());
}
STOREY_BENCH(BM_AUnloadOwner)
    ->ArgNames({"table", "entries", "last"})
    ->Args({10000, 10, 0})
    ->Args({10000, 1000, 0})
    ->Args({100000, 10, 0})
    ->Args({100000, 1000, 0})
    ->Args({10000, 10, 1})
    ->Args({10000, 1000, 1})
    ->Args({100000, 10, 1})
    ->Args({100000, 1000, 1})
    ->Unit(benchmark::kMillisecond);

// ---- 2. a repeat request from Lua -----------------------------------------------

constexpr int kRequestsPerIteration = 1000;

struct LuaWorld {
    LuaWorld() : env(std::vector<Framework::Lua::Binder>{&Framework::Lua::BindResources}) {
        // A finished record: the first request loads (and fails at once, done).
        world.res->LuaAPI_ALoadSync("Assets/Res/Bench/Done.prefab", "keeper", nullptr);
        world.PumpAll();
    }
    World world;
    Framework::Lua::LuaEnv env;
};

void BM_RepeatRequestFromLua(benchmark::State& state) {
    LuaWorld w;
    auto run = w.env.DoString(R"lua(
        local LoadSync = ResManager.LuaAPI_ALoadSync
        local AUnload = ResManager.AUnload
        local path = "Assets/Res/Bench/Done.prefab"
        local owner = {}
        local served = 0
        local function cb(handle) served = served + 1 end
        return function(n)
            for i = 1, n do LoadSync(path, owner, cb) end
            return served
        end, function() AUnload(owner) end
    )lua");
    auto fn = run.value()[0].AsFunction();
    auto unload = run.value()[1].AsFunction();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn.Call<int64_t>(kRequestsPerIteration));
        state.PauseTiming();
        (void)unload.Call();  // keeps the owner's list from growing across iterations (not measured)
        state.ResumeTiming();
    }
    state.counters["ns_per_request"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRequestsPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
STOREY_BENCH(BM_RepeatRequestFromLua)->Unit(benchmark::kMicrosecond);

void BM_LuaTableLookupAndCall(benchmark::State& state) {
    Framework::Lua::LuaEnv env;
    auto run = env.DoString(R"lua(
        local records = { ["Assets/Res/Bench/Done.prefab"] = {} }
        local path = "Assets/Res/Bench/Done.prefab"
        local served = 0
        local function cb(record) served = served + 1 end
        return function(n)
            for i = 1, n do cb(records[path]) end
            return served
        end
    )lua");
    auto fn = run.value()[0].AsFunction();
    for (auto _ : state) benchmark::DoNotOptimize(fn.Call<int64_t>(kRequestsPerIteration));
    state.counters["ns_per_request"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRequestsPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
STOREY_BENCH(BM_LuaTableLookupAndCall)->Unit(benchmark::kMicrosecond);

// For reference: the least any native request can cost, a C function that only
// calls the callback protected with a value it already has.
int FloorRequest(lua_State* L) {
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &Framework::Lua::TracebackHandler);
    lua_pushvalue(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    if (lua_pcall(L, 1, 0, top + 1) != LUA_OK) lua_pop(L, 1);
    lua_settop(L, top);
    return 0;
}

void BM_CFunctionWithProtectedCallback(benchmark::State& state) {
    Framework::Lua::LuaEnv env;
    lua_State* L = env.state();
    lua_newtable(L);
    lua_pushcclosure(L, &FloorRequest, 1);
    lua_setglobal(L, "FloorRequest");
    auto run = env.DoString(R"lua(
        local Request = FloorRequest
        local path = "Assets/Res/Bench/Done.prefab"
        local owner = {}
        local served = 0
        local function cb(handle) served = served + 1 end
        return function(n)
            for i = 1, n do Request(path, owner, cb) end
            return served
        end
    )lua");
    auto fn = run.value()[0].AsFunction();
    for (auto _ : state) benchmark::DoNotOptimize(fn.Call<int64_t>(kRequestsPerIteration));
    state.counters["ns_per_request"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRequestsPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
STOREY_BENCH(BM_CFunctionWithProtectedCallback)->Unit(benchmark::kMicrosecond);

// ---- 3. the redirect rule ---------------------------------------------------------

constexpr int kLocations = 10000;

struct RedirectWorld {
    RedirectWorld() {
        // The built-in catalog: every other bundle shipped, with its CRC.
        auto builtIn = std::make_shared<content::ResourceLocationMap>("BuiltIn", kLocations);
        for (int i = 0; i < kLocations; i += 2) {
            auto loc = Make(i, static_cast<uint32_t>(i));
            builtIn->Add(loc->PrimaryKey(), loc);
        }
        world.package->AddResourceLocator(builtIn);
        // The remote catalog's locations: half shipped with the same CRC, a quarter changed.
        for (int i = 0; i < kLocations; ++i)
            remote.push_back(Make(i, static_cast<uint32_t>(i % 4 == 0 ? i + 1 : i)));
        Game::GameDefine::ASSETS_CDN_URL() = "https://cdn.example.invalid/content/1.0";
        (void)world.res->AssetBundleMap();  // built once, as in the game
    }
    static content::LocationPtr Make(int i, uint32_t crc) {
        std::string name = "bundle" + std::to_string(i);
        std::string hash = "0123456789abcdef0123456789" + std::to_string(100000 + i);
        auto loc = std::make_shared<content::ResourceLocationBase>(
            name + "_" + hash + ".bundle", "{Game.GameDefine.ASSETS_CDN_URL}/" + name + ".bundle",
            content::kAssetBundleProvider, content::types::AssetBundle);
        content::AssetBundleRequestOptions o;
        o.Hash = hash;
        o.Crc = crc;
        o.BundleName = name;
        loc->SetData(o);
        return loc;
    }
    World world;
    content::LocationList remote;
};

void BM_TransformFunc(benchmark::State& state) {
    RedirectWorld w;
    size_t total = 0;
    for (auto _ : state) {
        for (const auto& loc : w.remote) total += Common::Extend::ContentLoadEx::TransformFunc(*loc).size();
    }
    benchmark::DoNotOptimize(total);
    state.counters["ns_per_location"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kLocations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
STOREY_BENCH(BM_TransformFunc)->Unit(benchmark::kMillisecond);

// The same decision as a plain lookup: name -> CRC in a hash map, then one string build.
void BM_PlainMapLookupAndBuild(benchmark::State& state) {
    RedirectWorld w;
    std::unordered_map<std::string, uint32_t> shipped;
    for (const auto& [name, loc] : w.world.res->AssetBundleMap())
        shipped.emplace(name, content::BundleOptions(*loc)->Crc);
    const std::string runtime = base::Generic(w.world.package->RuntimePath());
    const std::string cdn = Game::GameDefine::ASSETS_CDN_URL();
    size_t total = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < w.remote.size(); ++i) {
            const auto* o = content::BundleOptions(*w.remote[i]);
            std::string name = content::BundleKeyWithoutHash(w.remote[i]->PrimaryKey(), o->Hash);
            auto it = shipped.find(name);
            std::string result =
                (it != shipped.end() && it->second == o->Crc) ? runtime + "/" + name : cdn + "/" + name;
            total += result.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.counters["ns_per_location"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kLocations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
STOREY_BENCH(BM_PlainMapLookupAndBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
