/*
 * Checks the boot component's screen fitting on its own, then its start-up routine one frame at a
 * time. The tests use the shared fixture's fresh engine and recording device, so tracked events
 * can be compared in order, and they set the LauncherHook callbacks to see when the launcher is
 * called. The first Step tracks the entry event and fits the canvas; the second tracks the update
 * check, calls the launcher and starts the debugging helpers that the version record allows. The
 * remaining tests cover a release record, a start without a launcher, InitGame and the Reporter's
 * line buffer.
 */
#include "boot/GameEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/LauncherHook.h"
#include "boot/Reporter.h"
#include "ui/GameCanvas.h"
#include "define/StreamingAssets.h"
#include "boot/tests/BootTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "lua/RunTimeDebug.h"

namespace {

using boot_test::BootTest;
using engine::GameObject;
using Game::GameCanvas;
using Game::GameEntry;
using ::testing::ElementsAre;

// Compared as whole strings in the form Tracked() builds, event name, space, JSON text, so key
// order and spacing count too.
constexpr const char* kEnter = R"(wa,init {"init_id":1,"init_desc":"进入游戏"})";
constexpr const char* kCheck = R"(wa,init {"init_id":2,"init_desc":"检查更新"})";

class GameEntryTest : public BootTest {};

// The cases place the switch between 0.5625 and 0.57, with 0.57 itself on the height side.
// 1080x2400 is 0.45 and matches width; 1920x1080 is about 1.78 and matches height.
TEST_F(GameEntryTest, MatchWidthOrHeightByScreenRatio) {
    struct Case {
        int width, height;
        float match;
    } cases[] = {
        {1080, 1920, 0.0f},  // 0.5625: match width
        {1080, 1890, 1.0f},  // 0.5714: match height
        {1140, 2000, 1.0f},  // exactly 0.57
        {1080, 2400, 0.0f}, {1920, 1080, 1.0f},
    };
    GameObject* canvas = GameCanvas::UICanvas();
    auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
    for (const Case& c : cases) {
        engine::Screen::SetResolution(c.width, c.height);
        // Neither expected result is 0.5, so a call that leaves the scaler alone fails, and no
        // case can pass on the value set by the one before.
        scaler->matchWidthOrHeight = 0.5f;
        GameEntry::AdjustMatchWidthOrHeight(canvas);
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match) << c.width << "x" << c.height;
    }
}

// A canvas hierarchy with the banners named in `banners` placed under a side panel,
// so they are found anywhere below the root.
struct Hierarchy {
    GameObject* root;
    GameObject* notchFit;
    GameObject* side;
    // Stays null when the banner was not asked for, and the checks for it are then skipped.
    GameObject* up = nullptr;
    GameObject* bottom = nullptr;
};

// The caller owns the result and destroys the root, which takes the panel and the banners with it.
Hierarchy MakeHierarchy(bool withUp, bool withBottom) {
    using Kind = GameObject::TransformKind;
    Hierarchy h{};
    h.root = GameObject::Create("Root", nullptr, Kind::Rect);
    h.notchFit = GameObject::Create("NotchFit", h.root->transform(), Kind::Rect);
    h.side = GameObject::Create("Side", h.root->transform(), Kind::Rect);
    // The panel gets anchors of its own so that the test can tell if fitting moved more than the
    // banners.
    h.side->rectTransform()->SetAnchorMin({0.25f, 0.25f});
    h.side->rectTransform()->SetAnchorMax({0.75f, 0.75f});
    auto banner = [&](const char* name, engine::Vector2 min, engine::Vector2 max) {
        GameObject* go = GameObject::Create(name, h.side->transform(), Kind::Rect);
        go->rectTransform()->SetAnchorMin(min);
        go->rectTransform()->SetAnchorMax(max);
        // Banners start inactive, so finding them active later proves that the fitting switched
        // them on.
        go->SetActive(false);
        return go;
    };
    if (withUp) h.up = banner("UIBannerUp", {0.1f, 0.9f}, {0.9f, 1.0f});
    if (withBottom) h.bottom = banner("UIBannerBotton", {0.2f, 0.0f}, {0.8f, 0.1f});
    return h;
}

