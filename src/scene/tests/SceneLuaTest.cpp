/*
 * Runs Lua chunks against a live UI and checks what a script can do with a button. The fixture
 * stores the native button in the Lua global btn, and chunks leave their results in globals that
 * Global reads back as native values. A tap reaches the script's handler through the button's own
 * click event, so an error in a handler arises inside a native frame, not inside Run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/testing/UITestSupport.h"
#include "lua/EngineBindings.h"
#include "scripting/LuaBridge.h"
#include "scene/SceneLua.h"

namespace {

using engine::GameObject;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaEnvOptions;

// A screen with one button at (100, 100)-(300, 180), an event system and a Lua
// environment with the scene module's classes.
class SceneLua : public uitest::UIEngineTest {
  protected:
    void SetUp() override {
        UIEngineTest::SetUp();
        engine::Canvas* canvas = MakeCanvas();
        MakeEventSystem();
        GameObject* go = MakeImage("OkBtn", canvas->transform(), {100, 100, 200, 80})->gameObject();
        button_ = go->AddComponent<engine::Button>();
        LuaEnvOptions o;
        o.binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        lua_ = std::make_unique<LuaEnv>(std::move(o));
        ASSERT_TRUE(lua_->SetGlobal("btn", button_));
        engine_->Step();
    }
    // The Lua environment is dropped before the base teardown, so handlers and references it holds
    // are released first.
    void TearDown() override {
        lua_.reset();
        UIEngineTest::TearDown();
    }
    // A failed chunk marks the test as failed, but the assertion leaves only Run; the calling test
    // goes on.
    void Run(const char* chunk) {
        auto r = lua_->DoString(chunk);
        ASSERT_TRUE(r) << r.error();
    }
    template <typename T>
    T Global(const char* name) {
        auto v = lua_->GetGlobal<T>(name);
        EXPECT_TRUE(v) << v.error();
        // A failed read is recorded and gives T{}, so the checks after it still run.
        return v ? *v : T{};
    }

    std::unique_ptr<LuaEnv> lua_;
    engine::Button* button_ = nullptr;
};

TEST_F(SceneLua, AButtonClickRunsTheScriptsHandler) {
    Run(R"(
        clicks = 0
        Common.Utils.SceneHelper.SetButtonClickHandler(btn, function(name)
            clicks = clicks + 1
            clicked = name
        end)
    )");
    // The button's centre: 100 + 200 / 2 = 200 and 100 + 80 / 2 = 140.
    Tap({200, 140});
    EXPECT_EQ(Global<int>("clicks"), 1);
    EXPECT_EQ(Global<std::string>("clicked"), "OkBtn");
    Run("sameName = btn.gameObject.name == clicked; isImage = btn.targetGraphic.typeName");
    EXPECT_TRUE(Global<bool>("sameName"));
    EXPECT_EQ(Global<std::string>("isImage"), "Image");
    // a tap beside the button does nothing; a non-interactable button does nothing
    Tap({500, 400});
    Run("btn.interactable = false");
    Tap({200, 140});
    EXPECT_EQ(Global<int>("clicks"), 1);
    // setting the handler again replaces the first; nil clears it
    Run(R"(
        btn.interactable = true
        Common.Utils.SceneHelper.SetButtonClickHandler(btn, function(name) replaced = true end)
    )");
    Tap({200, 140});
    EXPECT_EQ(Global<int>("clicks"), 1);
    EXPECT_TRUE(Global<bool>("replaced"));
    Run("Common.Utils.SceneHelper.SetButtonClickHandler(btn, nil)");
    // Passing nil has to remove the native listener, not leave one behind that does nothing.
    EXPECT_EQ(button_->onClick.GetListenerCount(), 0u);
}

TEST_F(SceneLua, AnErrorInAHandlerIsLoggedAndTheFrameGoesOn) {
    Run(R"(
        Common.Utils.SceneHelper.SetButtonClickHandler(btn, function(name) error("handler broke") end)
    )");
    // The capture has to exist before the tap, because the handler runs and fails during it.
    engine::LogCapture log;
    Tap({200, 140});
    EXPECT_TRUE(log.Contains("handler broke"));
    engine_->Step();  // still alive
}

TEST_F(SceneLua, ScriptsReachControlsAndTheCoolDown) {
    Run(R"(
        local SH = Common.Utils.SceneHelper
        first = SH.ProccessButtonCoolDown(btn)
        second = SH.ProccessButtonCoolDown(btn)
    )");
    // The result is true while the button is still cooling down, so the first press gets false and
    // an immediate second one gets true.
    EXPECT_FALSE(Global<bool>("first"));
    EXPECT_TRUE(Global<bool>("second"));
    engine_->AdvanceRealtime(0.3);
    Run("Common.Utils.SceneHelper.OnUpdate(); third = Common.Utils.SceneHelper.ProccessButtonCoolDown(btn)");
    EXPECT_FALSE(Global<bool>("third"));
    // a destroyed button is a clear script error, not a crash
    engine::Destroy(button_->gameObject());
    // A frame passes after Destroy while the global btn still refers to the component.
    engine_->Step();
    auto r = lua_->DoString("return btn.interactable");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("destroyed"), std::string::npos) << r.error();
}

}  // namespace
