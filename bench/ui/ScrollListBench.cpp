// The recycling list (Game::ScrollRectEx) with its callbacks in Lua, at 1,000, 10,000
// and 100,000 rows of one template (100 high, in a 300 x 1000 view):
//
// - BM_ScrollFrame: one whole frame (Engine::Step) while the list scrolls at a constant
//   3,000 units/s (inertia without deceleration, turning at the ends). Counters:
//   lua_calls_per_frame (update and recycle callbacks), max_objects (row objects alive:
//   shown plus idle in the pool, the most seen) against pool (its capacity).
// - BM_UpdateDataChangedCount: UpdateData(false, true) with a count one larger or
//   smaller than the last, the view halfway down the list: every row's layout is
//   invalid and the shown rows are rebuilt.
// - BM_UpdateDataChangedCountSizeCallback: the same with sizes from a native callback,
//   so every row is laid out again row by row (for reference).
// - BM_JumpFarAway: the content moved between the top and the middle, each time further
//   than the view: the shown rows are found by binary search, not by a walk over all rows.
// The targets compare the row counts with each other (the cost must not grow with them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "lua/EngineBindings.h"
#include "lua/UIToolkitBindings.h"
#include "scripting/LuaBridge.h"
#include "ui/UILua.h"
#include "ui/scroll/ScrollRectEx.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using Game::ScrollRectEx;

constexpr float kRow = 100;
constexpr float kViewHeight = 1000;
constexpr float kSpeed = 3000;

const char* kCallbacks = R"lua(
calls = 0
function Update(index, item)
    calls = calls + 1
    local _ = item.anchoredPosition
end
function Recycle(index, item)
    calls = calls + 1
end
)lua";

struct ListFixture {
    explicit ListFixture(int rows) : count(rows) {
        engine::Log::SetConsoleEnabled(false);
        engine::Log::SetEnabled(false);  // "Create New Scroll Item" lines are not what is measured
        engine::RegisterUIComponentTypes();
        Game::RegisterUIComponentTypes();
        engine = std::make_unique<engine::Engine>();
        engine::Time::SetFixedDeltaTime(1000.0f);
        engine::Screen::SetResolution(1080, 1920);
        GameObject* canvas = GameObject::Create("Canvas", nullptr, GameObject::TransformKind::Rect);
        canvas->AddComponent<engine::Canvas>();
        GameObject* view = GameObject::Create("List", canvas->transform(), GameObject::TransformKind::Rect);
        view->rectTransform()->SetSizeDelta({300, kViewHeight});
        view->AddComponent<engine::Image>();
        list = view->AddComponent<ScrollRectEx>();
        GameObject* content = GameObject::Create("Content", view->transform(), GameObject::TransformKind::Rect);
        content->rectTransform()->SetAnchorMin({0, 1});
        content->rectTransform()->SetAnchorMax({1, 1});
        content->rectTransform()->SetSizeDelta({0, 0});
        GameObject* row = GameObject::Create("Row", content->transform(), GameObject::TransformKind::Rect);
        row->rectTransform()->SetSizeDelta({300, kRow});
        row->AddComponent<engine::Image>();
        list->content = content->rectTransform();
        list->movementType = engine::ScrollRect::MovementType::Unrestricted;
        list->inertia = true;
        list->decelerationRate = 1.0f;  // constant speed

        env = std::make_unique<Framework::Lua::LuaEnv>(std::vector<Framework::Lua::Binder>{
            &Framework::Lua::BindEngine, &Framework::Lua::BindUIToolkit, &Game::RegisterUILua});
        if (!env->DoString(kCallbacks, "bench").ok()) throw std::runtime_error("callbacks did not load");
        list->updateFunc = *env->GetGlobal<std::function<void(int, RectTransform*)>>("Update");
        list->recycleFunc = *env->GetGlobal<std::function<void(int, RectTransform*)>>("Recycle");
        list->SetItemCountFunc([this] { return count; });
        if (!list->UpdateData(false, true).ok()) throw std::runtime_error("UpdateData failed");
        engine->Step(1.0f / 60);
    }
    ~ListFixture() {
        env.reset();
        engine.reset();
        engine::Log::SetEnabled(true);
    }
    double LuaCalls() const { return env->GetGlobal<double>("calls").value_or(0); }
    float Y() const { return list->content->anchoredPosition().y; }
    size_t Objects() const { return list->ShownItemCount() + list->GetPool("Row")->idleCount(); }

    int count;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Framework::Lua::LuaEnv> env;
    ScrollRectEx* list = nullptr;
};

void BM_ScrollFrame(benchmark::State& state) {
    ListFixture f(static_cast<int>(state.range(0)));
    const float end = static_cast<float>(f.count) * kRow - kViewHeight;
    f.list->SetVelocity({0, kSpeed});
    const double callsBefore = f.LuaCalls();
    size_t maxObjects = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        f.engine->Step(1.0f / 60);
        ++frames;
        const float y = f.Y();
        if (y >= end && f.list->velocity().y > 0) f.list->SetVelocity({0, -kSpeed});
        if (y <= 0 && f.list->velocity().y < 0) f.list->SetVelocity({0, kSpeed});
        maxObjects = std::max(maxObjects, f.Objects());
    }
    state.counters["lua_calls_per_frame"] = (f.LuaCalls() - callsBefore) / static_cast<double>(frames);
    state.counters["max_objects"] = static_cast<double>(maxObjects);
    state.counters["pool"] = f.list->GetPool("Row")->capacity();
}
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void UpdateDataChangedCount(benchmark::State& state, bool sizeCallback) {
    ListFixture f(static_cast<int>(state.range(0)));
    if (sizeCallback) f.list->SetItemSizeFunc([](int) { return Vector2(300, kRow); });
    const int rows = f.count;
    if (!f.list->UpdateData(true, true).ok()) state.SkipWithError("UpdateData failed");
    f.list->ScrollToPos({0, static_cast<float>(rows / 2) * kRow});
    bool grow = true;
    for (auto _ : state) {
        f.count = grow ? rows + 1 : rows;
        grow = !grow;
        if (!f.list->UpdateData(false, true).ok()) state.SkipWithError("UpdateData failed");
    }
}
void BM_UpdateDataChangedCount(benchmark::State& state) { UpdateDataChangedCount(state, false); }
void BM_UpdateDataChangedCountSizeCallback(benchmark::State& state) { UpdateDataChangedCount(state, true); }
BENCHMARK(BM_UpdateDataChangedCount)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateDataChangedCountSizeCallback)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_JumpFarAway(benchmark::State& state) {
    ListFixture f(static_cast<int>(state.range(0)));
    f.list->SetVelocity({});
    bool far = true;
    for (auto _ : state) {
        f.list->SetVerticalNormalizedPosition(far ? 0.5f : 1.0f);  // 1 is the top
        far = !far;
    }
}
BENCHMARK(BM_JumpFarAway)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
