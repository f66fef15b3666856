/*
 * Works out which objects a pointer has left and entered and sends them the matching events.
 * HandlePointerExitAndEnter compares data.pointerEnter with the new target, stops at the ancestor
 * found by FindCommonRoot, and keeps data.hovered in step with the events sent.
 */
#include "engine/ui/BaseInputModule.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"

namespace engine {

EventSystem* BaseInputModule::eventSystem() const { return GetComponent<EventSystem>(); }

// Skips hits whose object is gone; an empty result means none was left.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    for (const RaycastResult& r : results)
        if (r.gameObject.get()) return r;
    return {};
}

// An object counts as its own ancestor, so a parent and its child give the parent. Separate trees
// give null.
GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* ta = a->transform(); ta; ta = ta->parent())
        for (Transform* tb = b->transform(); tb; tb = tb->parent())
            if (ta == tb) return ta->gameObject();
    return nullptr;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget) {
    GameObject* oldEnter = data.pointerEnter.get();
    if (!newEnterTarget || !oldEnter) {
        // Iterates over a copy, since handlers receive data and may change the list.
        const auto hovered = data.hovered;
        for (const auto& h : hovered)
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
        data.hovered.clear();
        if (!newEnterTarget) {
            data.pointerEnter.reset();
            return;
        }
    }
    if (oldEnter == newEnterTarget && newEnterTarget) return;
    GameObject* commonRoot = FindCommonRoot(oldEnter, newEnterTarget);
    if (oldEnter) {
        // Collected before any event is sent, so a handler that reparents objects cannot alter the
        // walk.
        std::vector<Handle<GameObject>> chain;
        for (Transform* t = oldEnter->transform(); t; t = t->parent()) {
            if (commonRoot && commonRoot->transform() == t) break;
            chain.emplace_back(t->gameObject());
        }
        for (const auto& h : chain) {
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerExitHandler);
            data.hovered.erase(std::remove(data.hovered.begin(), data.hovered.end(), h), data.hovered.end());
        }
    }
    data.pointerEnter = Handle<GameObject>(newEnterTarget);
    if (newEnterTarget) {
        std::vector<Handle<GameObject>> chain;
        for (Transform* t = newEnterTarget->transform(); t && t->gameObject() != commonRoot; t = t->parent())
            chain.emplace_back(t->gameObject());
        for (const auto& h : chain) {
            ExecuteEvents::Execute(h.get(), data, ExecuteEvents::pointerEnterHandler);
            data.hovered.push_back(h);
        }
    }
}

}  // namespace engine
