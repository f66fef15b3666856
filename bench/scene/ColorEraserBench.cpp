// The colour eraser's pixel work against a plain loop over the same pixels:
//   - a frame's stroke: 7 brush stamps of 40 x 40 on a 1024 x 1024 mask (each stamp
//     converts its screen point, clears and counts the pixels, uploads the mask, hands
//     it to the material and checks the share) / 7 bare square loops that clear and
//     count the same pixels of a plain pixel array;
//   - a full recount of a 2048 x 2048 replacement mask (SetEraseTexture) / a bare loop
//     counting the transparent pixels of the same array.
// The stamps sweep the mask square by square, as the plain loops do, so both see the
// same mix of opaque and already cleared pixels. The share is never reached
// (finishPercent above 1), so no stamp clears the whole cover.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"
#include "scene/SceneLua.h"
#include "scene/eraser/ColorEraser.h"

namespace {

constexpr int kMask = 1024;
constexpr int kBrush = 40;
constexpr int kStampsPerFrame = 7;
constexpr int kSquaresPerSide = kMask / kBrush;  // 25: the sweep's grid

// Where stamp `n` of the sweep lands: the lower-left mask pixel of its square.
void SquareOf(int64_t n, int& x, int& y) {
    const int64_t cell = n % (kSquaresPerSide * kSquaresPerSide);
    x = static_cast<int>(cell % kSquaresPerSide) * kBrush;
    y = static_cast<int>(cell / kSquaresPerSide) * kBrush;
}

struct EraserFixture {
    explicit EraserFixture(int side) {
        engine::Log::SetConsoleEnabled(false);
        Common::Utils::RegisterSceneComponentTypes();
        engine = std::make_unique<engine::Engine>();
        auto* ui = engine::GameObject::Create("UICanvas", nullptr, engine::GameObject::TransformKind::Rect);
        ui->SetTag(ColorEraser::TAG_CANVAS_UI);
        ui->AddComponent<engine::Canvas>();
        auto* card = engine::GameObject::Create("Card", ui->transform(), engine::GameObject::TransformKind::Rect);
        card->SetActive(false);
        card->rectTransform()->SetSizeDelta({static_cast<float>(side), static_cast<float>(side)});
        auto* image = card->AddComponent<engine::Image>();
        auto picture = engine::Texture2D::Create(side, side);
        image->SetSprite(engine::Sprite::Create(picture, {0, 0, static_cast<float>(side), static_cast<float>(side)}));
        eraser = card->AddComponent<ColorEraser>();
        eraser->image = engine::Handle<engine::Image>(image);
        eraser->finishPercent = 2.0f;
        card->SetActive(true);
        engine->Step();
        const engine::Vector3 centre = card->transform()->position();
        // Screen point of mask pixel (0, 0)'s stamp centre: the card's lower-left corner plus half a brush.
        origin = {centre.x - static_cast<float>(side / 2) + static_cast<float>(kBrush / 2),
                  centre.y - static_cast<float>(side / 2) + static_cast<float>(kBrush / 2)};
    }
    ~EraserFixture() {
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    std::unique_ptr<engine::Engine> engine;
    ColorEraser* eraser = nullptr;
    engine::Vector2 origin;
};

void BM_EraserSevenStampsOn1024(benchmark::State& state) {
    EraserFixture f(kMask);
    int64_t n = 0;
    for (auto _ : state) {
        for (int s = 0; s < kStampsPerFrame; ++s, ++n) {
            int x = 0, y = 0;
            SquareOf(n, x, y);
            f.eraser->Stamp({f.origin.x + static_cast<float>(x), f.origin.y + static_cast<float>(y)});
        }
        benchmark::DoNotOptimize(f.eraser->eraseLength);
    }
    state.counters["erased"] = static_cast<double>(f.eraser->eraseLength);
}
BENCHMARK(BM_EraserSevenStampsOn1024);

void BM_PlainLoopSevenSquaresOn1024(benchmark::State& state) {
    std::vector<engine::Color32> pixels(static_cast<size_t>(kMask) * kMask, engine::Color32{255, 255, 255, 255});
    int64_t erased = 0;
    int64_t n = 0;
    for (auto _ : state) {
        for (int s = 0; s < kStampsPerFrame; ++s, ++n) {
            int x0 = 0, y0 = 0;
            SquareOf(n, x0, y0);
            for (int j = y0; j < y0 + kBrush; ++j)
                for (int i = x0; i < x0 + kBrush; ++i) {
                    engine::Color32& px = pixels[static_cast<size_t>(j) * kMask + static_cast<size_t>(i)];
                    if (px.a != 0) {
                        px.a = 0;
                        ++erased;
                    }
                }
        }
        benchmark::DoNotOptimize(erased);
        benchmark::ClobberMemory();
    }
    state.counters["erased"] = static_cast<double>(erased);
}
BENCHMARK(BM_PlainLoopSevenSquaresOn1024);

// Half the pixels transparent, in stripes, so the count has work on both sides.
std::vector<engine::Color32> Striped(int side) {
    std::vector<engine::Color32> pixels(static_cast<size_t>(side) * side, engine::Color32{10, 20, 30, 255});
    for (size_t i = 0; i < pixels.size(); i += 2) pixels[i].a = 0;
    return pixels;
}

void BM_EraserRecount2048(benchmark::State& state) {
    constexpr int kSide = 2048;
    EraserFixture f(kSide);
    auto mask = engine::Texture2D::Create(kSide, kSide);
    mask->SetPixels(kSide, kSide, Striped(kSide));
    for (auto _ : state) {
        f.eraser->SetEraseTexture(mask);
        benchmark::DoNotOptimize(f.eraser->eraseLength);
    }
}
BENCHMARK(BM_EraserRecount2048)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopRecount2048(benchmark::State& state) {
    const std::vector<engine::Color32> pixels = Striped(2048);
    for (auto _ : state) {
        int64_t erased = 0;
        for (const engine::Color32& px : pixels) erased += px.a == 0;
        benchmark::DoNotOptimize(erased);
    }
}
BENCHMARK(BM_PlainLoopRecount2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
