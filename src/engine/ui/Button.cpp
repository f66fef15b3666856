// Button: a selectable that reports clicks and submits.
#include "engine/ui/Selectable.h"

namespace engine {

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

void Button::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
}

}  // namespace engine
