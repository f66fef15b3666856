#pragma once
// A fresh engine with an 800 x 600 screen, an overlay canvas (one unit per pixel)
// with a raycaster, an event system, the UI component types registered, and
// helpers that build rectangles and drive a finger frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UISystem.h"
#include "ui/UILua.h"

namespace uiview {

class ViewTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        Game::RegisterUIComponentTypes();
        engine_ = std::make_unique<engine::Engine>();
        engine::Screen::SetResolution(800, 600);
        auto* go = engine::GameObject::Create("Canvas", nullptr, engine::GameObject::TransformKind::Rect);
        canvas_ = go->AddComponent<engine::Canvas>();
        go->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    void Step(int frames = 1, float dt = kDt) {
        for (int i = 0; i < frames; ++i) engine_->Step(dt);
    }
    engine::Transform* canvas() const { return canvas_->transform(); }

    // A rectangle anchored at its parent's lower-left corner: `r` is its place in the
    // parent measured from that corner (pivot at its centre).
    static engine::GameObject* MakeRect(const std::string& name, engine::Transform* parent, engine::Rect r) {
        auto* go = engine::GameObject::Create(name, parent, engine::GameObject::TransformKind::Rect);
        auto* rt = go->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0.5f, 0.5f});
        rt->SetSizeDelta({r.width, r.height});
        rt->SetAnchoredPosition({r.x + r.width / 2, r.y + r.height / 2});
        return go;
    }

    // A finger: down at the first point, one frame per further point, held still for
    // `hold` frames at the last, then lifted there.
    void Drag(const std::vector<engine::Vector2>& points, int hold = 0, int finger = 0) {
        engine::InputInjector::TouchBegan(finger, points.front());
        Step();
        for (size_t i = 1; i < points.size(); ++i) {
            engine::InputInjector::TouchMoved(finger, points[i]);
            Step();
        }
        for (int i = 0; i < hold; ++i) {
            engine::InputInjector::TouchStationary(finger, points.back());
            Step();
        }
        engine::InputInjector::TouchEnded(finger, points.back());
        Step();
    }
    // Points from `from` to `to` in `steps` equal moves.
    static std::vector<engine::Vector2> Line(engine::Vector2 from, engine::Vector2 to, int steps) {
        std::vector<engine::Vector2> out{from};
        for (int i = 1; i <= steps; ++i) out.push_back(from + (to - from) * (static_cast<float>(i) / steps));
        return out;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::Canvas* canvas_ = nullptr;
};

}  // namespace uiview
