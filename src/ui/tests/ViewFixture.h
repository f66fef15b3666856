#pragma once
// The UI engine fixture with the game's UI component types registered too, an
// overlay canvas (one unit per pixel) with a raycaster and an event system made
// for each test, and a finger that drags and holds.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/testing/UITestSupport.h"
#include "ui/UILua.h"

namespace uiview {

class ViewTest : public uitest::UIEngineTest {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        UIEngineTest::SetUp();
        canvas_ = MakeCanvas();
        MakeEventSystem();
    }
    void RegisterComponentTypes() override {
        UIEngineTest::RegisterComponentTypes();
        Game::RegisterUIComponentTypes();
    }

    engine::Transform* canvas() const { return canvas_->transform(); }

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

    engine::Canvas* canvas_ = nullptr;
};

}  // namespace uiview
