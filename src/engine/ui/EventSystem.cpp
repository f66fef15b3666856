/*
 * Chooses one input module per frame and runs it, gathers and sorts raycast hits, and keeps the
 * selected object. Process switches modules before running the chosen one, so a module is
 * activated before it first handles input. The selection changes only in SetSelectedGameObject,
 * which guards itself against calls from its own handlers.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"

namespace engine {

EventSystem* EventSystem::current() {
    UISystem* ui = UISystem::Get();
    return ui ? ui->CurrentEventSystem() : nullptr;
}

void EventSystem::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddEventSystem(this);
}

void EventSystem::OnDisable() {
    // Deactivated before the handle is cleared, so that a later Process finds no previous module
    // and activates its choice afresh.
    if (BaseInputModule* m = module_.get()) m->DeactivateModule();
    module_.reset();
    if (UISystem* ui = UISystem::Get()) ui->RemoveEventSystem(this);
}

void EventSystem::Start() {
    // An object selected before Start keeps the selection.
    if (GameObject* first = firstSelectedGameObject.get(); first && !selected_.get())
        SetSelectedGameObject(first);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer) {
    // A select or deselect handler that tries to change the selection lands here, which prevents
    // nested changes from interleaving their events.
    if (selecting_) {
        Log::Error("Attempting to select while already selecting an object.");
        return;
    }
    if (selected == selected_.get()) return;
    selecting_ = true;
    BaseEventData fallback(this);
    BaseEventData& data = pointer ? *pointer : fallback;
    // Sent while selected_ still names the old object; the select event follows once it names the
    // new one.
    ExecuteEvents::Execute(selected_.get(), data, ExecuteEvents::deselectHandler);
    selected_ = Handle<GameObject>(selected);
    ExecuteEvents::Execute(selected, data, ExecuteEvents::selectHandler);
    selecting_ = false;
}

bool EventSystem::RaycastComparer(const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module) {
        const Camera* ca = a.module ? a.module->eventCamera() : nullptr;
        const Camera* cb = b.module ? b.module->eventCamera() : nullptr;
        // Camera depth decides only when both hits have a camera; otherwise the raycasters'
        // priorities do.
        if (ca && cb && ca->depth != cb->depth) return ca->depth > cb->depth;
        const int sa = a.module ? a.module->sortOrderPriority() : 0,
                  sb = b.module ? b.module->sortOrderPriority() : 0;
        if (sa != sb) return sa > sb;
        const int ra = a.module ? a.module->renderOrderPriority() : 0,
                  rb = b.module ? b.module->renderOrderPriority() : 0;
        if (ra != rb) return ra > rb;
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    const BaseRaycaster* rootA = a.module ? a.module->rootRaycaster() : nullptr;
    const BaseRaycaster* rootB = b.module ? b.module->rootRaycaster() : nullptr;
    // Depths are compared only under the same root raycaster; hits from different roots fall
    // through to distance, where the nearer one wins.
    if (a.depth != b.depth && rootA == rootB) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    results.clear();
    UISystem* ui = UISystem::Get();
    if (!ui) return;
    for (BaseRaycaster* r : ui->Raycasters())
        if (r->IsActive()) r->Raycast(eventData, results);
    std::stable_sort(results.begin(), results.end(), RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const BaseInputModule* m = module_.get();
    return m && m->IsPointerOverGameObject(pointerId);
}

void EventSystem::Process() {
    if (!IsActive()) return;
    // The first active module on this object handles the frame.
    BaseInputModule* chosen = nullptr;
    for (BaseInputModule* m : GetComponents<BaseInputModule>())
        if (m->IsActive() && m->IsModuleSupported() && m->ShouldActivateModule()) {
            chosen = m;
            break;
        }
    BaseInputModule* previous = module_.get();
    // With no suitable module, chosen is null: the previous one is deactivated and nothing
    // processes this frame.
    if (chosen != previous) {
        if (previous) previous->DeactivateModule();
        module_ = Handle<BaseInputModule>(chosen);
        if (chosen) chosen->ActivateModule();
    }
    if (chosen) chosen->Process();
}

void EventSystem::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    f.Add("sendNavigationEvents", &EventSystem::sendNavigationEvents);
    f.Add("firstSelectedGameObject", &EventSystem::firstSelectedGameObject);
}

}  // namespace engine
