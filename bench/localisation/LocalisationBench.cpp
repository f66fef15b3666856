// GetValue on a 20,000-key text table, called from Lua, against a plain Lua table
// holding the same keys and texts, looked up from Lua the same way, in one run.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "engine/core/Log.h"
#include "localisation/LocalisationLua.h"
#include "localisation/LocalizationManager.h"
#include "scripting/LuaBridge.h"

namespace {

using Framework::Lua::LuaEnv;

constexpr int kKeys = 20000;

std::string Key(int i) {
    return "TXT_BENCH_KEY_" + std::to_string(i);
}
std::string Value(int i) {
    return "The text number " + std::to_string(i) + " of the table";
}

// Every key once per iteration, in a shuffled order (a fixed stride through the table).
constexpr const char* kSetUp = R"lua(
local n = ...
keys, plain = {}, {}
for i = 1, n do
    local j = (i * 7919) % n + 1
    keys[i] = "TXT_BENCH_KEY_" .. j
    plain["TXT_BENCH_KEY_" .. i] = "The text number " .. i .. " of the table"
end
local GetValue = LocalizationManager.GetValue
local mgr = LocalizationManager.Instance
missing = {}
for i = 1, n do missing[i] = "TXT_NOT_IN_THE_TABLE_" .. i end
function MissingGetValue()
    local k = missing
    local v
    for i = 1, #k do v = GetValue(k[i]) end
    return v
end
function PlainLookup()
    local t, k = plain, keys
    local v
    for i = 1, #k do v = t[k[i]] end
    return v
end
function StaticGetValue()
    local k = keys
    local v
    for i = 1, #k do v = GetValue(k[i]) end
    return v
end
function MethodGetValue()
    local k = keys
    local v
    for i = 1, #k do v = mgr:GetValue(k[i], false) end
    return v
end
)lua";

struct Fixture {
    Fixture() {
        engine::Log::SetConsoleEnabled(false);
        std::string keys, values;
        for (int i = 1; i <= kKeys; ++i) {
            if (i > 1) {
                keys += ',';
                values += ',';
            }
            keys += '"' + Key(i) + '"';
            values += '"' + Value(i) + '"';
        }
        tableJson = R"({"keys": [)" + keys + R"(], "values": [)" + values + "]}";
        ApplyTable();

        env =
            std::make_unique<LuaEnv>(std::vector<Framework::Lua::Binder>{&Framework::Lua::BindLocalization});
        lua_State* L = env->state();
        if (luaL_loadstring(L, kSetUp) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        lua_pushinteger(L, kKeys);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
    }
    ~Fixture() {
        env.reset();
        LocalizationManager::DestroyInstance();
    }
    // (Re)applies the table; the script-side copies are emptied.
    void ApplyTable() {
        content::TextAsset table("Bench", tableJson);
        LocalizationManager::Instance()->LoadLocalizedTextCompleted(&table);
    }
    void Run(const char* function) {
        lua_State* L = env->state();
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    std::string tableJson;
    std::unique_ptr<LuaEnv> env;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Measure(benchmark::State& state, const char* function) {
    Fixture& f = Shared();
    f.Run(function);  // warm: the first pass fills the script-side copies
    for (auto _ : state) f.Run(function);
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_GetValue_PlainLuaTable(benchmark::State& state) {
    Measure(state, "PlainLookup");
}
void BM_GetValue_Static(benchmark::State& state) {
    Measure(state, "StaticGetValue");
}
void BM_GetValue_Method(benchmark::State& state) {
    Measure(state, "MethodGetValue");
}
// Identifiers the table does not have: every lookup asks the manager.
void BM_GetValue_Missing(benchmark::State& state) {
    Measure(state, "MissingGetValue");
}

// The first pass after a table change: every lookup goes to the manager once.
void BM_GetValue_FirstPassAfterTableChange(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.ApplyTable();
        state.ResumeTiming();
        f.Run("StaticGetValue");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

// The manager's own lookup from C++, for reference.
void BM_FindText_Native(benchmark::State& state) {
    Shared();
    std::vector<std::string> keys;
    for (int i = 1; i <= kKeys; ++i) keys.push_back(Key((i * 7919) % kKeys + 1));
    LocalizationManager* m = LocalizationManager::Instance();
    for (auto _ : state)
        for (const std::string& k : keys) benchmark::DoNotOptimize(m->FindText(k));
    state.SetItemsProcessed(state.iterations() * kKeys);
}

BENCHMARK(BM_FindText_Native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetValue_PlainLuaTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetValue_Static)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetValue_Method)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetValue_Missing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetValue_FirstPassAfterTableChange)->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
