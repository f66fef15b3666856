/*
 * Invokes the callbacks of the entries registered for the kind of event that arrived.
 */
#include "engine/ui/EventTrigger.h"

namespace engine {

void EventTrigger::Fire(EventTriggerType type, BaseEventData& e) {
    // Walks a copy, so a callback may edit triggers: entries it adds wait for the next event, and
    // entries it removes still run this time.
    for (const Entry& entry : std::vector<Entry>(triggers))
        if (entry.eventID == type && entry.callback) entry.callback->Invoke(e);
}

}  // namespace engine
