/*
 * Checks that the game keeps a single UI canvas, found or built on request and then reused.
 * UICanvas() takes a fitting object from the scene if there is one and otherwise builds it from a
 * template, while IsHaveUICanvas() only reports. The tests follow the canvas as it is built, taken
 * over, kept across a scene load, destroyed and built again, and count objects by name to show
 * that no second one appears.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ui/GameCanvas.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/ui/Canvas.h"

namespace {

using Game::GameCanvas;

class UICanvasTest : public engine::testing::HeadlessEngineTest {
  protected:
    static int CountNamed(const char* name) {
        int n = 0;
        for (auto* go : engine::GameObject::FindObjectsOfType<engine::Transform>(true))
            if (go->gameObject()->name() == name) ++n;
        return n;
    }
};

TEST_F(UICanvasTest, BuiltFromTheTemplateOnceThenReused) {
    EXPECT_FALSE(GameCanvas::IsHaveUICanvas());  // no lookup, no creation
    EXPECT_EQ(CountNamed("UICanvas"), 0);

    engine::GameObject* canvas = GameCanvas::UICanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(GameCanvas::IsHaveUICanvas());
    EXPECT_EQ(canvas->name(), "UICanvas");
    EXPECT_EQ(canvas->transform()->parent(), nullptr);
    EXPECT_NE(canvas->GetComponent<engine::CanvasScaler>(), nullptr);
    ASSERT_NE(canvas->transform()->Find("NotchFit"), nullptr);
    EXPECT_NE(canvas->transform()->Find("NotchFit")->gameObject()->rectTransform(), nullptr);

    EXPECT_EQ(GameCanvas::UICanvas(), canvas);
    engine_->Step();
    EXPECT_EQ(GameCanvas::UICanvas(), canvas);
    EXPECT_EQ(CountNamed("UICanvas"), 1);
}

TEST_F(UICanvasTest, ACanvasAlreadyInTheSceneIsTakenAndSurvivesSceneLoads) {
    auto* existing = engine::GameObject::Create("UICanvas", nullptr, engine::GameObject::TransformKind::Rect);
    engine::GameObject::Create("NotchFit", existing->transform(), engine::GameObject::TransformKind::Rect);
    EXPECT_EQ(GameCanvas::UICanvas(), existing);

    ASSERT_TRUE(
        engine::SceneManager::LoadSceneFromJson(R"({"name": "Other", "objects": [{"name": "Thing"}]})"));
    engine_->Step();
    EXPECT_EQ(GameCanvas::UICanvas(), existing);
    EXPECT_EQ(CountNamed("UICanvas"), 1);
}

TEST_F(UICanvasTest, ADestroyedCanvasIsBuiltAgain) {
    engine::GameObject* first = GameCanvas::UICanvas();
    // The id is kept because the address proves nothing: a new object may reuse the memory of the
    // destroyed one.
    const auto firstId = first->instance_id();
    engine::Destroy(first);
    // The canvas counts as gone at once, before the next frame has run.
    EXPECT_FALSE(GameCanvas::IsHaveUICanvas());
    engine_->Step();
    engine::GameObject* second = GameCanvas::UICanvas();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->instance_id(), firstId);
    EXPECT_EQ(CountNamed("UICanvas"), 1);
}

// A plain TEST, so no fixture creates an engine. The null result must not be remembered as a
// canvas.
TEST(UICanvasWithoutEngine, IsNullAndNotCached) {
    EXPECT_EQ(GameCanvas::UICanvas(), nullptr);
    EXPECT_FALSE(GameCanvas::IsHaveUICanvas());
}

}  // namespace
