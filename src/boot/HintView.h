#pragma once
// Game::HintView: the launcher's modal prompt, built from "Splash/PopChooseUI" as the
// object "HintView" under the UI canvas's "NotchFit": a text, a confirm button and an
// optional cancel button.
//
//   Game::HintView::Show("Download 12.0MB?", [] { start(); });              // confirm only
//   Game::HintView::Show("Update?", [] { store(); }, [] { enterGame(); });  // with cancel
//
// Pressing a button closes the prompt (its object is destroyed), then runs the action.
// A Show while a prompt is open reuses the open prompt's object and replaces its text
// and actions. A prompt answers once: a second press in the frame it closes is ignored.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "ui/BaseView.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace Game {

class HintView : public BaseView {
  public:
    static constexpr const char* kPath = "Splash/PopChooseUI";
    static constexpr const char* kName = "HintView";
    static constexpr const char* kContentPath = "background/HeadPanel/desc";
    static constexpr const char* kConfirmPath = "background/BottomPanel/YesBtn";
    static constexpr const char* kCancelPath = "background/BottomPanel/CancelBtn";

    std::optional<std::string> Path() const override { return kPath; }
    std::optional<std::string> Name() const override { return kName; }

    // Binds the content label and the two buttons.
    void Init() override;

    // Opens (or reuses) the prompt with `content`; `cancelAction` empty hides the cancel button.
    static void Show(const std::string& content, std::function<void()> action,
                     std::function<void()> cancelAction = {});
    // The object of the prompt that Show opened and that is still open (live and shown
    // under the UI canvas), or null. Cheap enough to ask every frame.
    static engine::GameObject* OpenObject();

  private:
    void Answer(const std::function<void()>& action);

    engine::Handle<engine::Text> txtTitle;
    engine::Handle<engine::Text> txtContent;
    engine::Handle<engine::Button> btnConfirm;
    engine::Handle<engine::Button> btnCancel;
    bool answered_ = false;
};

}  // namespace Game
