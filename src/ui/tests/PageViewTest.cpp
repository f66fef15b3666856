// The page view: one page at a time, by drag, flick, half-way pull or ScrollTo.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/ui/ScrollRect.h"
#include "ui/pages/PageView.h"
#include "ui/tests/ViewFixture.h"

namespace uiview {
namespace {

using engine::GameObject;
using engine::Vector2;
using Game::PageView;

constexpr float kView = 400;  // the view's width (horizontal) and the pages' width
constexpr Vector2 kPress{400, 300};

// A 400 x 300 view at (200, 150) whose content holds a row of pages, page i at
// x = i * width from the content's left edge, the content's left edge on the view's.
class Pages : public ViewTest {
  protected:
    void Build(int count, float pageWidth = kView) {
        view_ = MakeRect("View", canvas(), {200, 150, kView, 300});
        view_->AddComponent<engine::Image>();
        pages_ = view_->AddComponent<PageView>();
        pages_->horizontal = true;
        pages_->vertical = false;
        content_ = Child("Content", view_->transform(), {count * pageWidth, 300}, {0, 0.5f});
        std::vector<engine::Handle<engine::RectTransform>> list;
        for (int i = 0; i < count; ++i) {
            engine::RectTransform* page = Child("Page" + std::to_string(i), content_, {pageWidth, 300}, {0, 0.5f});
            page->SetAnchoredPosition({i * pageWidth, 0});
            page->gameObject()->AddComponent<engine::Image>();
            list.emplace_back(page);
            page_.push_back(page);
        }
        pages_->content = content_;
        pages_->SetContents(std::move(list));
        Step();
        pages_->SetUpdateFunc([this](int index, engine::RectTransform* page) { calls_.emplace_back(index, page); });
        Step();
        calls_.clear();
    }
    // A rect anchored and pivoted at `corner` of its parent.
    static engine::RectTransform* Child(const std::string& name, engine::Transform* parent, Vector2 size,
                                        Vector2 corner) {
        auto* rt = GameObject::Create(name, parent, GameObject::TransformKind::Rect)->rectTransform();
        rt->SetAnchorMin(corner);
        rt->SetAnchorMax(corner);
        rt->SetPivot(corner);
        rt->SetSizeDelta(size);
        return rt;
    }
    Vector2 At() const { return content_->anchoredPosition(); }
    float X() const { return At().x; }

    // The finger goes down at kPress, moves 10 pixels (which starts the drag there),
    // then `dx`, `dy` more over `steps` frames, and stays down.
    void PressAndMove(float dx, float dy, int steps) {
        engine::InputInjector::TouchBegan(0, kPress);
        Step();
        finger_ = kPress + Vector2(dx < 0 ? -10.0f : dx > 0 ? 10.0f : 0.0f, dy < 0 ? -10.0f : dy > 0 ? 10.0f : 0.0f);
        engine::InputInjector::TouchMoved(0, finger_);
        Step();
        const Vector2 start = finger_;
        for (int i = 1; i <= steps; ++i) {
            finger_ = start + Vector2(dx, dy) * (static_cast<float>(i) / steps);
            engine::InputInjector::TouchMoved(0, finger_);
            Step();
        }
    }
    void Hold(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine::InputInjector::TouchStationary(0, finger_);
            Step();
        }
    }
    void Lift() {
        engine::InputInjector::TouchEnded(0, finger_);
        Step();
    }
    // Lets the view come to rest on page `index`.
    void SettleOn(int index) {
        pages_->ScrollTo(index);
        Step(240);
        ASSERT_NEAR(X(), -index * kView, 1e-3f);
        calls_.clear();
    }

    GameObject* view_ = nullptr;
    PageView* pages_ = nullptr;
    engine::RectTransform* content_ = nullptr;
    std::vector<engine::RectTransform*> page_;
    std::vector<std::pair<int, engine::RectTransform*>> calls_;
    Vector2 finger_;
};

TEST_F(Pages, ADragUnderHalfAViewGlidesBack) {
    Build(3);
    PressAndMove(-160, 0, 8);  // 40 % of the view
    EXPECT_TRUE(pages_->IsDragging());
    EXPECT_NEAR(X(), -160, 1e-3f);
    Hold(40);  // the release comes slower than a flick
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 0);
    Step();
    EXPECT_GT(X(), -159);  // on its way back
    Step(240);
    EXPECT_NEAR(X(), 0, 1e-3f);
    EXPECT_TRUE(calls_.empty());  // page 0 was current all along
}

