/*
 * Runs views on a headless engine and checks how each one obtains, shows, hides and gives up its
 * object. A built-in template registered for the whole suite supplies the tree, and the tests
 * reach the object through UIObj, which builds it or finds it by name under the canvas's NotchFit
 * node. Some tests count NotchFit's children, so they need that node to be empty when they begin.
 */
#include "ui/BaseView.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/GameCanvas.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/core/Resources.h"

namespace {

using Game::BaseView;
using Game::GameCanvas;

class PanelView : public BaseView {
  public:
    // Must equal the key registered in SetUpTestSuite, or no template is found. The template's
    // root is called PanelRoot while Name gives Panel, so a built object named Panel shows that
    // the view's name wins.
    std::optional<std::string> Path() const override { return "Test/PanelView"; }
    std::optional<std::string> Name() const override { return "Panel"; }
    void Init() override { ++inits; }
    int inits = 0;
};

class BaseViewTest : public engine::testing::HeadlessEngineTest {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(engine::Resources::AddBuiltin(
            "Test/PanelView",
            R"({"name": "PanelRoot", "rectTransform": {}, "children": [{"name": "Body"}]})"));
    }
    static void TearDownTestSuite() { engine::Resources::RemoveBuiltin("Test/PanelView"); }
    static engine::Transform* NotchFit() { return GameCanvas::UICanvas()->transform()->Find("NotchFit"); }
};

TEST_F(BaseViewTest, CreateViewRunsInitOnceAndBuildsUnderNotchFitOnFirstUse) {
    auto view = BaseView::CreateView<PanelView>();
    EXPECT_EQ(view->inits, 1);
    engine::GameObject* go = view->UIObj();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "Panel");
    EXPECT_EQ(go->transform()->parent(), NotchFit());
    EXPECT_NE(go->transform()->Find("Body"), nullptr);
    // A second call has to hand back the same object instead of building another.
    EXPECT_EQ(view->UIObj(), go);
}

TEST_F(BaseViewTest, AnObjectOfTheSameNameUnderTheCanvasIsReused) {
    // Made before the view's first UIObj call and under the name the view looks for. The child
    // count of 1 then proves that nothing was built beside it.
    auto* existing = engine::GameObject::Create("Panel", NotchFit(), engine::GameObject::TransformKind::Rect);
    auto view = BaseView::CreateView<PanelView>();
    EXPECT_EQ(view->UIObj(), existing);
    EXPECT_EQ(NotchFit()->childCount(), 1);
}

TEST_F(BaseViewTest, ShowHideAndIsActive) {
    auto view = BaseView::CreateView<PanelView>();
    engine::GameObject* go = view->UIObj();
    ASSERT_NE(go, nullptr);
    view->Hide();
    EXPECT_FALSE(view->IsActive());
    EXPECT_FALSE(go->activeSelf());
    view->Show();
    EXPECT_TRUE(view->IsActive());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(view->UIObj(), go);  // showing again reuses the same object
}

TEST_F(BaseViewTest, AfterCloseTheNextAccessBuildsAFreshObjectEvenInTheSameFrame) {
    auto view = BaseView::CreateView<PanelView>();
    engine::GameObject* first = view->UIObj();
    // Taken while the object is still alive; comparing ids keeps the check independent of where
    // the fresh object is allocated.
    const auto firstId = first->instance_id();
    view->Close();
    EXPECT_TRUE(first->IsDestroyPending());
    EXPECT_EQ(view->CachedUIObj(), nullptr);
    // A second view looking for "Panel" right now does not get the closing object.
    auto other = BaseView::CreateView<PanelView>();
    engine::GameObject* fresh = other->UIObj();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->instance_id(), firstId);
    EXPECT_FALSE(fresh->IsDestroyPending());
    // Ends the frame, which removes the closing object, so first must not be used from here on.
    // The single child left is the one the other view built.
    engine_->Step();
    EXPECT_EQ(view->UIObj(), fresh);  // found again by name after the frame
    EXPECT_EQ(NotchFit()->childCount(), 1);
}

TEST_F(BaseViewTest, AnObjectDestroyedByOthersIsNotHandedOut) {
    auto view = BaseView::CreateView<PanelView>();
    engine::GameObject* first = view->UIObj();
    // Destroyed without the view's Close and with no step in between, so UIObj has to notice the
    // pending destruction itself.
    engine::Destroy(first);
    engine::GameObject* again = view->UIObj();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDestroyPending());
}

TEST_F(BaseViewTest, ABaseViewHasNoObjectAndAMissingTemplateIsLogged) {
    auto plain = BaseView::CreateView<BaseView>();
    EXPECT_EQ(plain->UIObj(), nullptr);
    plain->Show();  // nothing to show, no crash
    EXPECT_FALSE(plain->IsActive());

    // Opened before UIObj is called, because the template is looked up on that first use and the
    // message is logged then.
    engine::LogCapture log;
    Game::NamedView missing("Nowhere", "Test/NoSuchTemplate");
    EXPECT_EQ(missing.UIObj(), nullptr);
    EXPECT_TRUE(log.Contains("no template for view Nowhere"));
}

}  // namespace
