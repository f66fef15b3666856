/*
 * Implements the null-tolerant operations scripts call on scene objects and UI controls, plus a
 * short per-button click lock. GameObject overloads hand over to their Transform counterparts, and
 * work on a named child starts with a recursive search. The click lock keeps its records in one
 * static list that the check, add and update steps all reach through m_checkCoolDownBtnList, so a
 * change of engine empties it before use. A button stays locked while its record is in the list,
 * so the lock ends only when OnUpdate removes that record.
 */
#include "scene/SceneHelper.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace Common::Utils {

// Go through m_checkCoolDownBtnList rather than touching this directly, or records of an earlier
// engine may still be present.
std::vector<CoolDownBtnItem> SceneHelper::coolDownList_;
// Serial of the engine the records were made under; 0 stands for no engine.
uint64_t SceneHelper::coolDownSerial_ = 0;

// ---- hierarchy and components -----------------------------------------------------------

engine::Transform* SceneHelper::GetFirstChild(engine::GameObject* obj) {
    return obj ? GetFirstChild(obj->transform()) : nullptr;
}
engine::Transform* SceneHelper::GetFirstChild(engine::Transform* obj) {
    return obj ? obj->GetChild(0) : nullptr;
}

engine::Component* SceneHelper::GetTheChildComponent(engine::GameObject* goParent, std::string_view childName,
                                                     std::string_view typeName) {
    engine::GameObject* child = FindTheChildByGo(goParent, childName, true);
    return child ? child->GetComponent(typeName) : nullptr;
}

engine::Component* SceneHelper::GetObjComponent(engine::GameObject* go, std::string_view typeName) {
    return go ? go->GetComponent(typeName) : nullptr;
}

// The type is looked up before anything is destroyed, so an unknown name leaves the child's
// existing components as they were.
engine::Component* SceneHelper::AddTheChildComponent(engine::GameObject* goParent, std::string_view childName,
                                                     std::string_view typeName) {
    engine::GameObject* child = FindTheChildByGo(goParent, childName, true);
    if (!child) return nullptr;
    const engine::ComponentType* type = engine::ComponentTypes::Find(typeName);
    if (!type || !type->create) {
        engine::Log::Format(engine::LogLevel::Error, "AddTheChildComponent: no component type named {0}",
                            typeName);
        return nullptr;
    }
    for (size_t i = 0; i < child->componentCount(); ++i) {
        engine::Component* c = child->componentAt(i);
        // Components already waiting for destruction are skipped, so each is handed to Destroy
        // once.
        if (c && !c->IsDestroyPending() && type->isInstance(c)) engine::Destroy(c);
    }
    return child->AddComponent(typeName);
}

// The index is read back after the move because the position reached may differ from the one asked
// for.
int SceneHelper::SetSiblingIndex(engine::Transform* transform, int index) {
    if (!transform) return -1;
    transform->SetSiblingIndex(index);
    return transform->GetSiblingIndex();
}

engine::GameObject* SceneHelper::CopyGameByGo(engine::GameObject* go, engine::Transform* parent) {
    return go ? engine::Instantiate(*go, parent) : nullptr;
}

// The pending check lets callers repeat the call within a frame without a second Destroy for the
// same object.
void SceneHelper::DestroySceneObject(engine::GameObject* go) {
    if (go && !go->IsDestroyPending()) engine::Destroy(go);
}

void SceneHelper::DeleteAllChildrenGo(engine::GameObject* goParent) {
    if (goParent) DeleteAllChildrenGo(goParent->transform());
}

// Destruction takes effect at the end of the frame, so the child list can be walked here while its
// members are being marked. Code that runs later in the same frame can still meet these children.
void SceneHelper::DeleteAllChildrenGo(engine::Transform* goParent) {
    if (!goParent) return;
    for (engine::Transform* child : goParent->children()) engine::Destroy(child->gameObject());
}

void SceneHelper::DeleteChildGoByIndex(engine::GameObject* goParent, int index) {
    if (goParent) DeleteChildGoByIndex(goParent->transform(), index);
}

// Indexes start at 0, so on a parent with 3 children index 2 removes the last one, while index 3
// finds nothing and is logged with the count 3.
void SceneHelper::DeleteChildGoByIndex(engine::Transform* goParent, int index) {
    if (!goParent) return;
    engine::Transform* child = goParent->GetChild(index);
    if (!child) {
        engine::Log::Format(engine::LogLevel::Error,
                            "DeleteChildGoByIndex: '{0}' has no child {1} (it has {2})",
                            goParent->gameObject()->name(), index, goParent->childCount());
        return;
    }
    engine::Destroy(child->gameObject());
}

void SceneHelper::SetSceneObjectsActiveByTag(std::string_view tag, bool isDis) {
    for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag(tag)) go->SetActive(isDis);
}

std::vector<engine::GameObject*> SceneHelper::GetSceneObjectsByTagToLuaTable(std::string_view tag) {
    return engine::GameObject::FindGameObjectsWithTag(tag);
}

