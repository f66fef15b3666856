/*
 * Checks a grid that sizes its own cells, a panel shown or hidden by camera zoom, a frame counter,
 * a hover tip and the Lua access to them, all against a real engine. The base fixture registers
 * the component types and then creates an engine for each test; a derived one adds a main camera
 * and a panel. Tests configure a component, advance frames by hand with Step and read the result
 * from public fields. Where a component is expected to refuse its input, a log capture opened
 * beforehand holds the message.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Gui.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "lua/EngineBindings.h"
#include "scripting/LuaBridge.h"
#include "scene/SceneHelper.h"
#include "scene/SceneLua.h"
#include "ui/FloatUIRange.h"
#include "ui/FpsUI.h"
#include "ui/GridLayoutGroupEx.h"
#include "ui/TipsHelper.h"
#include "ui/UILua.h"

namespace {

using engine::GameObject;
using engine::Vector2;

class SmallComponents : public ::testing::Test {
  protected:
    void SetUp() override {
        // Console output stays off until TearDown; tests that need a message read it through
        // LogCapture.
        engine::Log::SetConsoleEnabled(false);
        engine::RegisterUIComponentTypes();
        Game::RegisterUIComponentTypes();
        Common::Utils::RegisterSceneComponentTypes();
        engine_ = std::make_unique<engine::Engine>();
        engine::Screen::SetResolution(800, 600);
    }
    void TearDown() override {
        // The engine goes before console logging returns, so whatever it logs while shutting down
        // stays quiet too.
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    // Asks for a rect transform at creation, because the size is set through rectTransform()
    // straight away.
    static GameObject* Rect(const char* name, engine::Transform* parent, Vector2 size) {
        GameObject* go = GameObject::Create(name, parent, GameObject::TransformKind::Rect);
        go->rectTransform()->SetSizeDelta(size);
        return go;
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(SmallComponents, GridCellsShareTheWidthAndKeepTheSubCellAspect) {
    GameObject* go = Rect("Grid", nullptr, {420, 300});
    go->SetActive(false);  // configure before it is enabled
    auto* grid = go->AddComponent<Game::GridLayoutGroupEx>();
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->SetConstraintCount(4);
    grid->padding.left = grid->padding.right = 10;
    grid->spacing = {5, 5};
    grid->m_subCellSize = {2, 1};
    go->SetActive(true);  // enabling sizes the cells
    // The spacing is taken off once per column, not once per gap: (420 - 20 padding - 4 * 5) / 4 =
    // 95. The height is the width divided by the 2:1 sub-cell aspect, 95 / 2 = 47.5.
    EXPECT_FLOAT_EQ(grid->cellSize.x, 95.0f);
    EXPECT_FLOAT_EQ(grid->cellSize.y, 47.5f);
    EXPECT_FLOAT_EQ(grid->aspectRatio, 2.0f);
    EXPECT_EQ(grid->GetConstraint(), 1);
    EXPECT_EQ(grid->GetConstraintCount(), 4);

    // rows: the height is shared, the width follows the aspect
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedRowCount;
    grid->SetConstraintCount(2);
    grid->padding = {};
    grid->ResetSize();
    // The padding is now zero but the spacing is still 5: (300 - 2 * 5) / 2 = 145, and the width
    // is 145 * 2 = 290.
    EXPECT_FLOAT_EQ(grid->cellSize.y, 145.0f);
    EXPECT_FLOAT_EQ(grid->cellSize.x, 290.0f);
    grid->constraint = engine::GridLayoutGroup::Constraint::Flexible;
    grid->ResetSize();
    // A flexible grid has no fixed count to divide by, so the sub-cell size itself becomes the
    // cell size.
    EXPECT_EQ(grid->cellSize, Vector2(2, 1));

    // GetSize without self adaption uses the cells as they are
    grid->m_selfAdaption = false;
    grid->cellSize = {100, 50};
    grid->spacing = {10, 10};
    // The arguments are rows, then columns. Here the spacing counts only between cells: 3 * 100 +
    // 2 * 10 = 320 wide and 2 * 50 + 10 = 110 high.
    EXPECT_EQ(grid->GetSize(2, 3), Vector2(320, 110));
}

// A zero in either part of the sub-cell size gives no usable aspect: 2 / 0 is not finite, and 0 /
// 5 is 0, by which a width cannot be divided to get a height. ResetSize then keeps the previous
// cell size.
TEST_F(SmallComponents, GridGuardsAgainstRatiosAndCountsThatDivideByZero) {
    GameObject* go = Rect("Grid", nullptr, {420, 300});
    auto* grid = go->AddComponent<Game::GridLayoutGroupEx>();
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->SetConstraintCount(0);  // stored as 1
    // Differs from the 420 that a calculation would give, so a kept size can be told from a new
    // one.
    grid->cellSize = {50, 50};
    grid->m_subCellSize = {2, 0};
    engine::LogCapture log;
    grid->ResetSize();
    EXPECT_EQ(grid->cellSize, Vector2(50, 50));  // kept
    EXPECT_TRUE(log.Contains("gives no aspect ratio"));
    grid->m_subCellSize = {0, 5};
    grid->ResetSize();
    EXPECT_EQ(grid->cellSize, Vector2(50, 50));
    grid->m_subCellSize = {1, 1};
    grid->ResetSize();
    EXPECT_FLOAT_EQ(grid->cellSize.x, 420.0f);  // one column
}

class ZoomRange : public SmallComponents {
  protected:
    // The base runs first so that the engine exists before any object is made. The camera has its
    // tag and both components before the range is added, because the range finds them itself; the
    // tests never assign them.
    void SetUp() override {
        SmallComponents::SetUp();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        cam_ = camGo->AddComponent<engine::Camera>();
        cam_->orthographic = true;
        follow_ = camGo->AddComponent<Game::Camera::CameraFollow>();
        panel_ = GameObject::Create("Panel");
        group_ = panel_->AddComponent<engine::CanvasGroup>();
        range_ = panel_->AddComponent<Game::FloatUIRange>();
    }
    // Runs one frame at the given zoom. The alpha is set anew on each call because the range
    // reacts to its current value, so an earlier result would otherwise affect the next one.
    float AlphaAfter(float orthoSize, float alpha) {
        cam_->orthographicSize = orthoSize;
        group_->alpha = alpha;
        engine_->Step();
        return group_->alpha;
    }
    engine::Camera* cam_ = nullptr;
    Game::Camera::CameraFollow* follow_ = nullptr;
    GameObject* panel_ = nullptr;
    engine::CanvasGroup* group_ = nullptr;
    Game::FloatUIRange* range_ = nullptr;
};

TEST_F(ZoomRange, AlphaJumpsAtTheRangeEdges) {
    // Both references are set before the first frame has run.
    EXPECT_EQ(range_->_MainCamera.get(), cam_);
    EXPECT_EQ(range_->_CameraFollow.get(), follow_);
    struct Case {
        float size, alpha, expected;
    };
    // The result depends on the current alpha as well as the size. Sizes 20 and 30 lie in the
    // default range, 70 does not.
    const Case cases[] = {
        {30, 0.5f, 1.0f},    // inside: shown
        {70, 0.9f, 0.0f},    // outside: hidden
        {70, 0.5f, 0.5f},    // outside but already below 0.8: left alone
        {20, 0.8f, 1.0f},    // the range is inclusive
        {30, 0.85f, 0.85f},  // inside and above 0.8: left alone
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AlphaAfter(c.size, c.alpha), c.expected) << c.size << " " << c.alpha;
    cam_->orthographic = false;
    // Same input as the second case, which gave 0; only the projection differs.
    EXPECT_FLOAT_EQ(AlphaAfter(70, 0.9f), 0.9f);  // perspective: nothing happens
}

TEST_F(ZoomRange, RatioBetweenTheFollowCamerasLimits) {
    range_->RangeType = Game::FloatUIRange::FloatUIRangeType::SizeRatio;
    range_->ShowRangeRatio = {0.25f, 0.75f};
    follow_->scaleMinLimit = 10;
    follow_->scaleMaxLimit = 30;
    // The ratio is (size - min) / (max - min): (20 - 10) / (30 - 10) = 0.5 lies within 0.25 to
    // 0.75, and 19 / 20 = 0.95 does not. At size 5 the raw -0.25 is raised to 0, which is still
    // outside.
    EXPECT_FLOAT_EQ(AlphaAfter(20, 0.5f), 1.0f);  // ratio 0.5
    EXPECT_FLOAT_EQ(AlphaAfter(29, 0.9f), 0.0f);  // ratio 0.95
    EXPECT_FLOAT_EQ(AlphaAfter(5, 0.9f), 0.0f);   // below the limit: ratio 0
    // equal limits do not divide by zero
    EXPECT_EQ(Game::FloatUIRange::ZoomRatio(10, 10, 10), 0.0f);
    // Above two equal limits the ratio is infinite and so outside any finite range, while at the
    // limit it is 0. With the range 0 to 1, size 10 is therefore shown and size 12 hidden.
    EXPECT_EQ(Game::FloatUIRange::ZoomRatio(11, 10, 10), std::numeric_limits<float>::infinity());
    follow_->scaleMaxLimit = 10;
    range_->ShowRangeRatio = {0, 1};
    EXPECT_FLOAT_EQ(AlphaAfter(10, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(AlphaAfter(12, 0.9f), 0.0f);
}

TEST_F(ZoomRange, MissingCameraOrFollowCamera) {
    // no follow camera: ratio mode logs once and leaves the panel alone
    engine::Destroy(follow_);
    engine_->Step();
    // Until here the range is in its default mode, which does not use the ratio, so the one
    // message falls inside the capture.
    range_->RangeType = Game::FloatUIRange::FloatUIRangeType::SizeRatio;
    engine::LogCapture log;
    EXPECT_FLOAT_EQ(AlphaAfter(20, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(AlphaAfter(20, 0.5f), 0.5f);
    EXPECT_EQ(log.Count("has no follow camera"), 1u);
    // no camera at all: the component turns itself off
    engine::Destroy(cam_->gameObject());
    engine_->Step();
    engine_->Step();
    EXPECT_FALSE(range_->enabled());
}

TEST_F(SmallComponents, FpsCountsFramesOverASecondOfUnscaledTime) {
    GameObject* go = GameObject::Create("Fps");
    Common::Utils::SceneHelper::ShowFps(go);
    Common::Utils::SceneHelper::ShowFps(go);  // only one
    ASSERT_EQ(go->GetComponents<Game::FpsUI>().size(), 1u);
    auto* fps = go->GetComponent<Game::FpsUI>();
    engine::Time::SetTimeScale(0.5f);  // game time does not matter
    // 1/32 s is exact in binary, so the steps add up without rounding: 31 give 0.96875 s and the
    // 32nd gives exactly 1. Scaled time would be only 0.5 s by then.
    for (int i = 0; i < 31; ++i) engine_->Step(0.03125f);
    EXPECT_EQ(fps->FpsText, "");  // not a second yet
    engine_->Step(0.03125f);
    EXPECT_EQ(fps->FpsText, "32.00");
    EXPECT_EQ(fps->frameCount, 0);
    EXPECT_EQ(fps->GuiText(), "<color=#00ff00><size=25>FPS:32.00</size></color>");
    // Drawn on the screen every frame, in the GUI pass.
    const auto labels = engine::GUI::Labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, fps->GuiText());
    EXPECT_EQ(labels[0].position.x, 100.0f);
    EXPECT_EQ(labels[0].position.width, 400.0f);
    EXPECT_EQ(labels[0].position.height, 180.0f);
}

TEST_F(SmallComponents, TipShowsWhileThePointerIsOverIt) {
    GameObject* canvas = Rect("Canvas", nullptr, {800, 600});
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    GameObject* es = GameObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
    es->AddComponent<engine::StandaloneInputModule>();
    GameObject* icon = Rect("Icon", canvas->transform(), {100, 100});
    icon->AddComponent<engine::Image>();
    GameObject* tip = Rect("Tip", icon->transform(), {10, 10});
    tip->SetActive(false);
    // No tip is assigned: the helper falls back to the icon's only child.
    icon->AddComponent<Game::TipsHelper>();
    engine_->Step();
    // The middle of the 800 x 600 screen, over the icon; (10, 10) lies outside its 100 x 100 rect.
    engine::InputInjector::MoveMouse({400, 300});
    engine_->Step();
    EXPECT_TRUE(tip->activeSelf());
    engine::InputInjector::MoveMouse({10, 10});
    engine_->Step();
    EXPECT_FALSE(tip->activeSelf());

    // without a tip and without children: a logged no-op
    GameObject* bare = Rect("Bare", canvas->transform(), {10, 10});
    engine::LogCapture log;
    auto* helper = bare->AddComponent<Game::TipsHelper>();
    engine_->Step();
    engine::PointerEventData e;
    // Called directly, so no pointer has to move over the object.
    helper->OnPointerEnter(e);
    EXPECT_TRUE(log.Contains("has no tip"));
}

TEST_F(SmallComponents, ScriptsReachTheComponents) {
    Framework::Lua::LuaEnvOptions o;
    o.binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua, &Game::RegisterUILua};
    // Local to the test body, so it is destroyed before TearDown releases the engine whose objects
    // it refers to.
    Framework::Lua::LuaEnv lua(std::move(o));
    auto* grid = Rect("Grid", nullptr, {420, 300})->AddComponent<Game::GridLayoutGroupEx>();
    ASSERT_TRUE(lua.SetGlobal("grid", grid));
    // Repeats the 2 by 3 size check from the grid test through a script, so fields, a method and a
    // nested enum must all be bound. The results come back in the order of the return statement.
    auto r = lua.DoString(R"(
        grid.m_selfAdaption = false
        grid.cellSize = Engine.Vector2(100, 50)
        grid.spacing = Engine.Vector2(10, 10)
        local s = grid:GetSize(2, 3)
        return s.x, s.y, Game.FloatUIRange.FloatUIRangeType.SizeRatio
    )");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].AsNumber(), 320);
    EXPECT_EQ((*r)[1].AsNumber(), 110);
    EXPECT_EQ((*r)[2].AsInteger(), 1);
}

}  // namespace
