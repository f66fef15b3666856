#include "engine/core/Object.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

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

namespace {
// Dense numbers for the dynamic types of objects, from 1. Guarded: objects may be built
// off the main thread (assets), even though engine objects are not.
uint32_t TypeIdFor(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, uint32_t> ids;
    const std::lock_guard lock(mutex);
    auto [it, added] = ids.try_emplace(std::type_index(type), static_cast<uint32_t>(ids.size() + 1));
    return it->second;
}
}  // namespace

void Object::RecordDynamicType() { dynamicTypeId_ = TypeIdFor(typeid(*this)); }

namespace detail {
int32_t LearnCast(CastTable& table, Object* object, void* (*probe)(Object*)) {
    const uint32_t id = object->dynamicTypeId();
    void* cast = probe(object);
    int32_t offset = kCastNone;
    // A base or interface lies inside the object: the offset is a few bytes either way.
    if (cast) offset = static_cast<int32_t>(reinterpret_cast<intptr_t>(cast) - reinterpret_cast<intptr_t>(object));
    if (id >= table.offsets.size()) table.offsets.resize(id + 1, kCastUnknown);
    table.offsets[id] = offset;
    return offset;
}
}  // namespace detail

}  // namespace engine
