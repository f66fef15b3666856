#pragma once
// Game::GameScheduler: the per-frame service scheduler, a singleton behaviour on
// "UGlobalGameObject". The launcher creates it once the content package is up:
//
//   Game::GameScheduler::Instance()->Reset();   // creating it runs Init()
//
// Init() (the creation hook) starts the device facade (DeviceUtil::Init) and the outside
// services (SDKManager::InitAll), then sets Initialize. From then on every frame runs the
// resource manager's pump (ResManager::OnUpdate) and then the scene helper library's
// step (SceneHelper::OnUpdate), in that order.
//
// Reset() resets the resource manager's queue and switches the localisation to the
// stored "currentFullLanguage" when that is one of GameDefine's language names and not a
// Chinese one; otherwise to GameDefine::FullLanguage(). Quitting and destruction reset
// the resource queue too, without starting a language load.
#include <string>
#include <string_view>

#include "common/UGlobalSingleton.h"
#include "localisation/LocalizationManager.h"

namespace Game {

class GameScheduler : public Common::Template::UGlobalSingleton<GameScheduler> {
    STOREY_COMPONENT(GameScheduler)

  public:
    // False until Init() ran; the per-frame work waits for it.
    bool Initialize = false;

    void Reset();

    // The language Reset() switches to for a stored name (empty: none stored).
    static std::string ChooseLanguage(std::string_view stored);
    // The stored-settings key of the chosen language.
    static constexpr const char* kLanguageKey = LocalizationManager::CURRENT_FULL_lANGUAGE;

  protected:
    void Init() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

  private:
    void ResetForShutdown();
};

}  // namespace Game
