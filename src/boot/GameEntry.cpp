/*
 * Runs the start-up sequence of the game. Start launches Boot as a coroutine: the first frame fits
 * the canvas to the screen and prepares the streaming assets, the second reads the version record,
 * sets logging and calls the launcher's update check. Entering the game is a separate step,
 * InitGame, which also goes through LauncherHook. Without a hook, both steps log a warning and go
 * no further.
 */
#include "boot/GameEntry.h"

#include "boot/LauncherHook.h"
#include "define/GameDefine.h"
#include "ui/GameCanvas.h"
#include "define/StreamingAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "lua/RunTimeDebug.h"
#include "platform/DeviceInfo.h"
#include "platform/DeviceUtil.h"
#include "scene/SceneHelper.h"
#include "platform/SDKManager.h"

namespace Game {

namespace {

using Common::Utils::SceneHelper;

// Screen width divided by height at which scaling switches to matching the height. A 1080 x 1920
// phone gives 0.5625, just below it, and matches the width; a 3:4 tablet gives 0.75 and matches
// the height.
constexpr double kMatchHeightRatio = 0.57;

}  // namespace

void GameEntry::Awake() {
    engine::Log::Info("GameEntry DeviceUDID->" + DeviceUtil::GetDeviceUDID() + " Country->" +
                      DeviceInfo::GetCountry());
}

void GameEntry::Start() {
    StartCoroutine(Boot());
}

engine::Routine GameEntry::Boot() {
    // First frame.
    SDKManager::Instance()->Track(kTrackEvent, kTrackEnter);
    engine::GameObject* canvas = GameCanvas::UICanvas();
    // The notch-fit child is resized, not the canvas, so a full-screen background outside it still
    // reaches the edges.
    FixScreenMatching(SceneHelper::FindTheChildByGo(canvas, GameCanvas::kNotchFitName, true));
    AdjustMatchWidthOrHeight(canvas);
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    StreamingAssets::Init();
    co_await engine::NextFrame();

    // Second frame: the first read of the version record.
    const bool debug = GameDefine::VersionInfo::IsDebug();
    engine::Log::SetEnabled(debug);
    if (debug) {
        if (engine::Prefab* reporter = engine::Resources::Load(kReporterTemplate))
            engine::Instantiate(*reporter);
    }
    SDKManager::Instance()->Track(kTrackEvent, kTrackCheckUpdate);
    LauncherHook& launcher = LauncherHook::Current();
    if (launcher.CheckUpdate) {
        launcher.CheckUpdate();
    } else {
        engine::Log::Warning(
            "GameEntry: no launcher is installed; the start-up chain ends after the update check");
    }
    if (RunTimeDebug* runtimeDebug = RunTimeDebug::Instance()) runtimeDebug->Init();
    co_await engine::NextFrame();
}

void GameEntry::InitGame(const std::string& /*msg*/) {
    LauncherHook& launcher = LauncherHook::Current();
    if (launcher.EnterGame) {
        launcher.EnterGame(false);
    } else {
        engine::Log::Warning("GameEntry.InitGame: no launcher is installed; there is no game to enter");
    }
}

void GameEntry::FixScreenMatching(engine::GameObject* canvas) {
    if (!canvas) {
        engine::Log::Warning("GameEntry.FixScreenMatching: no NotchFit to fit");
        return;
    }
    engine::RectTransform* rect = canvas->rectTransform();
    const float screenWidth = static_cast<float>(engine::Screen::width());
    const float screenHeight = static_cast<float>(engine::Screen::height());
    if (!rect || screenWidth <= 0 || screenHeight <= 0) return;
    const engine::Rect safe = engine::Screen::safeArea();
    // Anchors are fractions of the screen. With a height of 2400 and a safe area from 0 to 2280,
    // top is 0.95. The lower anchor stays at 0, so the safe area's bottom edge is not applied.
    const float top = (safe.y + safe.height) / screenHeight;
    rect->SetAnchorMin({safe.x / screenWidth, 0.0f});
    rect->SetAnchorMax({(safe.x + safe.width) / screenWidth, top});

    // The banners are searched from the root, since they need not lie under the object being
    // fitted. The upper one starts at top, where the fitted area ends.
    engine::Transform* root = canvas->transform()->root();
    if (engine::GameObject* up = SceneHelper::FindTheChildByGo(root, "UIBannerUp", true)) {
        if (engine::RectTransform* r = up->rectTransform()) r->SetAnchorMin({r->anchorMin().x, top});
        up->SetActive(true);
    }
    if (engine::GameObject* bottom = SceneHelper::FindTheChildByGo(root, "UIBannerBotton", true)) {
        if (engine::RectTransform* r = bottom->rectTransform()) r->SetAnchorMax({r->anchorMax().x, 0.0f});
        bottom->SetActive(true);
    }
}

void GameEntry::AdjustMatchWidthOrHeight(engine::GameObject* uiCanvas) {
    engine::CanvasScaler* scaler = uiCanvas ? uiCanvas->GetComponent<engine::CanvasScaler>() : nullptr;
    if (!scaler) {
        engine::Log::Warning("GameEntry.AdjustMatchWidthOrHeight: the UI canvas has no canvas scaler");
        return;
    }
    const double ratio =
        static_cast<double>(engine::Screen::width()) / static_cast<double>(engine::Screen::height());
    scaler->matchWidthOrHeight = ratio >= kMatchHeightRatio ? 1.0f : 0.0f;
}

}  // namespace Game
