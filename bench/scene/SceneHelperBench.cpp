// The scene helper's recursive child search.
//
// BM_FindTheChild_Recursive: SceneHelper::FindTheChild(root, "Target", true) on a tree of
// 10,000 objects (every object has up to 10 children, 4 levels deep) where the only
// object named "Target" is the last one a depth-first walk reaches (the whole tree is
// searched). BM_FindTheChild_PlainWalk: a plain recursive depth-first walk over the same
// transforms comparing each object's name, stopping at the first match.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scene/SceneHelper.h"

namespace {

constexpr int kNodes = 10000;

struct Tree {
    Tree() {
        engine::Log::SetConsoleEnabled(false);
        engine::EngineOptions options;
        options.loadSettingsFiles = false;
        engine = std::make_unique<engine::Engine>(options);
        root = engine::GameObject::Create("Root");
        int made = 1;
        Grow(root->transform(), 1, made);
        // The last object in depth-first order carries the name searched for.
        engine::Transform* last = root->transform();
        while (last->childCount() > 0) last = last->GetChild(last->childCount() - 1);
        last->gameObject()->SetName("Target");
        target = last;
    }
    void Grow(engine::Transform* parent, int depth, int& made) {
        if (depth > 4) return;
        for (int i = 0; i < 10 && made < kNodes; ++i) {
            engine::GameObject* child = engine::GameObject::Create("Node" + std::to_string(made++), parent);
            Grow(child->transform(), depth + 1, made);
        }
    }
    std::unique_ptr<engine::Engine> engine;
    engine::GameObject* root = nullptr;
    engine::Transform* target = nullptr;
};

Tree& Shared() {
    static Tree tree;
    return tree;
}

const engine::Transform* Walk(const engine::Transform* t, std::string_view name) {
    for (const engine::Transform* child : t->children()) {
        if (child->gameObject()->name() == name) return child;
        if (const engine::Transform* hit = Walk(child, name)) return hit;
    }
    return nullptr;
}

void BM_FindTheChild_Recursive(benchmark::State& state) {
    Tree& tree = Shared();
    for (auto _ : state) {
        engine::Transform* hit = Common::Utils::SceneHelper::FindTheChild(tree.root, "Target", true);
        if (hit != tree.target) state.SkipWithError("wrong object");
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FindTheChild_Recursive)->Unit(benchmark::kMicrosecond);

void BM_FindTheChild_PlainWalk(benchmark::State& state) {
    Tree& tree = Shared();
    for (auto _ : state) {
        const engine::Transform* hit = Walk(tree.root->transform(), "Target");
        if (hit != tree.target) state.SkipWithError("wrong object");
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FindTheChild_PlainWalk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
