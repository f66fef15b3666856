#pragma once
// Shared set-up of the UI tests: helpers that build an overlay canvas with a
// raycaster, an event system and rectangles; fixtures with a fresh engine with an
// 800 x 600 screen and the UI component types registered, which also drive the
// pointer frame by frame.
// UIEngineTest keeps the engine's own fixed step; UITest (the toolkit's tests) sets
// it so long that no fixed step runs between frames.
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
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UISystem.h"

namespace uitest {

// An overlay canvas (one unit per pixel) with a raycaster.
inline engine::Canvas* MakeCanvas(const std::string& name = "Canvas") {
    auto* go = engine::GameObject::Create(name, nullptr, engine::GameObject::TransformKind::Rect);
    auto* canvas = go->AddComponent<engine::Canvas>();
    go->AddComponent<engine::GraphicRaycaster>();
    return canvas;
}
// An event system with the standalone input module (touches, mouse, keys).
inline engine::EventSystem* MakeEventSystem() {
    auto* go = engine::GameObject::Create("EventSystem");
    auto* es = go->AddComponent<engine::EventSystem>();
    go->AddComponent<engine::StandaloneInputModule>();
    return es;
}
// A rectangle anchored at its parent's lower-left corner: `r` is its rectangle in
// the parent's space measured from that corner (pivot at its centre).
inline engine::GameObject* MakeRect(const std::string& name, engine::Transform* parent, engine::Rect r) {
    auto* go = engine::GameObject::Create(name, parent, engine::GameObject::TransformKind::Rect);
    auto* rt = go->rectTransform();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({r.width, r.height});
    rt->SetAnchoredPosition({r.x + r.width / 2, r.y + r.height / 2});
    return go;
}
inline engine::Image* MakeImage(const std::string& name, engine::Transform* parent, engine::Rect r,
                                engine::Color color = engine::Color::White()) {
    auto* img = MakeRect(name, parent, r)->AddComponent<engine::Image>();
    img->SetColor(color);
    return img;
}

class UIEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        RegisterComponentTypes();
        engine_ = std::make_unique<engine::Engine>();
        engine::Screen::SetResolution(800, 600);
    }
    // A fixture whose tests use component types of a higher layer registers them here too.
    virtual void RegisterComponentTypes() { engine::RegisterUIComponentTypes(); }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) engine_->Step(dt);
    }

    static engine::Canvas* MakeCanvas(const std::string& name = "Canvas") { return uitest::MakeCanvas(name); }
    static engine::EventSystem* MakeEventSystem() { return uitest::MakeEventSystem(); }
    static engine::GameObject* MakeRect(const std::string& name, engine::Transform* parent, engine::Rect r) {
        return uitest::MakeRect(name, parent, r);
    }
    static engine::Image* MakeImage(const std::string& name, engine::Transform* parent, engine::Rect r,
                                    engine::Color color = engine::Color::White()) {
        return uitest::MakeImage(name, parent, r, color);
    }

    // One frame each: press, the moves, release.
    void TouchPath(const std::vector<engine::Vector2>& points, int finger = 0) {
        engine::InputInjector::TouchBegan(finger, points.front());
        Step();
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            engine::InputInjector::TouchMoved(finger, points[i]);
            Step();
        }
        engine::InputInjector::TouchEnded(finger, points.back());
        Step();
    }
    void Tap(engine::Vector2 p, int finger = 0) { TouchPath({p, p}, finger); }

    std::unique_ptr<engine::Engine> engine_;
};

class UITest : public UIEngineTest {
  protected:
    void SetUp() override {
        UIEngineTest::SetUp();
        engine::Time::SetFixedDeltaTime(1000.0f);
    }
};

}  // namespace uitest