TEST_F(Pages, ADragPastHalfAViewMovesToTheNextPage) {
    Build(3);
    PressAndMove(-240, 0, 8);  // 60 % of the view
    EXPECT_EQ(pages_->CurContentIndex(), 1);  // while the finger is still down
    Hold(40);
    EXPECT_TRUE(calls_.empty());  // nothing is reported during a drag
    Lift();
    Step(240);
    EXPECT_NEAR(X(), -kView, 1e-3f);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], std::make_pair(1, page_[1]));
    EXPECT_EQ(pages_->CurVelocity(), Vector2::Zero());
}

TEST_F(Pages, AFlickMovesOnePageFromWhereTheDragBegan) {
    Build(3);
    SettleOn(1);
    PressAndMove(-20, 0, 1);  // a short, fast move, released at once
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 2);
    Step(240);
    EXPECT_NEAR(X(), -2 * kView, 1e-3f);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, 2);

    // the same flick from the last page stays there
    calls_.clear();
    PressAndMove(-20, 0, 1);
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 2);
    Step(240);
    EXPECT_NEAR(X(), -2 * kView, 1e-3f);
    EXPECT_TRUE(calls_.empty());

    // and a flick to the right goes back one page
    PressAndMove(20, 0, 1);
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 1);
}

TEST_F(Pages, WithoutInertiaOnlyScrollToChangesPages) {
    Build(3);
    pages_->inertia = false;
    PressAndMove(-240, 0, 4);  // a fast 60 % drag
    EXPECT_EQ(pages_->CurVelocity(), Vector2::Zero());
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 0);
    Step(400);
    EXPECT_NEAR(X(), 0, 1e-3f);
    pages_->ScrollTo(2);
    Step(400);
    EXPECT_NEAR(X(), -2 * kView, 1e-3f);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, 2);
}

TEST_F(Pages, WithinATenthOfAUnitThePageLandsExactly) {
    Build(3);
    struct Case {
        float start;
        float speed;
        bool landsAtOnce;
    };
    // positions measured at about 200 units from the view's centre carry float errors
    // of some 1e-5, so the cases keep clear of the 0.1 boundary
    // (a glide whose speed inertia would drop, -0.12 from rest, still arrives)
    const Case cases[] = {{0.05f, 30, true}, {-0.09f, -30, true}, {0.2f, 0, false}, {-0.12f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        content_->SetAnchoredPosition({c.start, 0});
        pages_->SetVelocity({c.speed, 0});
        Step();
        if (c.landsAtOnce) {
            EXPECT_NEAR(X(), 0, 1e-4f);
            EXPECT_EQ(pages_->velocity().x, 0.0f);
            EXPECT_EQ(pages_->CurVelocity().x, 0.0f);
        } else {
            EXPECT_GT(std::fabs(X()), 1e-3f);
        }
        Step(60);
        EXPECT_NEAR(X(), 0, 1e-4f);
    }
}

TEST_F(Pages, NarrowPagesRestOnTheViewsLeftEdge) {
    Build(3, 300);
    pages_->ScrollTo(1);
    Step(240);
    EXPECT_NEAR(X(), -300, 1e-3f);  // page 1's left edge on the view's left edge
    Step(60);
    EXPECT_NEAR(X(), -300, 1e-3f);  // and it stays there
    EXPECT_EQ(pages_->velocity().x, 0.0f);
    // from the left of its place too
    content_->SetAnchoredPosition({-350, 0});
    Step(240);
    EXPECT_NEAR(X(), -300, 1e-3f);
}

TEST_F(Pages, AWidePageScrollsWithinItself) {
    Build(2, 600);
    PressAndMove(-100, 0, 4);  // within the wide first page
    Hold(40);
    Lift();
    Step(120);
    EXPECT_NEAR(X(), -100, 1e-3f);  // the view lies inside the page: nothing to line up
    EXPECT_EQ(pages_->CurContentIndex(), 0);
}

TEST_F(Pages, SetUpdateFuncReportsTheCurrentPageAndTheFieldDoesNot) {
    Build(3);
    SettleOn(2);
    std::vector<int> seen;
    pages_->SetUpdateFunc([&](int index, engine::RectTransform* page) {
        seen.push_back(index);
        EXPECT_EQ(page, page_[2]);
    });
    Step();
    EXPECT_EQ(seen, std::vector<int>{2});
    Step(5);
    EXPECT_EQ(seen.size(), 1u);
    seen.clear();
    pages_->updateFunc = [&](int index, engine::RectTransform*) { seen.push_back(index); };
    Step(5);
    EXPECT_TRUE(seen.empty());
    pages_->ScrollTo(0);
    Step();
    EXPECT_EQ(seen, std::vector<int>{0});  // reported as soon as it changed, before the glide ends
}

TEST_F(Pages, ScrollToKeepsTheIndexInsideThePages) {
    Build(5);
    pages_->ScrollTo(-3);
    EXPECT_EQ(pages_->CurContentIndex(), 0);
    pages_->ScrollTo(99);
    EXPECT_EQ(pages_->CurContentIndex(), 4);
    Step(240);
    EXPECT_NEAR(X(), -4 * kView, 1e-3f);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], std::make_pair(4, page_[4]));
}