TEST_F(GameEntryTest, FixScreenMatchingFitsTheSafeAreaAndTheBanners) {
    engine::Screen::SetResolution(1000, 2000);
    // The values are x, y, width and height, so the safe area runs from 50 to 950 across and from
    // 100 to 1900 upwards.
    engine::Screen::SetSafeArea({50, 100, 900, 1800});  // notch of 100 px at the top and the bottom
    struct Case {
        bool up, bottom;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        Hierarchy h = MakeHierarchy(c.up, c.bottom);
        GameEntry::FixScreenMatching(h.notchFit);
        auto* fit = h.notchFit->rectTransform();
        // The sides come from 50/1000 = 0.05 and 950/1000 = 0.95, the top from 1900/2000 = 0.95.
        EXPECT_FLOAT_EQ(fit->anchorMin().x, 0.05f);
        EXPECT_FLOAT_EQ(fit->anchorMin().y, 0.0f);  // the bottom edge is never inset
        EXPECT_FLOAT_EQ(fit->anchorMax().x, 0.95f);
        EXPECT_FLOAT_EQ(fit->anchorMax().y, 0.95f);
        if (h.up) {
            EXPECT_TRUE(h.up->activeSelf());
            EXPECT_FLOAT_EQ(h.up->rectTransform()->anchorMin().x, 0.1f);
            // The upper banner now fills the strip above the safe area, from 0.95 to 1.0 instead
            // of from 0.9, and keeps its own horizontal anchors.
            EXPECT_FLOAT_EQ(h.up->rectTransform()->anchorMin().y, 0.95f);
            EXPECT_FLOAT_EQ(h.up->rectTransform()->anchorMax().y, 1.0f);
        }
        if (h.bottom) {
            EXPECT_TRUE(h.bottom->activeSelf());
            EXPECT_FLOAT_EQ(h.bottom->rectTransform()->anchorMax().x, 0.8f);
            // The fitted area reaches down to 0, which leaves no strip below it, so the lower
            // banner's top drops from 0.1 to 0 and its height to nothing.
            EXPECT_FLOAT_EQ(h.bottom->rectTransform()->anchorMax().y, 0.0f);
            EXPECT_FLOAT_EQ(h.bottom->rectTransform()->anchorMin().y, 0.0f);
        }
        // Everything else is left as it was.
        EXPECT_FLOAT_EQ(h.side->rectTransform()->anchorMin().x, 0.25f);
        EXPECT_FLOAT_EQ(h.side->rectTransform()->anchorMax().y, 0.75f);
        // Destruction waits for the frame to run, so the Step clears this hierarchy before the
        // next case builds one with the same names.
        engine::Destroy(h.root);
        Step();
    }
}

TEST_F(GameEntryTest, TheBootRoutineFrameByFrame) {
    std::vector<std::string> calls;
    engine::LogCapture log;
    // The recorded text holds the number of events tracked so far, which proves that both events
    // go out before the launcher is called.
    Game::LauncherHook::Current().CheckUpdate = [&] {
        calls.push_back("CheckUpdate after " + std::to_string(Tracked().size()) + " tracked");
        engine::Log::Info("test launcher: CheckUpdate");
    };
    engine::Screen::SetResolution(1080, 1890);
    engine::Screen::SetSafeArea({0, 0, 1080, 1800});
    ASSERT_TRUE(engine::SceneManager::LoadScene("Entry"));  // the sample's entry scene carries GameEntry
    ASSERT_NE(GameObject::FindObjectOfType<GameEntry>(), nullptr);
    // Loading the scene tracks nothing by itself; the routine's first event comes with the first
    // frame.
    EXPECT_TRUE(Tracked().empty());

    Step();  // frame 1
    EXPECT_THAT(Tracked(), ElementsAre(kEnter));
    ASSERT_TRUE(GameCanvas::IsHaveUICanvas());
    auto* fit = GameCanvas::UICanvas()->transform()->Find("NotchFit")->gameObject()->rectTransform();
    // The safe area starts at y = 0 and is 1800 high on a 1890 screen, so only the top is cut, to
    // about 0.952.
    EXPECT_FLOAT_EQ(fit->anchorMax().y, 1800.0f / 1890.0f);
    EXPECT_EQ(GameCanvas::UICanvas()->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight, 1.0f);
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_TRUE(Game::StreamingAssets::IsInitialized());
    // The first frame ends before the update check, so neither the launcher nor the debugging
    // helpers have been started.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(RunTimeDebug::InstanceIfExists(), nullptr);
    EXPECT_EQ(GameObject::FindObjectOfType<Game::Reporter>(), nullptr);

    Step();  // frame 2
    EXPECT_THAT(Tracked(), ElementsAre(kEnter, kCheck));
    EXPECT_THAT(calls, ElementsAre("CheckUpdate after 2 tracked"));
    EXPECT_NE(RunTimeDebug::InstanceIfExists(), nullptr);
    EXPECT_NE(GameObject::FindObjectOfType<Game::Reporter>(), nullptr);  // no record: a debug build
    EXPECT_TRUE(engine::Log::Enabled());
    // The launcher is asked before the run-time debugger starts.
    const auto lines = log.Lines();
    auto at = [&](const std::string& text) {
        // Gives the index of the first line equal to the whole text, or the number of lines when
        // there is none.
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("test launcher: CheckUpdate"), at("RunTimeDebug"));

    // Further frames must not repeat the check or the events, as the routine runs once.
    Step(3);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(Tracked().size(), 2u);
}

