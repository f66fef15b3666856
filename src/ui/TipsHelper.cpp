/*
 * Start settles which object the handle refers to, and both pointer handlers go through Show to
 * switch it.
 */
#include "ui/TipsHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Game {

void TipsHelper::Start() {
    if (tip.get()) return;
    if (engine::Transform* first = transform()->GetChild(0))
        tip = first->gameObject();
    else
        engine::Log::Format(engine::LogLevel::Warning,
                            "TipsHelper on '{0}' has no tip and no child to use as one", name());
}

void TipsHelper::Show(bool on) {
    // The handle is resolved on each call, so a pointer event is a no-op while there is no tip.
    if (engine::GameObject* t = tip.get()) t->SetActive(on);
}

void TipsHelper::OnPointerEnter(engine::PointerEventData&) {
    Show(true);
}
void TipsHelper::OnPointerExit(engine::PointerEventData&) {
    Show(false);
}

}  // namespace Game
