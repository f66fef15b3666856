#pragma once
// Set-up shared by the tests of the UI components: an engine with the toolkit's and
// the module's types registered, a screen of a chosen size, an overlay canvas (one unit
// per pixel, origin at the screen's lower-left corner) and rectangles placed on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UISystem.h"
#include "scene/SceneLua.h"
#include "ui/UILua.h"

namespace uicomp {

// The run's summary line that starts with `start` ("" when there is none).
inline std::string SummaryLine(const std::string& start) {
    for (const std::string& line : engine::RunReport::Lines())
        if (line.rfind(start, 0) == 0) return line;
    return "";
}

class UIComponentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        Common::Utils::RegisterSceneComponentTypes();
        Game::RegisterUIComponentTypes();
        engine::EngineOptions options;
        options.loadSettingsFiles = false;
        engine_ = std::make_unique<engine::Engine>(options);
        engine::Screen::SetResolution(800, 600);
    }
    void TearDown() override {
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(1.0f / 60.0f);
    }

    // An overlay canvas with a raycaster.
    static engine::Canvas* MakeCanvas() {
        auto* go = engine::GameObject::Create("Canvas", nullptr, engine::GameObject::TransformKind::Rect);
        go->AddComponent<engine::GraphicRaycaster>();
        return go->AddComponent<engine::Canvas>();
    }
    // A rectangle of `size` centred at `center` of its parent's lower-left corner (pivot
    // at its centre unless given).
    static engine::GameObject* MakeRect(const std::string& name, engine::Transform* parent, engine::Vector2 center,
                                        engine::Vector2 size, engine::Vector2 pivot = {0.5f, 0.5f}) {
        auto* go = engine::GameObject::Create(name, parent, engine::GameObject::TransformKind::Rect);
        auto* rt = go->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(center);
        return go;
    }
    static engine::EventSystem* MakeEventSystem() {
        auto* go = engine::GameObject::Create("EventSystem");
        go->AddComponent<engine::StandaloneInputModule>();
        return go->AddComponent<engine::EventSystem>();
    }
    // A press and release of the left button at `p`, a frame each.
    void Click(engine::Vector2 p) {
        engine::InputInjector::MoveMouse(p);
        engine::InputInjector::PressMouse(0);
        Step();
        engine::InputInjector::ReleaseMouse(0);
        Step();
    }

    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace uicomp
