// Per-frame cost of the UI phase and of hit testing on a canvas of 1,000 images laid
// out by a grid group, each against a plain loop doing the bare work on the same
// rectangles: placing every cell directly (the layout pass's output), and testing
// every rectangle against the point (what a raycast must at least do). Frames where
// nothing changed, where one cell changed its size (the grid lays out again), and
// where the whole canvas is marked (every layout rebuilt, as every frame once did).
// Report: ns per element = time per iteration / 1,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/snapshot/UISnapshot.h"

namespace {

// Number of cells the fixture builds, and the per-iteration item count that four of the benchmarks
// report.
constexpr int kElements = 1000;

// Scene shared by the benchmarks. Each one builds its own copy before its timed loop, so setup and
// teardown stay out of the measured time.
struct UIFixture {
    UIFixture() {
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        engine = std::make_unique<engine::Engine>();
        engine::Screen::SetResolution(1080, 1920);
        auto* canvasGo =
            engine::GameObject::Create("Canvas", nullptr, engine::GameObject::TransformKind::Rect);
        canvasGo->AddComponent<engine::Canvas>();
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        eventSystem = es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        grid = engine::GameObject::Create("Grid", canvasGo->transform(),
                                          engine::GameObject::TransformKind::Rect);
        // Anchors at opposite corners with a zero size delta make the grid fill its parent.
        grid->rectTransform()->SetAnchorMin({0, 0});
        grid->rectTransform()->SetAnchorMax({1, 1});
        grid->rectTransform()->SetSizeDelta({0, 0});
        auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
        // A 40-unit cell plus a 2-unit gap gives a pitch of 42. BM_PlaceCellsDirectly repeats
        // these numbers as literals, so change both together.
        layout->cellSize = {40, 40};
        layout->spacing = {2, 2};
        for (int i = 0; i < kElements; ++i) {
            auto* cell = engine::GameObject::Create("Cell", grid->transform(),
                                                    engine::GameObject::TransformKind::Rect);
            cell->AddComponent<engine::Image>();
            // Every fourth cell also gets a Button: i = 0, 4, ... 996, which is 250 of the 1,000.
            if (i % 4 == 0) cell->AddComponent<engine::Button>();
            cells.push_back(cell->rectTransform());
        }
        // One frame runs before any timing, so the first layout is not measured and
        // BM_PlaceCellsDirectly can read the grid's width.
        engine->Step();
    }
    ~UIFixture() {
        // The engine goes first, while console logging is still off, so its teardown stays quiet
        // too.
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine;
    // Plain pointers into the engine's scene, for use only while the fixture's engine is alive.
    engine::EventSystem* eventSystem = nullptr;
    engine::GameObject* grid = nullptr;
    std::vector<engine::RectTransform*> cells;
};

void BM_UIFrameWithGridLayout(benchmark::State& state) {
    UIFixture f;
    // The loop changes nothing in the scene between steps, so this times frames over a canvas it
    // leaves untouched.
    for (auto _ : state) f.engine->Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UIFrameWithGridLayout);

// One cell of the 1,000 gets a new size every frame: its layout root, the grid, is laid
// out again (the grid gives the cell its size back).
void BM_UIFrameOneCellChanged(benchmark::State& state) {
    UIFixture f;
    engine::RectTransform* cell = f.cells[kElements / 2];
    for (auto _ : state) {
        cell->SetSizeDelta({41, 41});
        f.engine->Step(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UIFrameOneCellChanged);

// The canvas is marked every frame: the whole layout is rebuilt, as every frame once did.
void BM_UIFrameFullRelayout(benchmark::State& state) {
    UIFixture f;
    engine::RectTransform* canvas = f.grid->transform()->parent()->gameObject()->rectTransform();
    for (auto _ : state) {
        engine::LayoutRebuilder::MarkLayoutForRebuild(canvas);
        f.engine->Step(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UIFrameFullRelayout);

void BM_PlaceCellsDirectly(benchmark::State& state) {
    UIFixture f;
    const float width = f.grid->rectTransform()->rect().width;
    // n columns take 42n - 2 units, as the last has no gap after it, hence the + 2. A width of
    // 1080 gives 1082 / 42, cut to 25.
    const int columns = static_cast<int>((width + 2) / 42);
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            engine::RectTransform* rt = f.cells[static_cast<size_t>(i)];
            // Anchored to the parent's top left corner, so x grows to the right and rows go down
            // as negative y. The 20 is half a cell. With 25 columns, cell 26 is in column 1 of row
            // 1 and lands at (62, -62).
            rt->SetAnchorMin({0, 1});
            rt->SetAnchorMax({0, 1});
            rt->SetSizeDelta({40, 40});
            rt->SetAnchoredPosition(
                {static_cast<float>(i % columns) * 42 + 20, -static_cast<float>(i / columns) * 42 - 20});
        }
        // Makes the compiler treat the writes as observed, so it cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PlaceCellsDirectly);

void BM_RaycastAll(benchmark::State& state) {
    UIFixture f;
    engine::PointerEventData data(f.eventSystem);
    // Same point as in BM_ContainsLoop, so that the two timings can be compared.
    data.position = {500, 1500};
    std::vector<engine::RaycastResult> results;
    for (auto _ : state) {
        f.eventSystem->RaycastAll(data, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_RaycastAll);

void BM_ContainsLoop(benchmark::State& state) {
    UIFixture f;
    const engine::Vector2 p{500, 1500};
    for (auto _ : state) {
        int hits = 0;
        // There is no early exit: every rectangle is tested even after a hit.
        for (engine::RectTransform* rt : f.cells)
            hits += engine::RectTransformUtility::RectangleContainsScreenPoint(rt, p, nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ContainsLoop);

// No item count is set here, so the result is milliseconds per whole image. The size in the name
// matches the resolution set by the fixture.
void BM_Snapshot1080x1920(benchmark::State& state) {
    UIFixture f;
    for (auto _ : state) {
        auto img = engine::RenderUISnapshot();
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_Snapshot1080x1920)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
