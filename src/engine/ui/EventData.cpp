/*
 * Resolves event data on demand: the selection comes from the event system, and cameras come from
 * the raycaster that produced the hit, null without one.
 */
#include "engine/ui/EventData.h"

#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventSystem.h"

namespace engine {

GameObject* BaseEventData::selectedObject() const {
    return eventSystem_ ? eventSystem_->currentSelectedGameObject() : nullptr;
}

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.module ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.module ? pointerPressRaycast.module->eventCamera() : nullptr;
}

void PointerEventData::SetPointerPress(GameObject* go) {
    // Setting the same object again must not overwrite lastPress with the current handler.
    if (pointerPress.get() == go) return;
    lastPress = pointerPress;
    pointerPress = Handle<GameObject>(go);
}

}  // namespace engine
