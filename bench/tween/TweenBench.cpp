// 10,000 position tweens running at once, stepped as one frame's tween phase
// (TweenManager::Update), against a plain loop that applies the same easing to
// 10,000 vectors (advance the time, ease it, interpolate, store). The tweens
// write world positions of top-level transforms; the plain loop writes into an
// array. Report: ns per tween = time per iteration / 10,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/common/QuietEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweener.h"

namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that no tween ends while the benchmark runs.
constexpr float kDuration = 1.0e6f;
constexpr engine::tween::Ease kEase = engine::tween::Ease::OutQuad;

using EngineFixture = storeybench::QuietEngine;

engine::Vector3 EndOf(int i) { return {static_cast<float>(i % 100), static_cast<float>(i / 100), 1.0f}; }

void BM_PositionTweens(benchmark::State& state) {
    EngineFixture f;
    for (int i = 0; i < kTweens; ++i) {
        auto* t = engine::GameObject::Create("T")->transform();
        engine::tween::Move(t, EndOf(i), kDuration)->SetEase(kEase);
    }
    auto& manager = engine::tween::TweenManager::Current();
    manager.Update(kFrame);  // every tween reads its start values
    for (auto _ : state) manager.Update(kFrame);
    if (manager.PlayingCount() != static_cast<size_t>(kTweens)) state.SkipWithError("tweens ended early");
    state.counters["ns_per_tween"] =
        benchmark::Counter(kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PositionTweens)->Unit(benchmark::kMicrosecond);

void BM_PlainEasingLoop(benchmark::State& state) {
    struct Item {
        engine::Vector3 start, change;
        double elapsed = 0;
    };
    std::vector<Item> items(kTweens);
    std::vector<engine::Vector3> out(kTweens);
    for (int i = 0; i < kTweens; ++i) items[static_cast<size_t>(i)] = {{}, EndOf(i), 0};
    for (auto _ : state) {
        for (size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            item.elapsed += kFrame;
            const float e = engine::tween::Evaluate(kEase, static_cast<float>(item.elapsed / kDuration));
            out[i] = item.start + item.change * e;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_tween"] =
        benchmark::Counter(kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainEasingLoop)->Unit(benchmark::kMicrosecond);

// For reference: the plain loop writing into the same kind of transforms the
// tweens move (world position of top-level objects), through raw pointers.
void BM_PlainEasingLoopIntoTransforms(benchmark::State& state) {
    EngineFixture f;
    struct Item {
        engine::Transform* transform;
        engine::Vector3 start, change;
        double elapsed = 0;
    };
    std::vector<Item> items;
    items.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i)
        items.push_back({engine::GameObject::Create("T")->transform(), {}, EndOf(i), 0});
    for (auto _ : state) {
        for (Item& item : items) {
            item.elapsed += kFrame;
            const float e = engine::tween::Evaluate(kEase, static_cast<float>(item.elapsed / kDuration));
            item.transform->SetPosition(item.start + item.change * e);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_tween"] =
        benchmark::Counter(kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainEasingLoopIntoTransforms)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
