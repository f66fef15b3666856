#pragma once
// Game::UpdateView: the launcher's splash screen, built from "Splash/SplashLoading" as
// the object "Launcher" under the UI canvas's "NotchFit". It shows a status line
// ("TxtHint"), a progress line ("TxtProgress") mirrored into a log line ("Logs"), a
// progress bar ("SplashBar", a slider 0..1), a tip panel with its opener and closer,
// the user id and the version label.
//
//   auto view = Game::BaseView::CreateView<Game::UpdateView>();
//   view->SetProgressText("Downloading 1.0/2.0MB[50.0%]");
//   view->SetProgress(50);      // a percentage: the bar shows 0.5
//
// An element the template lacks makes its setter a no-op; the first such call per
// element logs a warning. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/ui/UIEvent.h"
#include "ui/BaseView.h"

namespace engine {
class Button;
class GameObject;
class Slider;
class Text;
}  // namespace engine

namespace Game {

class UpdateView : public BaseView {
  public:
    static constexpr const char* kPath = "Splash/SplashLoading";
    static constexpr const char* kName = "Launcher";

    std::optional<std::string> Path() const override { return kPath; }
    std::optional<std::string> Name() const override { return kName; }

    // Binds the elements, wires the tip panel, shows the logo, hides "warning" and the
    // tip opener, fills the user id area from the stored "userid" (hidden when there is
    // none) and writes the version label: the application's version + "." +
    // VersionInfo::NewVerInt() + "." + VersionInfo::ResVer(), as they are now.
    void Init() override;
    // Status text "", progress text "", bar 0.
    void Reset();
    // Removes the tip buttons' click handlers, then closes the view.
    void Close() override;

    void SetAnnouncementText(std::string_view txt);
    void SetStatusText(std::string_view txt);
    // The progress label gets `txt`; a non-empty `txt` also goes to the log label, which
    // is active exactly when it received a non-empty text.
    void SetProgressText(std::string_view txt);
    // `value` is a percentage 0..100; the bar shows value / 100.
    void SetProgress(float value);
    // The object of the descendant named `name` (child search), or null.
    engine::GameObject* GetGo(std::string_view name);

    // What the view shows now (for the terminal mirror, tools and tests): "" / 0 for
    // elements the template lacks.
    std::string StatusText() const;
    std::string ProgressText() const;
    float Progress() const;  // the bar's value, 0..1

    // Raised after every change of the status text, the progress text or the bar, so an
    // observer sees states that last less than a frame (the last progress line before
    // the game starts).
    engine::UIEvent<> onChanged;

  private:
    enum Element : uint32_t { kAnno = 1, kStat = 2, kProg = 4, kLogs = 8, kBar = 16 };
    void WarnMissing(Element element, const char* what);

    engine::Handle<engine::Text> txtAnno;
    engine::Handle<engine::Text> txtStat;
    engine::Handle<engine::Text> txtProg;
    engine::Handle<engine::Text> txtLogs;
    engine::Handle<engine::Slider> slider;
    engine::Handle<engine::Button> openPop;
    engine::Handle<engine::Button> closePop;
    uint32_t warned_ = 0;
};

}  // namespace Game
