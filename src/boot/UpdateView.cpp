/*
 * Drives the launcher's splash screen through weak handles: Init looks the elements up once, and
 * the setters resolve their handle on each call, so an element that is absent or already destroyed
 * leads to a warning instead of a null access. The status, progress and bar setters finish by
 * raising onChanged, which lets an observer read the state back through the getters. Init needs
 * the view's object to exist, and nothing is bound when it does not.
 */
#include "boot/UpdateView.h"

#include "boot/Labels.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "scene/SceneHelper.h"

namespace Game {

namespace {

using Common::Utils::SceneHelper;

// The component on the element found below the view's object (a weak handle: the
// view's object may go before the view).
template <typename T>
engine::Handle<T> Bind(engine::GameObject* root, std::string_view path) {
    return engine::Handle<T>(SceneHelper::GetTheChildComponent<T>(root, path));
}

// An element found by its path relative to the view's object (no search below children).
engine::GameObject* Direct(engine::GameObject* root, std::string_view path) {
    // A null root gives null, so a caller can pass on a lookup that failed.
    if (!root) return nullptr;
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void SetActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

}  // namespace

void UpdateView::Init() {
    engine::GameObject* root = UIObj();
    if (!root) {
        engine::Log::Error("UpdateView: the launcher view could not be built");
        return;
    }
    txtStat = Bind<engine::Text>(root, "TxtHint");
    txtProg = Bind<engine::Text>(root, "TxtProgress");
    txtLogs = Bind<engine::Text>(root, "Logs");
    slider = Bind<engine::Slider>(root, "SplashBar");
    openPop = Bind<engine::Button>(root, "RemindBtn");
    closePop = Bind<engine::Button>(root, "TipPanel/bg/closeBtn");

    if (engine::Button* opener = openPop.get()) {
        // The handlers capture the panel as a weak handle: a click after the panel's object is
        // gone resolves to null, and SetActive then does nothing.
        engine::Handle<engine::GameObject> panel(SceneHelper::FindTheChildByGo(root, "TipPanel", true));
        SceneHelper::SetButtonClickHandler(opener, [panel](std::string) { SetActive(panel.get(), true); });
        SceneHelper::SetButtonClickHandler(closePop.get(),
                                           [panel](std::string) { SetActive(panel.get(), false); });
    }

    SetActive(SceneHelper::FindTheChildByGo(root, "Frame/top/Logo_en", true), true);
    SetActive(SceneHelper::FindTheChildByGo(root, "warning", true), false);
    // The opener is wired above but starts hidden, so the tip panel cannot be opened from it until
    // other code activates the button.
    SetActive(SceneHelper::FindTheChildByGo(root, "RemindBtn", true), false);

    if (engine::GameObject* userArea = Direct(root, "gameInfo/userid")) {
        const std::string userid = engine::Prefs::GetString("userid");
        if (!userid.empty()) {
            if (engine::GameObject* num = Direct(userArea, "num")) {
                SetLabelText(num->GetComponent<engine::Text>(), userid);
            }
            userArea->SetActive(true);
        } else {
            userArea->SetActive(false);
        }
    }

    if (engine::GameObject* version = Direct(root, "gameInfo/version/num")) {
        SetLabelText(version->GetComponent<engine::Text>(),
                     engine::Application::version() + "." +
                         std::to_string(GameDefine::VersionInfo::NewVerInt()) + "." +
                         GameDefine::VersionInfo::ResVer());
    }
}

void UpdateView::Reset() {
    // Each of the three calls raises onChanged by itself, so an observer sees the cleared status
    // while the old progress text is still in place.
    SetStatusText("");
    SetProgressText("");
    SetProgress(0);
}

void UpdateView::Close() {
    // The handlers go first, while the handles can still resolve to the buttons; closing the view
    // may take its object away.
    SceneHelper::SetButtonClickHandler(openPop.get(), nullptr);
    SceneHelper::SetButtonClickHandler(closePop.get(), nullptr);
    BaseView::Close();
}

void UpdateView::WarnMissing(Element element, const char* what) {
    // warned_ holds one bit per element: after kStat (2) and kBar (16) it is 18, and another kStat
    // call finds 18 & 2 set and returns. Element values must therefore stay distinct powers of
    // two.
    if (warned_ & element) return;
    warned_ |= element;
    engine::Log::Warning(std::string("UpdateView: the launcher template has no ") + what +
                         "; its setter does nothing");
}

void UpdateView::SetAnnouncementText(std::string_view txt) {
    if (engine::Text* label = txtAnno.get())
        SetLabelText(label, txt);
    else
        WarnMissing(kAnno, "announcement label");
}

void UpdateView::SetStatusText(std::string_view txt) {
    if (engine::Text* label = txtStat.get())
        SetLabelText(label, txt);
    else
        WarnMissing(kStat, "status label (TxtHint)");
    // Raised even if the label is missing or the text is unchanged, so observers must tolerate
    // repeats.
    onChanged.Invoke();
}

void UpdateView::SetProgressText(std::string_view txt) {
    if (engine::Text* label = txtProg.get())
        SetLabelText(label, txt);
    else
        WarnMissing(kProg, "progress label (TxtProgress)");
    if (engine::Text* logs = txtLogs.get()) {
        // An empty text hides the log label but leaves its last line in it.
        if (!txt.empty()) SetLabelText(logs, txt);
        logs->gameObject()->SetActive(!txt.empty());
    }
    onChanged.Invoke();
}

void UpdateView::SetProgress(float value) {
    // No clamping happens here. The setter takes a percentage while Progress() returns the bar's
    // fraction, so feeding 0.5 from the getter back in would set 0.005.
    if (engine::Slider* bar = slider.get())
        bar->SetValue(value / 100.0f);
    else
        WarnMissing(kBar, "progress bar (SplashBar)");
    onChanged.Invoke();
}

engine::GameObject* UpdateView::GetGo(std::string_view name) {
    return SceneHelper::FindTheChildByGo(UIObj(), name, true);
}

std::string UpdateView::StatusText() const {
    return LabelText(txtStat.get());
}

std::string UpdateView::ProgressText() const {
    return LabelText(txtProg.get());
}

float UpdateView::Progress() const {
    const engine::Slider* bar = slider.get();
    return bar ? bar->value() : 0.0f;
}

}  // namespace Game