TEST_F(GameEntryTest, AReleaseBuildSwitchesTheLogOffAndHasNoReporter) {
    // The platform value selects the "gp" entry of platform_list, and isDebug there is the text
    // "false", not a boolean. The record must be in place before the routine reads it.
    WriteVersionRecord(R"(version = { platform = "gp", platform_list = { gp = { isDebug = "false", }, }, })");
    GameObject::Create("Entry")->AddComponent<GameEntry>();
    Step(2);
    EXPECT_FALSE(engine::Log::Enabled());
    EXPECT_EQ(GameObject::FindObjectOfType<Game::Reporter>(), nullptr);
    // Events are still tracked when the log is off.
    EXPECT_EQ(Tracked().size(), 2u);
}

TEST_F(GameEntryTest, WithoutALauncherTheRoutineEndsCleanlyWithALogLine) {
    engine::LogCapture log;
    GameObject::Create("Entry")->AddComponent<GameEntry>();
    Step(4);
    EXPECT_TRUE(log.Contains("no launcher is installed; the start-up chain ends after the update check"));
    // A missing launcher does not stop the steps that follow the update check.
    EXPECT_NE(RunTimeDebug::InstanceIfExists(), nullptr);

    auto* entry = GameObject::FindObjectOfType<GameEntry>();
    entry->InitGame("ignored");
    EXPECT_TRUE(log.Contains("GameEntry.InitGame: no launcher is installed"));
}

TEST_F(GameEntryTest, CreationLogsDeviceAndCountryAndInitGameEntersTheGame) {
    engine::Application::SetRegionName("DE");
    engine::LogCapture log;
    // The lines are written while the component is being created, so the region and the log
    // capture have to be set up first.
    auto* entry = GameObject::Create("Entry")->AddComponent<GameEntry>();
    EXPECT_TRUE(log.Contains("GameEntry DeviceUDID->"));
    EXPECT_TRUE(log.Contains(" Country->DE"));

    std::vector<bool> entered;
    Game::LauncherHook::Current().EnterGame = [&](bool realy) { entered.push_back(realy); };
    entry->InitGame("anything");
    // The text given to InitGame does not reach the launcher, which is called once with false.
    EXPECT_THAT(entered, ElementsAre(false));
}

TEST_F(GameEntryTest, TheReporterKeepsTheLastLines) {
    auto* reporter = GameObject::Create("Reporter")->AddComponent<Game::Reporter>();
    reporter->maxLines = 3;
    for (int i = 0; i < 5; ++i) engine::Log::Info("line " + std::to_string(i));
    engine::Log::Warning("careful");
    // Five info lines and one warning make six received, and with maxLines at 3 the oldest three
    // are dropped.
    EXPECT_THAT(reporter->Lines(), ElementsAre("[log] line 3", "[log] line 4", "[warning] careful"));
    EXPECT_EQ(reporter->Received(), 6u);
    engine::Destroy(reporter->gameObject());
    Step();
    // If the listener outlived the component, this line would call into a destroyed object.
    engine::Log::Info("after the viewer went");  // its listener is gone with it
}

}  // namespace
