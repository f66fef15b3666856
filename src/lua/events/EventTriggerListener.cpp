/*
 * Routes UI events of one object to callbacks held in an array indexed by event kind. The event
 * overrides go through Fire, which looks up the slot and keeps exceptions from reaching the event
 * system. The drag handlers also maintain m_Draging, which OnPointerClick reads to drop a click
 * that arrives before the drag has ended. PassToHits is separate from the slots and runs a
 * function on the other objects under the pointer.
 */
#include "lua/events/EventTriggerListener.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "lua/events/PointerPass.h"

namespace Common::Utils {

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* go) {
    if (!go) return nullptr;
    if (auto* existing = go->GetComponent<EventTriggerListener>()) return existing;
    return go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::SetEventHandle(int eventType, InputHandle handle) {
    // Checked before the cast, as -1 would become a huge index.
    if (eventType < 0 || eventType >= kSlotCount) return;
    slots_[static_cast<size_t>(eventType)] = std::move(handle);
}

bool EventTriggerListener::HasEventHandle(int eventType) const {
    return eventType >= 0 && eventType < kSlotCount && static_cast<bool>(slots_[static_cast<size_t>(eventType)]);
}

void EventTriggerListener::Fire(EventTriggerType type, engine::BaseEventData& e) {
    // The type is used as an index without a check, so callers must pass a kind below kSlotCount.
    const InputHandle handle = slots_[static_cast<size_t>(type)];
    if (!handle) return;
    try {
        handle(gameObject(), e);
    } catch (const std::exception& ex) {
        engine::Log::Format(engine::LogLevel::Error, "EventTriggerListener on '{0}': handler {1} failed: {2}", name(),
                            static_cast<int>(type), ex.what());
    } catch (...) {
        engine::Log::Format(engine::LogLevel::Error, "EventTriggerListener on '{0}': handler {1} failed", name(),
                            static_cast<int>(type));
    }
}

void EventTriggerListener::OnPointerClick(engine::PointerEventData& e) {
    // This works because the click arrives before OnEndDrag clears the flag.
    if (m_Draging) return;  // the click that ends a drag
    Fire(EventTriggerType::PointerClick, e);
}

void EventTriggerListener::OnBeginDrag(engine::PointerEventData& e) {
    // Set before the callback runs, so that IsDragging is already true inside it; OnEndDrag clears
    // it before its callback in the same way.
    m_Draging = true;
    Fire(EventTriggerType::BeginDrag, e);
}

void EventTriggerListener::OnEndDrag(engine::PointerEventData& e) {
    m_Draging = false;
    Fire(EventTriggerType::EndDrag, e);
}

void EventTriggerListener::PassToHits(engine::PointerEventData& data,
                                      const std::function<void(engine::GameObject*)>& run) {
    Framework::Lua::PassGuard guard(passing_);
    // A nested call on this listener ends here; the guard of the outer call alone resets passing_.
    if (!guard.entered()) return;
    const engine::GameObject* hit = data.pointerCurrentRaycast.gameObject.get();
    for (const engine::RaycastResult& result : Framework::Lua::HitsUnderPointer(data)) {
        engine::GameObject* go = result.gameObject.get();
        // Hits whose object is gone are skipped, and the object on top has had the event already.
        if (go && go != hit) run(go);
    }
}

void EventTriggerListener::ClearSlots() {
    for (InputHandle& slot : slots_) slot = nullptr;
}

void EventTriggerListener::OnDisable() {
    // A disabled listener receives no drag end: it must not keep swallowing clicks.
    m_Draging = false;
    EventTrigger::OnDisable();
}

void EventTriggerListener::OnApplicationQuit() {
    // Slots set from scripts hold Lua functions, so those references are dropped before the base
    // class handles the quit.
    ClearSlots();
    EventTrigger::OnApplicationQuit();
}

void EventTriggerListener::OnDestroy() {
    ClearSlots();
    EventTrigger::OnDestroy();
}

}  // namespace Common::Utils