// Works as an add-once call: the lookup uses the same type name as the add, so repeated calls
// leave one read-out.
void SceneHelper::ShowFps(engine::GameObject* go) {
    if (!go || go->GetComponent("FpsUI")) return;
    go->AddComponent("FpsUI");
}

// ---- UI handlers ------------------------------------------------------------------------------

void SceneHelper::SetButtonClickHandler(engine::Button* button, std::function<void(std::string)> cb) {
    if (!button) return;
    // Listeners are cleared before the callback is tested, so passing an empty callback is the way
    // to detach the handler.
    button->onClick.RemoveAllListeners();
    if (!cb) return;
    // The listener holds a handle instead of the raw pointer and resolves it on every click, so
    // the callback is skipped if the button no longer resolves. The name is read at click time, so
    // a renamed button reports its current name.
    const engine::Handle<engine::Button> self(button);
    button->onClick.AddListener([self, cb = std::move(cb)] {
        if (engine::Button* b = self.get()) cb(b->gameObject()->name());
    });
}

void SceneHelper::SetSliderValueChangeHandler(engine::Slider* slider, std::function<void(float)> cb) {
    if (!slider) return;
    slider->onValueChanged.RemoveAllListeners();
    if (cb) slider->onValueChanged.AddListener(std::move(cb));
}

void SceneHelper::SetToggleValueChangeHandler(engine::Toggle* toggle, std::function<void(bool)> cb) {
    if (!toggle) return;
    toggle->onValueChanged.RemoveAllListeners();
    if (cb) toggle->onValueChanged.AddListener(std::move(cb));
}

void SceneHelper::SetTextInputValueChangeHandler(engine::InputField* input,
                                                 std::function<void(std::string)> cb) {
    if (!input) return;
    input->onValueChanged.RemoveAllListeners();
    if (cb) input->onValueChanged.AddListener(std::move(cb));
}

// End-edit listeners are separate from value-change listeners, so both handlers can be set on one
// field without removing each other.
void SceneHelper::SetTextInputEndEditHandler(engine::InputField* input, std::function<void(std::string)> cb) {
    if (!input) return;
    input->onEndEdit.RemoveAllListeners();
    if (cb) input->onEndEdit.AddListener(std::move(cb));
}

void SceneHelper::SetDropdownValueChangeHandler(engine::Dropdown* dropdown, std::function<void(int)> cb) {
    if (!dropdown) return;
    dropdown->onValueChanged.RemoveAllListeners();
    if (cb) dropdown->onValueChanged.AddListener(std::move(cb));
}

void SceneHelper::SetScrollRectValueChangeHandler(engine::ScrollRect* scrollRect,
                                                  std::function<void(float, float)> cb) {
    if (!scrollRect) return;
    scrollRect->onValueChanged.RemoveAllListeners();
    // The two axes are passed as separate numbers, so the callback needs no vector type.
    if (cb) scrollRect->onValueChanged.AddListener([cb = std::move(cb)](engine::Vector2 p) { cb(p.x, p.y); });
}

void SceneHelper::ClearDropDownList(engine::Dropdown* dropDownItem) {
    if (dropDownItem) dropDownItem->ClearOptions();
}

void SceneHelper::AddOptionDataToDropDownList(engine::Dropdown* dropDownItem) {
    // Naming the vector type selects the AddOptions overload for option data, not the one for
    // texts. One default-constructed entry is appended.
    if (dropDownItem)
        dropDownItem->AddOptions(std::vector<engine::Dropdown::OptionData>{engine::Dropdown::OptionData{}});
}

// ---- click cool-down -----------------------------------------------------------------------------

std::vector<CoolDownBtnItem>& SceneHelper::m_checkCoolDownBtnList() {
    const engine::Engine* e = engine::Engine::Current();
    const uint64_t serial = e ? e->serial() : 0;
    // A new engine has another serial: going from 1 to 2 clears the list once, and later calls
    // with 2 leave it alone.
    if (serial != coolDownSerial_) {
        coolDownSerial_ = serial;
        coolDownList_.clear();
    }
    return coolDownList_;
}

// No time is compared here; a matching record is enough to report the button as locked.
bool SceneHelper::CheckIsButtonCoolDown(engine::Button* btn) {
    for (const CoolDownBtnItem& item : m_checkCoolDownBtnList())
        if (item.IsSelfBtn(btn)) return true;
    return false;
}

void SceneHelper::AddButtonCoolDown(engine::Button* btn) {
    if (!btn || CheckIsButtonCoolDown(btn)) return;
    m_checkCoolDownBtnList().emplace_back(btn);
}

// The first press finds no record, adds one and returns false. A second press 0.1 s later returns
// true before the add is reached, so the record is not renewed and repeated clicking does not
// extend the lock.
bool SceneHelper::ProccessButtonCoolDown(engine::Button* button) {
    if (CheckIsButtonCoolDown(button)) return true;
    AddButtonCoolDown(button);
    return false;
}

void SceneHelper::OnUpdate() {
    auto& list = m_checkCoolDownBtnList();
    // CheckIsCoolDown returning true means the wait is over, the reverse of CheckIsButtonCoolDown.
    // The size is read again on each pass because an erase shortens the list.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].CheckIsCoolDown()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace Common::Utils
