// Finding the main camera and the list of cameras in a scene of 2,000 objects with
// two cameras (one tagged "MainCamera"), as UI followers and raycasts ask for it
// every frame: `Camera::main()` / `Camera::allCameras()` against the walk over every
// object they did before (`FindObjectsOfType<Camera>` and a tag comparison).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/common/QuietEngine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace {

constexpr int kObjects = 2000;

struct CameraScene : storeybench::QuietEngine {
    CameraScene() {
        for (int i = 0; i < kObjects; ++i) engine::GameObject::Create("Prop");
        engine::GameObject::Create("UI Camera")->AddComponent<engine::Camera>();
        engine::GameObject* main = engine::GameObject::Create("Main Camera");
        main->SetTag("MainCamera");
        main->AddComponent<engine::Camera>();
    }
};

void BM_CameraMain(benchmark::State& state) {
    CameraScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(engine::Camera::main());
}
BENCHMARK(BM_CameraMain);

void BM_WalkForMainCamera(benchmark::State& state) {
    CameraScene scene;
    for (auto _ : state) {
        engine::Camera* found = nullptr;
        for (engine::Camera* c : engine::GameObject::FindObjectsOfType<engine::Camera>())
            if (c->enabled() && c->gameObject()->CompareTag("MainCamera")) {
                found = c;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_WalkForMainCamera);

void BM_AllCameras(benchmark::State& state) {
    CameraScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(engine::Camera::allCameras());
}
BENCHMARK(BM_AllCameras);

void BM_WalkForAllCameras(benchmark::State& state) {
    CameraScene scene;
    for (auto _ : state) {
        std::vector<engine::Camera*> out;
        for (engine::Camera* c : engine::GameObject::FindObjectsOfType<engine::Camera>())
            if (c->enabled()) out.push_back(c);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_WalkForAllCameras);

}  // namespace

BENCHMARK_MAIN();
