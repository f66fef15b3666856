#include "boot/HintView.h"

#include "boot/Labels.h"
#include "define/GameDefine.h"
#include "ui/GameCanvas.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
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

// The object the last Show put up. OpenObject is asked every frame (the terminal mirrors
// the prompt): it answers from this handle instead of searching the canvas by name.
engine::Handle<engine::GameObject>& ShownPrompt() {
    static engine::EngineLocal<engine::Handle<engine::GameObject>> shown;
    return shown.get();
}

}  // namespace

void HintView::Init() {
    engine::GameObject* root = UIObj();
    if (!root) {
        engine::Log::Error("HintView: the prompt could not be built");
        return;
    }
    txtContent = Bind<engine::Text>(root, kContentPath);
    btnConfirm = Bind<engine::Button>(root, kConfirmPath);
    btnCancel = Bind<engine::Button>(root, kCancelPath);
}

// The flag is set before anything else runs, so a press arriving during the close or the action
// finds it set. The action comes after the close, so an action that shows another prompt starts
// with this one already closed.
void HintView::Answer(const std::function<void()>& action) {
    if (answered_) return;
    answered_ = true;
    Close();
    if (action) action();
}

engine::GameObject* HintView::OpenObject() {
    if (!GameCanvas::IsHaveUICanvas()) return nullptr;
    engine::GameObject* go = ShownPrompt().get();
    if (!go || !go->activeInHierarchy() || go->IsDestroyPending()) return nullptr;
    return go->transform()->IsChildOf(GameCanvas::UICanvas()->transform()) ? go : nullptr;
}

void HintView::Show(const std::string& content, std::function<void()> action,
                    std::function<void()> cancelAction) {
    std::shared_ptr<HintView> view = CreateView<HintView>();
    if (engine::Text* label = view->txtContent.get()) {
        SetLabelText(label, content);
    } else {
        engine::Log::Warning("HintView: the prompt template has no content label (" +
                             std::string(kContentPath) + ")");
    }
    // The buttons' handlers hold the view until the prompt's object goes.
    if (engine::Button* confirm = view->btnConfirm.get()) {
        SceneHelper::SetButtonClickHandler(
            confirm, [view, action = std::move(action)](std::string) { view->Answer(action); });
    } else {
        engine::Log::Warning("HintView: the prompt template has no confirm button (" +
                             std::string(kConfirmPath) + ")");
    }
    if (engine::Button* cancel = view->btnCancel.get()) {
        const bool offered = static_cast<bool>(cancelAction);
        if (offered) {
            SceneHelper::SetButtonClickHandler(cancel, [view, cancelAction = std::move(cancelAction)](
                                                           std::string) { view->Answer(cancelAction); });
        } else {
            SceneHelper::SetButtonClickHandler(cancel, nullptr);
        }
        cancel->gameObject()->SetActive(offered);
    } else if (cancelAction) {
        engine::Log::Warning("HintView: the prompt template has no cancel button (" +
                             std::string(kCancelPath) + ")");
    }
    view->BaseView::Show();
    ShownPrompt() = engine::Handle<engine::GameObject>(view->CachedUIObj());
}

}  // namespace Game
