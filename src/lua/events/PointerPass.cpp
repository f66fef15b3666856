/*
 * Asks an event system for everything under a pointer, giving both relays the same search and an
 * empty list when there is none.
 */
#include "lua/events/PointerPass.h"

#include "engine/ui/EventSystem.h"

namespace Framework::Lua {

std::vector<engine::RaycastResult> HitsUnderPointer(const engine::PointerEventData& data) {
    std::vector<engine::RaycastResult> hits;
    engine::EventSystem* es = data.eventSystem() ? data.eventSystem() : engine::EventSystem::current();
    if (es) es->RaycastAll(data, hits);
    return hits;
}

}  // namespace Framework::Lua
