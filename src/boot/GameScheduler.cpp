#include "boot/GameScheduler.h"

#include "define/GameDefine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "localisation/LocalizationManager.h"
#include "platform/DeviceUtil.h"
#include "resources/ResManager.h"
#include "scene/SceneHelper.h"
#include "platform/SDKManager.h"

namespace Game {

std::string GameScheduler::ChooseLanguage(std::string_view stored) {
    return LocalizationManager::StartupLanguage(stored);
}

void GameScheduler::Init() {
    DeviceUtil::Init();
    SDKManager::Instance()->InitAll();
    Initialize = true;
}

void GameScheduler::Update() {
    if (!Initialize) return;
    ResManager::Instance()->OnUpdate();
    Common::Utils::SceneHelper::OnUpdate();
}

void GameScheduler::Reset() {
    ResManager::Instance()->Reset();
    LocalizationManager::Instance()->SwitchLanguage(ChooseLanguage(engine::Prefs::GetString(kLanguageKey)));
}

void GameScheduler::ResetForShutdown() {
    // Only the queue: a text table load begun now could never be shown, and it would
    // queue work again right after the reset (or, while the engine is being torn down,
    // bring back managers that are already gone).
    if (ResManager::HasInstance()) ResManager::Instance()->Reset();
}

void GameScheduler::OnApplicationQuit() {
    UGlobalSingleton::OnApplicationQuit();
    ResetForShutdown();
}

void GameScheduler::OnDestroy() {
    ResetForShutdown();
}

}  // namespace Game
