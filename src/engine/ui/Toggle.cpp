// Toggle: a selectable switched on and off by clicks and submits, alone or in a group.
#include "engine/ui/Selectable.h"

namespace engine {

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = group_.get();
    if (old == group) return;
    if (old) old->UnregisterToggle(this);
    group_ = Handle<ToggleGroup>(group);
    // A toggle that is not active only remembers its group here; OnEnable registers it later.
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(this);
        if (isOn_) group->NotifyToggleOn(this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) {
        g->RegisterToggle(this);
        // A toggle that comes back switched on turns the others off, so the one enabled last wins.
        if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    PlayEffect();
}

void Toggle::OnDisable() {
    // The handle in group_ is kept, so OnEnable can join the same group again.
    if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    // Stored before the group is asked, because AnyTogglesOn reads this toggle too.
    isOn_ = value;
    ToggleGroup* g = group_.get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        // Switching off the only toggle that is on is refused unless the group allows it: isOn_
        // goes back to true, and listeners are told true. While NotifyToggleOn runs this toggle
        // counts as on, which lets the others go off.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect();
    if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::InternalToggle() {
    // Guards clicks and submits only; code that sets the value directly does not pass through
    // here.
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::PlayEffect() {
    if (Graphic* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("toggleTransition", &Toggle::toggleTransition);
    f.Add("graphic", &Toggle::graphic);
    f.AddProperty("group", &Toggle::groupHandle, &Toggle::SetGroupHandle);
    f.AddProperty("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
}

}  // namespace engine
