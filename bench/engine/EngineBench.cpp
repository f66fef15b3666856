// Per-frame dispatch cost: 10,000 behaviours stepped by Engine::Step and 10,000
// IUpdateable entries walked by UpdateManager inside Engine::Step, each against a
// plain loop of virtual calls over the very same objects (same memory layout, same
// work per call). The engine figures include the whole frame's fixed overhead.
// Report: ns per entry = time per iteration / 10,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "common/UpdateManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

constexpr int kEntries = 10000;

class Spinner : public engine::Behaviour {
    STOREY_COMPONENT(Spinner)

public:
    uint64_t count = 0;
    void Update() override { ++count; }  // public so the baseline can call it directly
};

struct Tick : IUpdateable {
    uint64_t count = 0;
    void OnUpdate() override { ++count; }
};

struct EngineFixture {
    EngineFixture() {
        engine::Log::SetConsoleEnabled(false);
        engine = std::make_unique<engine::Engine>();
    }
    ~EngineFixture() {
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine;
};

std::vector<Spinner*> MakeSpinners() {
    std::vector<Spinner*> out;
    out.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) out.push_back(engine::GameObject::Create("S")->AddComponent<Spinner>());
    return out;
}

void BM_BehavioursEngineStep(benchmark::State& state) {
    EngineFixture f;
    auto spinners = MakeSpinners();
    f.engine->Step();  // Start runs in the first frame
    for (auto _ : state) f.engine->Step();
    benchmark::DoNotOptimize(spinners.front()->count);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BehavioursEngineStep)->Unit(benchmark::kMicrosecond);

void BM_BehavioursPlainVirtualLoop(benchmark::State& state) {
    EngineFixture f;
    auto spinners = MakeSpinners();
    std::vector<engine::Behaviour*> base(spinners.begin(), spinners.end());
    for (auto _ : state) {
        for (engine::Behaviour* b : base) static_cast<Spinner*>(b)->Update();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(spinners.front()->count);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BehavioursPlainVirtualLoop)->Unit(benchmark::kMicrosecond);

void BM_UpdateablesEngineStep(benchmark::State& state) {
    std::vector<std::unique_ptr<Tick>> ticks;  // outlive the engine: no unregistering at teardown
    EngineFixture f;
    UpdateManager* manager = UpdateManager::Instance();
    for (int i = 0; i < kEntries; ++i) {
        ticks.push_back(std::make_unique<Tick>());
        manager->RegUpdate(ticks.back().get());
    }
    f.engine->Step();
    for (auto _ : state) f.engine->Step();
    benchmark::DoNotOptimize(ticks.front()->count);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateablesEngineStep)->Unit(benchmark::kMicrosecond);

void BM_UpdateablesPlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Tick>> ticks;
    std::vector<IUpdateable*> list;
    for (int i = 0; i < kEntries; ++i) {
        ticks.push_back(std::make_unique<Tick>());
        list.push_back(ticks.back().get());
    }
    for (auto _ : state) {
        for (size_t i = list.size(); i-- > 0;) list[i]->OnUpdate();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(ticks.front()->count);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateablesPlainVirtualLoop)->Unit(benchmark::kMicrosecond);

// The frame's own fixed cost, without entries (for reading the figures above).
void BM_EmptyEngineStep(benchmark::State& state) {
    EngineFixture f;
    for (auto _ : state) f.engine->Step();
}
BENCHMARK(BM_EmptyEngineStep);

}  // namespace

BENCHMARK_MAIN();
