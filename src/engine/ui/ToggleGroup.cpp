// ToggleGroup: keeps at most one of its toggles on.
#include "engine/ui/Selectable.h"

#include <algorithm>

namespace engine {

// Gives a separate list in registration order without dead handles, so callers can keep looping
// while a listener registers or unregisters toggles.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : toggles_)
        if (Toggle* t = h.get()) out.push_back(t);
    return out;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    const Handle<Toggle> h(toggle);
    // SetGroup and OnEnable may both register the same toggle; a repeat keeps its first place in
    // the order.
    if (std::find(toggles_.begin(), toggles_.end(), h) == toggles_.end()) toggles_.push_back(h);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    const Handle<Toggle> h(toggle);
    // Handles of toggles that no longer exist are swept out in the same pass.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const Handle<Toggle>& t) { return t == h || !t.get(); }),
                   toggles_.end());
}

// The given toggle should already be on. Otherwise, with allowSwitchOff false, Toggle::Set would
// turn the last of the others back on.
void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (Toggle* t : toggles()) {
        if (t == toggle) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

// Active means registered and on; disabled toggles have left the list through OnDisable.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    const auto active = ActiveToggles();
    return active.empty() ? nullptr : active.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Without this, Toggle::Set would switch the last toggle straight back on. The caller's
    // setting is restored after the loop.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) {
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

// Repairs both invalid cases by registration order: with none on, the first is switched on; with B
// and C on out of A, B and C, B stays on.
void ToggleGroup::EnsureValidState() {
    const auto all = toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) {
        all.front()->SetIsOn(true);
        NotifyToggleOn(all.front());
    }
    const auto active = ActiveToggles();
    if (active.size() > 1) {
        Toggle* first = GetFirstActiveToggle();
        for (Toggle* t : active)
            if (t != first) t->SetIsOn(false);
    }
}

void ToggleGroup::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

}  // namespace engine
