#include <cmath>

#include "engine/ui/testing/UITestSupport.h"
#include "engine/ui/ScrollRect.h"

namespace uitest {
namespace {

using engine::GameObject;
using engine::ScrollRect;
using engine::Vector2;

// A 400 x 300 view at (100, 100) with 400 x 600 content whose top sits on the view's top.
class Scrolling : public UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        engine::Canvas* canvas = MakeCanvas();
        MakeEventSystem();
        GameObject* view = MakeImage("View", canvas->transform(), {100, 100, 400, 300})->gameObject();
        scroll_ = view->AddComponent<ScrollRect>();
        content_ = MakeRect("Content", view->transform(), {0, -300, 400, 600});
        scroll_->content = content_->rectTransform();
        scroll_->horizontal = false;
        Step();
        rest_ = y();
    }
    float y() const { return content_->rectTransform()->anchoredPosition().y; }
    void SetY(float v) {
        content_->rectTransform()->SetAnchoredPosition({content_->rectTransform()->anchoredPosition().x, v});
    }

    ScrollRect* scroll_ = nullptr;
    GameObject* content_ = nullptr;
    float rest_ = 0;
};

TEST_F(Scrolling, ElasticContentSpringsBackWithoutOvershoot) {
    scroll_->movementType = ScrollRect::MovementType::Elastic;
    scroll_->elasticity = 0.1f;
    scroll_->inertia = false;
    int reports = 0;
    scroll_->onValueChanged.AddListener([&](Vector2) { ++reports; });
    SetY(rest_ - 50);  // pulled down past the top
    const float dt = 1.0f / 60.0f;
    // the first frame is exactly one critically damped step towards the rest position
    float speed = 0;
    const float expected = engine::math::SmoothDamp(rest_ - 50, rest_, speed, 0.1f, INFINITY, dt);
    Step(1, dt);
    EXPECT_NEAR(y(), expected, 1e-3f);
    float previous = y();
    for (int i = 0; i < 60; ++i) {
        Step(1, dt);
        EXPECT_LE(y(), rest_ + 1e-4f);     // never past the rest position
        EXPECT_GE(y(), previous - 1e-4f);  // always approaching it
        previous = y();
    }
    EXPECT_NEAR(y(), rest_, 0.05f);  // within a twentieth of a unit after a second
    EXPECT_GT(reports, 0);
    // once inside the view it stays put and reports nothing more
    Step(200, dt);
    EXPECT_NEAR(y(), rest_, 0.001f);
    const int settled = reports;
    Step(5, dt);
    EXPECT_EQ(reports, settled);
}

TEST_F(Scrolling, InertiaDeceleratesByTheRatePerSecond) {
    scroll_->movementType = ScrollRect::MovementType::Unrestricted;
    scroll_->inertia = true;
    scroll_->decelerationRate = 0.135f;
    scroll_->SetVelocity({0, 1000});
    const float dt = 0.1f;
    const float start = y();
    Step(10, dt);
    // after one second the speed has fallen to 13.5 % of what it was
    EXPECT_NEAR(scroll_->velocity().y, 135.0f, 0.5f);
    const float r = std::pow(0.135f, dt);
    float travelled = 0;
    for (int k = 1; k <= 10; ++k) travelled += 1000.0f * std::pow(r, static_cast<float>(k)) * dt;
    EXPECT_NEAR(y() - start, travelled, 0.05f);
    // it comes to a stop
    Step(60, dt);
    EXPECT_EQ(scroll_->velocity(), Vector2::Zero());
    const float stopped = y();
    Step(3, dt);
    EXPECT_EQ(y(), stopped);
}

TEST_F(Scrolling, AReleasedDragKeepsGoingAndClampedContentStaysInside) {
    scroll_->movementType = ScrollRect::MovementType::Clamped;
    scroll_->inertia = true;
    // drag upwards 150 pixels over five frames, then let go
    TouchPath({{300, 150}, {300, 165}, {300, 200}, {300, 240}, {300, 280}, {300, 300}, {300, 300}});
    const float released = y();
    EXPECT_GT(released, rest_ + 100);
    EXPECT_GT(scroll_->velocity().y, 0);
    Step(2);
    EXPECT_GT(y(), released);  // still moving after the release
    Step(120);
    EXPECT_NEAR(y(), rest_ + 300, 1e-3f);  // stopped at the bottom end (content 600 in a 300 view)
    EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 0, 1e-4f);
    // dragging further down the list does not pull the content past its end
    TouchPath({{300, 150}, {300, 200}, {300, 260}, {300, 260}});
    EXPECT_NEAR(y(), rest_ + 300, 1e-3f);
}

TEST_F(Scrolling, NormalizedPositionAndTheWheel) {
    scroll_->movementType = ScrollRect::MovementType::Clamped;
    EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 1, 1e-4f);  // showing the top
    scroll_->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(y(), rest_ + 225, 1e-3f);
    EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 0.25f, 1e-4f);
    // wheel up moves the content down (towards its top), clamped at the top
    scroll_->scrollSensitivity = 100;
    engine::InputInjector::MoveMouse({300, 250});
    Step();
    engine::InputInjector::Scroll(1);
    Step();
    EXPECT_NEAR(y(), rest_ + 125, 1e-3f);
    engine::InputInjector::Scroll(5);
    Step();
    EXPECT_NEAR(y(), rest_, 1e-3f);
}

// A derived view sees every move of its content.
class CountingScroll : public ScrollRect {
    STOREY_COMPONENT(CountingScroll)

  public:
    int moves = 0;

  protected:
    void SetContentAnchoredPosition(Vector2 p) override {
        ++moves;
        ScrollRect::SetContentAnchoredPosition(p);
    }
};

TEST_F(Scrolling, EveryContentMoveGoesThroughTheVirtualPositioningCall) {
    GameObject* view = scroll_->gameObject();
    engine::Destroy(scroll_);
    Step();
    auto* counting = view->AddComponent<CountingScroll>();
    counting->content = content_->rectTransform();
    counting->horizontal = false;
    counting->movementType = ScrollRect::MovementType::Elastic;
    Step();
    counting->moves = 0;
    TouchPath({{300, 150}, {300, 170}, {300, 200}, {300, 200}});
    const int byDrag = counting->moves;
    EXPECT_GE(byDrag, 2);
    counting->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(counting->moves, byDrag + 1);
}

}  // namespace
}  // namespace uitest
