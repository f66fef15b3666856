// Per-frame dispatch cost: 10,000 behaviours stepped by Engine::Step and 10,000
// IUpdateable entries walked by UpdateManager inside Engine::Step, each against a
// plain loop of virtual calls over the very same objects (same memory layout, same
// work per call). The engine figures include the whole frame's fixed overhead. Also
// component type checks against dynamic_cast. The sample's frame cost is measured
// from outside the program by sample_frame_cpu.py beside this file.
// Report: ns per entry = time per iteration / 10,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/common/QuietEngine.h"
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

using EngineFixture = storeybench::QuietEngine;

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

// Component type checks: GetComponent<I>() for an interface implemented by the last of
// three components on each of 10,000 objects (the engine's per-type tables), against the
// same search with dynamic_cast over the same components.
struct IProbe {
    virtual ~IProbe() = default;
    virtual int Probe() const = 0;
};
class PlainPart : public engine::Behaviour {
    STOREY_COMPONENT(PlainPart)
};
class OtherPart : public engine::Behaviour {
    STOREY_COMPONENT(OtherPart)
};
class ProbePart : public engine::Behaviour, public IProbe {
    STOREY_COMPONENT(ProbePart)

public:
    int Probe() const override { return 1; }
};

std::vector<engine::GameObject*> MakeProbed() {
    std::vector<engine::GameObject*> out;
    for (int i = 0; i < kEntries; ++i) {
        engine::GameObject* go = engine::GameObject::Create("P");
        go->AddComponent<PlainPart>();
        go->AddComponent<OtherPart>();
        go->AddComponent<ProbePart>();
        out.push_back(go);
    }
    return out;
}

void BM_GetComponentInterface(benchmark::State& state) {
    EngineFixture f;
    const auto objects = MakeProbed();
    int64_t found = 0;
    for (auto _ : state)
        for (engine::GameObject* go : objects)
            if (IProbe* p = go->GetComponent<IProbe>()) found += p->Probe();
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetComponentInterface)->Unit(benchmark::kMicrosecond);

void BM_DynamicCastLoop(benchmark::State& state) {
    EngineFixture f;
    const auto objects = MakeProbed();
    int64_t found = 0;
    for (auto _ : state)
        for (engine::GameObject* go : objects)
            for (size_t i = 0; i < go->componentCount(); ++i) {
                engine::Component* c = go->componentAt(i);
                if (c->IsDestroyPending()) continue;
                if (auto* p = dynamic_cast<IProbe*>(c)) {
                    found += p->Probe();
                    break;
                }
            }
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_entry"] =
        benchmark::Counter(kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DynamicCastLoop)->Unit(benchmark::kMicrosecond);

// The frame's own fixed cost, without entries (for reading the figures above).
void BM_EmptyEngineStep(benchmark::State& state) {
    EngineFixture f;
    for (auto _ : state) f.engine->Step();
}
BENCHMARK(BM_EmptyEngineStep);

}  // namespace

BENCHMARK_MAIN();
