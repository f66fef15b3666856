#include "engine/core/Object.h"

namespace engine {

namespace {
using Slot = ObjectRegistry::Slot;

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used
    std::vector<uint32_t> free;
    size_t live = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

Object::Object() { ObjectRegistry::Enter(this, slot_, generation_); }

Object::~Object() { ObjectRegistry::Leave(slot_); }

void ObjectRegistry::Enter(Object* object, uint32_t& slot, uint32_t& generation) {
    Registry& r = TheRegistry();
    if (!r.free.empty()) {
        slot = r.free.back();
        r.free.pop_back();
    } else {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
        slots_ = r.slots.data();
        slotCount_ = r.slots.size();
    }
    Slot& s = r.slots[slot];
    s.object = object;
    if (++s.generation == 0) s.generation = 1;  // generation 0 marks an empty handle
    generation = s.generation;
    ++r.live;
}

void ObjectRegistry::Leave(uint32_t slot) {
    Registry& r = TheRegistry();
    if (slot == 0 || slot >= r.slots.size()) return;
    r.slots[slot].object = nullptr;
    r.free.push_back(slot);
    --r.live;
}

size_t ObjectRegistry::LiveCount() { return TheRegistry().live; }

}  // namespace engine
