/*
 * Runs the launcher's start and its exit into the game, and owns the view and the routines in
 * between. The hook callbacks lead to CheckUpdate, which picks the server lookup, the content
 * check or the game itself; EnterGame ends the chain by restarting the scripts. Routines go
 * through Start, which records their handles so that OnDestroy can stop them. The view exists only
 * after Init, so the view methods accept a null one.
 */
#include "boot/launcher/GameLauncher.h"

#include <utility>

#include "boot/HintView.h"
#include "boot/LauncherHook.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "common/CoroutineController.h"
#include "define/GameDefine.h"
#include "engine/core/Log.h"
#include "lua/LuaHostServices.h"
#include "lua/LuaManager.h"
#include "resources/ContentLoadEx.h"

namespace Game {

using engine::Log;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;
using namespace LauncherSteps;

GameLauncher::GameLauncher() = default;
GameLauncher::~GameLauncher() = default;

// ---- life cycle ----

void GameLauncher::InstallHook() {
    LauncherHook& hook = LauncherHook::Current();
    hook.CheckUpdate = [] {
        // The launcher is looked up when the hook fires and not captured here, so the callback
        // never holds a stale pointer.
        if (GameLauncher* launcher = GameLauncher::Instance()) launcher->CheckUpdate();
    };
    hook.EnterGame = [](bool realy) {
        if (GameLauncher* launcher = GameLauncher::Instance()) launcher->EnterGame(realy);
    };
}

void GameLauncher::InstallHostServices(Framework::Lua::LuaHostServices& services) {
    services.SetLauncherProgress = [](float percent) {
        // Progress reported while no launcher exists is dropped.
        if (GameLauncher* launcher = GameLauncher::InstanceIfExists()) launcher->SetProgress(percent);
    };
}

void GameLauncher::Init() {
    // The package object exists from the start (its initialisation begins in
    // CheckContentPackage), so the redirect rule is in place for every load.
    EnsurePackage();
    Common::Extend::ContentLoadEx::ResetTransformFunc();
    updater = BaseView::CreateView<UpdateView>();
}

void GameLauncher::OnDestroy() {
    // The routines run on the shared runner but work on this launcher: they end with it.
    if (auto* runner = Common::Utils::CoroutineController::InstanceIfExists())
        for (const auto& routine : routines_)
            if (routine.IsRunning()) runner->StopCoroutine(routine);
    routines_.clear();
}

void GameLauncher::Start(engine::Routine routine) {
    // Finished handles are dropped on each start, so the list does not grow with every step of the
    // chain.
    std::erase_if(routines_, [](const engine::RoutineHandle& h) { return h.IsDone(); });
    auto* runner = Common::Utils::CoroutineController::Instance();
    if (!runner) {
        Log::Error("GameLauncher: there is no routine runner (the application is quitting)");
        return;
    }
    engine::RoutineHandle handle = runner->StartCoroutine(std::move(routine));
    // A routine that is already over when StartCoroutine returns needs no handle, as there is
    // nothing left to stop.
    if (handle.IsRunning()) routines_.push_back(std::move(handle));
}

// ---- the view ----

void GameLauncher::Reset() {
    if (!updater) return;
    updater->Show();
    updater->Reset();
}

void GameLauncher::Show() {
    if (updater) updater->Show();
}

void GameLauncher::Hide() {
    if (updater) updater->Hide();
}

bool GameLauncher::IsHide() const {
    return !updater || !updater->IsActive();
}

void GameLauncher::SetNewProgressMsg(const std::string& msg) {
    if (updater && updater->IsActive()) updater->SetProgressText(msg);
}

void GameLauncher::SetProgressText(const std::string& text) {
    if (updater) updater->SetProgressText(text);
}

void GameLauncher::SetProgress(double percent) {
    if (updater) updater->SetProgress(static_cast<float>(percent));
}

void GameLauncher::OfferRetry(const std::string& why) {
    Log::Error("GameLauncher: " + why + "; offering to try again");
    lastFailure_ = why;
    // The prompt may be confirmed after the launcher is gone, so the callback keeps a handle and
    // does nothing when it yields null.
    HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
        if (GameLauncher* launcher = self.get()) launcher->CheckUpdate();
    });
}

// ---- the start ----

void GameLauncher::CheckUpdate() {
    Reset();
    // The missing server address is tested first: with no address and updates switched off, the
    // lookup still runs. A retry with the address already known skips the lookup and goes on to
    // the runtime data.
    if (GameDefine::ASSETS_CDN_URL().empty()) {
        Start(CheckCDN());
    } else if (!VersionInfo::EnableUpdate()) {
        EnterGame(false);
    } else {
        Start(LoadRuntimeData());
    }
}

// ---- leaving ----

void GameLauncher::EnterGame(bool realy) {
    (void)realy;
    ++enterGameCount_;
    SetProgressText("");
    SetProgress(10);
    // A failed release is only logged, so the texts are still reloaded and the scripts still
    // start.
    try {
        ResManager::Instance()->AUnload(this);
    } catch (const std::exception& e) {
        Log::Warning(std::string("EnterGame: releasing the launcher's content failed: ") + e.what());
    }
    ReloadTexts();
    if (LuaManager* host = LuaManager::Instance()) host->RestartLua();
}

}  // namespace Game
