// sproto encode+decode of a 100-field message against rapidjson encode+decode
// of the same Lua table, both called from Lua in one environment, so the
// ratio (sproto / rapidjson) compares like with like.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scripting/LuaBridge.h"

namespace {
using namespace Framework::Lua;

// Round trips made inside one Lua call, so the cost of crossing from C++ into Lua is spread over
// 100 messages. Run passes it to the Lua loop and also scales the item count by it, so the two
// stay in step.
constexpr int kRoundTripsPerCall = 100;

// 100 fields: 40 integers (small, large, negative), 25 strings, 15 doubles,
// 10 booleans, 5 integer arrays of 8 elements, 5 nested structs of two fields.
constexpr const char* kSetup = R"(
core = require "sproto.core"
json = require "rapidjson"
local parser = require "sprotoparser"

local lines, msg = { ".Point { x 0 : integer  y 1 : integer }", ".Message {" }, {}
for i = 0, 99 do
    local name, kind, value = "field" .. i
    if i < 40 then
        kind, value = "integer", (i % 3 == 0) and i or (i % 3 == 1 and -i * 100003 or i * 1000000007)
    elseif i < 65 then
        kind, value = "string", "value of field " .. i
    elseif i < 80 then
        kind, value = "double", i * 0.37
    elseif i < 90 then
        kind, value = "boolean", i % 2 == 0
    elseif i < 95 then
        kind, value = "*integer", { i, -i, i * 1000, 7, 8, 9, 10, 11 }
    else
        kind, value = "Point", { x = i, y = -i }
    end
    lines[#lines + 1] = string.format("  %s %d : %s", name, i, kind)
    msg[name] = value
end
lines[#lines + 1] = "}"
sp = assert(core.newproto(parser.parse(table.concat(lines, "\n"))))
st = core.querytype(sp, "Message")
message = msg
sprotoBytes = #core.encode(st, msg)
jsonBytes = #json.encode(msg)

local encode, decode, pack, unpack = core.encode, core.decode, core.pack, core.unpack
local jencode, jdecode = json.encode, json.decode
function SprotoRoundTrips(n)
    local t
    for _ = 1, n do t = decode(st, encode(st, message)) end
    return t
end
function SprotoPackedRoundTrips(n)
    local t
    for _ = 1, n do t = decode(st, unpack(pack(encode(st, message)))) end
    return t
end
function JsonRoundTrips(n)
    local t
    for _ = 1, n do t = jdecode(jencode(message)) end
    return t
end
)";

// Owns the Lua environment in which kSetup has built the schema, the message and the round-trip
// functions. A failed setup does not throw here; it leaves ready false, and Run turns that into a
// skipped benchmark.
struct Bench {
    LuaEnv env;
    bool ready = false;
    Bench() { ready = env.DoString(kSetup).ok(); }
};

// Built on the first call and then shared, so the three benchmarks encode the very same message
// table. Run calls this ahead of its timing loop, which keeps the setup out of the measurements.
Bench& TheBench() {
    static Bench bench;
    return bench;
}

// Both names must be globals that kSetup defines: fn takes the number of round trips, bytesGlobal
// holds an encoded length.
void Run(benchmark::State& state, const char* fn, const char* bytesGlobal) {
    Bench& b = TheBench();
    if (!b.ready) {
        state.SkipWithError("setup failed");
        return;
    }
    // Fetched once before the loop so that the global lookup is not timed; the ready check above
    // has to come first, because the functions exist only after a successful setup.
    LuaFunction f = b.env.GetGlobal<LuaFunction>(fn).value();
    for (auto _ : state) benchmark::DoNotOptimize(f.Invoke({LuaValue(kRoundTripsPerCall)}));
    // Items are messages, not calls: 50 iterations count as 5,000 items. The time per iteration
    // still covers 100 round trips, so a reading of 2,000 us means 20 us per message.
    state.SetItemsProcessed(state.iterations() * kRoundTripsPerCall);
    state.counters["message_bytes"] = static_cast<double>(b.env.GetGlobal<int64_t>(bytesGlobal).value_or(0));
}

void BM_RoundTrip100Fields_Sproto(benchmark::State& state) { Run(state, "SprotoRoundTrips", "sprotoBytes"); }
void BM_RoundTrip100Fields_SprotoPacked(benchmark::State& state) { Run(state, "SprotoPackedRoundTrips", "sprotoBytes"); }
void BM_RoundTrip100Fields_Rapidjson(benchmark::State& state) { Run(state, "JsonRoundTrips", "jsonBytes"); }

// The machine may be shared: besides mean and median, report the fastest repetition.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The min statistic is taken across repetitions, so it needs a run with more than one repetition
// to say anything.
BENCHMARK(BM_RoundTrip100Fields_Sproto)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip100Fields_SprotoPacked)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip100Fields_Rapidjson)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
