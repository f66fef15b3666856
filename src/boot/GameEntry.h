#pragma once
// Game::GameEntry: the entry behaviour carried by the first scene ("Entry"). It boots
// the application frame by frame and hands over to the launcher:
//
//   frame 1: track "wa,init" {"init_id":1,"init_desc":"进入游戏"}; fit "NotchFit" of the
//            UI canvas to the safe area (FixScreenMatching); pick the canvas scaler's
//            match (AdjustMatchWidthOrHeight); keep the screen from sleeping; initialise
//            the streaming-assets reader; wait a frame.
//   frame 2: engine log on exactly when VersionInfo::IsDebug(); in debug builds the
//            on-screen log viewer "Prefabs/Reporter"; track "wa,init"
//            {"init_id":2,"init_desc":"检查更新"}; the launcher's CheckUpdate (through
//            LauncherHook: without a launcher the start-up chain ends here, logged);
//            RunTimeDebug::Instance()->Init(); wait a frame; done.
//
// Its creation hook logs the device identifier and the current country.
// Registered as component type "GameEntry" (RegisterBootTypes()).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

namespace Game {

class GameEntry : public engine::Behaviour {
    STOREY_COMPONENT(GameEntry)

  public:
    static constexpr const char* kTrackEvent = "wa,init";
    static constexpr const char* kTrackEnter = R"({"init_id":1,"init_desc":"进入游戏"})";
    static constexpr const char* kTrackCheckUpdate = R"({"init_id":2,"init_desc":"检查更新"})";
    static constexpr const char* kReporterTemplate = "Prefabs/Reporter";

    // Leaves the launcher and starts the scripts at once (the launcher's EnterGame(false)).
    // `msg` is ignored.
    void InitGame(const std::string& msg);

    // Anchors `canvas` (the "NotchFit" object) to the safe area, leaving the bottom edge at
    // the screen's bottom, and places and shows the banner strips "UIBannerUp" and
    // "UIBannerBotton" found anywhere below the root of its hierarchy.
    static void FixScreenMatching(engine::GameObject* canvas);
    // The canvas scaler of `uiCanvas` matches the height (1) when width / height >= 0.57,
    // else the width (0).
    static void AdjustMatchWidthOrHeight(engine::GameObject* uiCanvas);

  protected:
    void Awake() override;
    void Start() override;

  private:
    engine::Routine Boot();
};

}  // namespace Game