TEST_F(Pages, ASecondaryButtonDragIsNoPageDrag) {
    Build(3);
    engine::InputInjector::MoveMouse(kPress);
    Step();
    engine::InputInjector::PressMouse(1);
    Step();
    for (float x = 390; x >= 100; x -= 30) {
        engine::InputInjector::MoveMouse({x, 300});
        Step();
        EXPECT_FALSE(pages_->IsDragging());
    }
    engine::InputInjector::ReleaseMouse(1);
    Step();
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(pages_->CurContentIndex(), 0);
}

TEST_F(Pages, VerticalPagesFollowTheirOwnEdges) {
    view_ = MakeRect("View", canvas(), {200, 150, kView, 300});
    view_->AddComponent<engine::Image>();
    pages_ = view_->AddComponent<PageView>();
    pages_->horizontal = false;
    pages_->vertical = true;
    // pages below one another, page 0 at the top
    content_ = Child("Content", view_->transform(), {kView, 900}, {0.5f, 1});
    std::vector<engine::Handle<engine::RectTransform>> list;
    for (int i = 0; i < 3; ++i) {
        auto* page = Child("Page" + std::to_string(i), content_, {kView, 300}, {0.5f, 1});
        page->SetAnchoredPosition({0, -300.0f * i});
        list.emplace_back(page);
        page_.push_back(page);
    }
    pages_->content = content_;
    pages_->SetContents(std::move(list));
    pages_->SetUpdateFunc([this](int index, engine::RectTransform* page) { calls_.emplace_back(index, page); });
    Step(2);
    calls_.clear();
    PressAndMove(0, 180, 8);  // pulled up by 60 % of the view's height
    EXPECT_EQ(pages_->CurContentIndex(), 1);
    Hold(40);
    Lift();
    Step(240);
    EXPECT_NEAR(At().y, 300, 1e-3f);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, 1);
    // a quick flick downwards goes back to page 0
    PressAndMove(0, -20, 1);
    Lift();
    EXPECT_EQ(pages_->CurContentIndex(), 0);
}

TEST_F(Pages, AViewWithoutPagesIsAPlainScrollView) {
    Build(3);
    pages_->SetContents({});
    pages_->ScrollTo(2);
    EXPECT_EQ(pages_->CurContentIndex(), 0);
    PressAndMove(-100, 0, 4);
    Hold(40);
    Lift();
    Step(60);
    EXPECT_NEAR(X(), -100, 1e-3f);  // nothing lines it up
    EXPECT_TRUE(calls_.empty());
}

TEST_F(Pages, AShorterPageListBringsTheIndexBack) {
    Build(3);
    SettleOn(2);
    pages_->SetContents({page_[0]});
    Step();
    EXPECT_EQ(pages_->CurContentIndex(), 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], std::make_pair(0, page_[0]));
    Step(240);
    EXPECT_NEAR(X(), 0, 1e-3f);
}

TEST_F(Pages, AFrameWithoutTimeMovesNothing) {
    Build(3);
    content_->SetAnchoredPosition({-50, 0});
    pages_->SetVelocity({-300, 0});
    Step(1, 0.0f);
    EXPECT_EQ(X(), -50.0f);
    EXPECT_TRUE(std::isfinite(pages_->velocity().x));
    EXPECT_TRUE(std::isfinite(pages_->CurVelocity().x));
    Step(240);
    EXPECT_NEAR(X(), 0, 1e-3f);
}

TEST_F(Pages, TurnedOffUnderTheFingerItDoesNotStayDragging) {
    Build(3);
    PressAndMove(-100, 0, 4);
    ASSERT_TRUE(pages_->IsDragging());
    view_->SetActive(false);
    Step();
    view_->SetActive(true);
    engine::InputInjector::TouchEnded(0, finger_);
    Step();
    EXPECT_FALSE(pages_->IsDragging());
    Step(240);
    EXPECT_NEAR(X(), 0, 1e-3f);
}

}  // namespace
}  // namespace uiview
