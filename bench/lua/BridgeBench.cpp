// The bridge against the same operation written by hand on the Lua C API, in
// one run, so the ratios (bridge / raw) compare like with like.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "scripting/LuaBridge.h"

namespace {
using namespace Framework::Lua;

// Times calls across the Lua and C++ boundary in pairs, one through the bridge and one through the
// plain C API, and then JSON encoding and decoding by two modules. The call benchmarks share one
// lazily built fixture whose single Lua state holds both the raw and the bridged bindings, so a
// pair runs on the same interpreter and heap. Static and method calls loop inside Lua, while
// callbacks loop in C++. The JSON part keeps a separate state for each module and feeds both the
// same text, and it is skipped unless both states were set up.
constexpr int kCallsPerIteration = 1000;

double AddNumbers(double a, double b) { return a + b; }

// The total is never reset, so it keeps growing across iterations and benchmarks; the timings
// depend on the call, not on the value returned.
struct Counter : engine::Object {
    const char* TypeName() const override { return "Counter"; }
    int64_t total = 0;
    int64_t Add(int64_t v) {
        total += v;
        return total;
    }
    int64_t Total() const { return total; }
};

// ---- hand-written C API versions -------------------------------------------------

// The message handler a hand-written protected call uses to keep the traceback.
int RawTraceback(lua_State* L) {
    // Level 1 starts the trace at the function that raised the error, leaving out this handler
    // itself.
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

int RawAdd(lua_State* L) {
    double a = luaL_checknumber(L, 1);
    double b = luaL_checknumber(L, 2);
    lua_pushnumber(L, a + b);
    return 1;
}

constexpr const char* kRawCounter = "RawCounter";

int RawCounterAdd(lua_State* L) {
    // The userdata block holds a Counter pointer, not a Counter, hence the double indirection.
    // luaL_checkudata raises a Lua error when argument 1 does not carry the metatable registered
    // under this name.
    auto* slot = static_cast<Counter**>(luaL_checkudata(L, 1, kRawCounter));
    lua_Integer v = luaL_checkinteger(L, 2);
    lua_pushinteger(L, (*slot)->Add(v));
    return 1;
}

// Builds a metatable whose __index is a plain table holding Add, then wraps the pointer in a
// userdata. No __gc is set and the pointer is borrowed, so the counter has to outlive the Lua
// state.
void RegisterRaw(lua_State* L, Counter* counter) {
    lua_register(L, "RawAdd", &RawAdd);
    luaL_newmetatable(L, kRawCounter);
    lua_newtable(L);
    lua_pushcfunction(L, &RawCounterAdd);
    lua_setfield(L, -2, "Add");
    // Pops the method table into the metatable below it; the metatable itself stays in the
    // registry after the next pop.
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    auto* slot = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
    *slot = counter;
    luaL_setmetatable(L, kRawCounter);
    lua_setglobal(L, "rawCounter");
}

// The same without properties: member lookup is a plain table.
struct PlainCounter : Counter {
    const char* TypeName() const override { return "PlainCounter"; }
};

void BindBench(LuaEnv& env) {
    env.Class<PlainCounter>("Bench.PlainCounter").Method("Add", &PlainCounter::Add);
    env.Namespace("Bench").Function("Add", &AddNumbers);
    // A class with properties too, so member lookup takes the general path.
    env.Class<Counter>("Bench.Counter").Method("Add", &Counter::Add).Property("total", &Counter::Total);
}

struct Fixture {
    // Both counters are declared before env, so they are destroyed after it and the pointers held
    // by the Lua state stay valid until it closes.
    Counter counter;
    PlainCounter plain;
    LuaEnv env{{&BindBench}};
    Fixture() {
        RegisterRaw(env.state(), &counter);
        (void)env.SetGlobal("counter", &counter);
        (void)env.SetGlobal("plainCounter", &plain);
        (void)env.DoString(R"(
            function StaticLoop(f) local r = 0 for i = 1, 1000 do r = f(i, 2.5) end return r end
            function MethodLoop(o) local r = 0 for i = 1, 1000 do r = o:Add(1) end return r end
            function Callback(a, b, c) return a + b + c end
        )");
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Looks up the loop function and its argument once, outside the timed part. Each iteration enters
// Lua a single time and makes 1000 calls there, so the cost of Invoke is spread thinly over the
// calls being measured.
void RunLoop(benchmark::State& state, const char* loop, const char* arg) {
    LuaEnv& env = TheFixture().env;
    LuaFunction fn = env.GetGlobal<LuaFunction>(loop).value();
    LuaValue target = env.GetGlobal<LuaValue>(arg).value();
    for (auto _ : state) benchmark::DoNotOptimize(fn.Invoke({target}));
    // kCallsPerIteration has to match the literal 1000 in StaticLoop and MethodLoop, or the items
    // per second come out wrong.
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// A native static function (2 numbers in, 1 out) called from Lua.
void BM_StaticCall_Raw(benchmark::State& state) {
    (void)TheFixture().env.DoString("rawAddRef = RawAdd");
    // RunLoop finds its argument by global name, so the alias must be set before this call.
    RunLoop(state, "StaticLoop", "rawAddRef");
}
void BM_StaticCall_Bridge(benchmark::State& state) {
    (void)TheFixture().env.DoString("bridgeAddRef = Bench.Add");
    RunLoop(state, "StaticLoop", "bridgeAddRef");
}

// An instance method on a bound engine object (a weak handle).
void BM_MethodCall_Raw(benchmark::State& state) { RunLoop(state, "MethodLoop", "rawCounter"); }
void BM_MethodCall_Bridge(benchmark::State& state) { RunLoop(state, "MethodLoop", "counter"); }
void BM_MethodCallNoProperties_Bridge(benchmark::State& state) { RunLoop(state, "MethodLoop", "plainCounter"); }

// A Lua callback invoked from native code with 3 arguments, protected with a
// traceback handler (the raw version does the same), result read back.
void BM_Callback_Raw(benchmark::State& state) {
    lua_State* L = TheFixture().env.state();
    lua_getglobal(L, "Callback");
    // luaL_ref pops the function and keeps it in the registry, so the loop fetches it by integer
    // and pays for no global name lookup.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            int top = lua_gettop(L);
            lua_pushcfunction(L, &RawTraceback);
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            lua_pushinteger(L, i);
            lua_pushnumber(L, 2.5);
            lua_pushnumber(L, 0.5);
            // The handler sits at top + 1, below the function. With top = 0 it is at 1, the
            // function at 2 and the arguments at 3 to 5; afterwards the result is at 2, and
            // lua_settop drops it along with the handler.
            if (lua_pcall(L, 3, 1, top + 1) != LUA_OK) state.SkipWithError("callback failed");
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_settop(L, top);
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}
void BM_Callback_Bridge(benchmark::State& state) {
    LuaFunction callback = TheFixture().env.GetGlobal<LuaFunction>("Callback").value();
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) benchmark::DoNotOptimize(callback.Call<double>(i, 2.5, 0.5));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

// The machine may be shared: besides mean and median, report the fastest
// repetition, which is the least disturbed one (run with --benchmark_repetitions).
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
// Expands to the registered benchmark pointer, so further settings such as Unit can be chained
// after it.
#define STOREY_BENCH(fn) BENCHMARK(fn)->ComputeStatistics("min", Fastest)

STOREY_BENCH(BM_StaticCall_Raw);
STOREY_BENCH(BM_StaticCall_Bridge);
STOREY_BENCH(BM_MethodCall_Raw);
STOREY_BENCH(BM_MethodCall_Bridge);
STOREY_BENCH(BM_MethodCallNoProperties_Bridge);
STOREY_BENCH(BM_Callback_Raw);
STOREY_BENCH(BM_Callback_Bridge);

// ---- JSON: rapidjson module vs lua-cjson ---------------------------------------------

// Builds the same ~1 MB document in any state: records with numbers, text, flags, lists.
constexpr const char* kMakeDocument = R"(
    local doc = {}
    for i = 1, 6600 do
        doc[i] = {id = i, name = 'item ' .. i, price = i * 1.25, tags = {'a', 'bb', 'ccc'},
                  active = i % 2 == 0, pos = {x = i / 3, y = -i, z = 0.5}, note = 'caf\u{e9} \u{1F600} "q"'}
    end
    return doc)";

// ready becomes true only as the last step of the constructor, so it stays false when the module
// path is not defined at build time or the module fails to load.
struct JsonStates {
    LuaEnv ours;
    lua_State* cjson = nullptr;
    std::string text;
    bool ready = false;

    JsonStates() {
#ifdef STOREY_LUA53_CJSON
        cjson = luaL_newstate();
        luaL_openlibs(cjson);
        std::string load = std::string("local open = assert(package.loadlib('") + STOREY_LUA53_CJSON +
                           "', 'luaopen_cjson')) cjson = open() doc = (function() " + kMakeDocument + " end)()";
        // The assert in the chunk turns a failed loadlib into an error here. The pointer is
        // cleared after closing so that the destructor does not close the state twice.
        if (luaL_dostring(cjson, load.c_str()) != LUA_OK) {
            lua_close(cjson);
            cjson = nullptr;
            return;
        }
        (void)ours.DoString(std::string("json = require 'rapidjson' doc = (function() ") + kMakeDocument + " end)()");
        // Our encoder produces the text that both decoders read, so they parse identical bytes.
        text = ours.DoString("return json.encode(doc)").value()[0].AsString();
        lua_pushlstring(cjson, text.data(), text.size());
        lua_setglobal(cjson, "text");
        (void)ours.SetGlobal("text", text);
        (void)ours.DoString("function Decode() return json.decode(text) end function Encode() return json.encode(doc) end");
        (void)luaL_dostring(cjson, "function Decode() return cjson.decode(text) end function Encode() return cjson.encode(doc) end");
        ready = true;
#endif
    }
    ~JsonStates() {
        if (cjson) lua_close(cjson);
    }
};

JsonStates& Json() {
    static JsonStates states;
    return states;
}

void RunRaw(benchmark::State& state, const char* fn) {
    JsonStates& js = Json();
    if (!js.ready) {
        state.SkipWithError("lua-cjson not found");
        return;
    }
    lua_State* L = js.cjson;
    for (auto _ : state) {
        lua_getglobal(L, fn);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
        // The protected call leaves exactly one value, either the result or the error message, so
        // one pop balances the stack in both cases.
        lua_pop(L, 1);
    }
    // Encoding is also credited with the size of this shared text, which gives both modules the
    // same byte count per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(js.text.size()));
    state.counters["doc_bytes"] = static_cast<double>(js.text.size());
}

void RunOurs(benchmark::State& state, const char* fn) {
    JsonStates& js = Json();
    if (!js.ready) {
        state.SkipWithError("lua-cjson not found");
        return;
    }
    LuaFunction f = js.ours.GetGlobal<LuaFunction>(fn).value();
    for (auto _ : state) benchmark::DoNotOptimize(f.Invoke({}));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(js.text.size()));
}

void BM_JsonDecode_Cjson(benchmark::State& state) { RunRaw(state, "Decode"); }
void BM_JsonDecode_Rapidjson(benchmark::State& state) { RunOurs(state, "Decode"); }
void BM_JsonEncode_Cjson(benchmark::State& state) { RunRaw(state, "Encode"); }
void BM_JsonEncode_Rapidjson(benchmark::State& state) { RunOurs(state, "Encode"); }

STOREY_BENCH(BM_JsonDecode_Cjson)->Unit(benchmark::kMillisecond);
STOREY_BENCH(BM_JsonDecode_Rapidjson)->Unit(benchmark::kMillisecond);
STOREY_BENCH(BM_JsonEncode_Cjson)->Unit(benchmark::kMillisecond);
STOREY_BENCH(BM_JsonEncode_Rapidjson)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
