#pragma once
// engine::Object and engine::Handle<T>.
//
// Everything the engine owns (scene objects, components, assets) derives from
// Object and is entered in the object registry. Code that keeps a reference
// across frames keeps a Handle: a slot index plus a generation. Once the object
// is gone, get() returns null, so a stale handle can never reach freed memory.
// The Lua bridge hands scripts the same handles.
#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    // A stable id for the life of the object (slot and generation combined);
    // never reused while the process runs for a different object with the same slot.
    uint64_t instance_id() const { return (static_cast<uint64_t>(generation_) << 32) | slot_; }
    // A 32-bit hash of the instance id (its two halves combined), for scripts that key by it.
    int32_t hash_code() const {
        const uint64_t id = instance_id();
        return static_cast<int32_t>(static_cast<uint32_t>(id ^ (id >> 32)));
    }

    // Name of the most derived type, for messages ("GameObject", "Button" ...).
    virtual const char* TypeName() const { return "Object"; }

    // The dense number of this object's most derived type, once RecordDynamicType ran
    // (0 before): the key of the fast type checks of ObjectCast.
    uint32_t dynamicTypeId() const { return dynamicTypeId_; }
    // Records the most derived type. Call it only on a fully built object (inside a
    // constructor the dynamic type is still the base's); the engine calls it for every
    // game object and for every component it attaches.
    void RecordDynamicType();

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint32_t dynamicTypeId_ = 0;
};

namespace detail {
// Per target type T: for each dynamic type id, how to turn an Object* of that type into
// a T* (the byte offset), kCastNone when it is not a T, kCastUnknown before the first check.
inline constexpr int32_t kCastUnknown = INT32_MIN;
inline constexpr int32_t kCastNone = INT32_MIN + 1;
struct CastTable {
    std::vector<int32_t> offsets;
};
template <typename T>
CastTable& CastTableOf() {
    static CastTable table;
    return table;
}
// Checks once with `probe` (a dynamic_cast) and records the answer for the object's type.
int32_t LearnCast(CastTable& table, Object* object, void* (*probe)(Object*));
}  // namespace detail

// What dynamic_cast<T*>(object) gives, for T any class (a component type, an interface a
// component implements, GameObject ...). An object whose dynamic type is recorded (every
// game object and attached component) is answered from a table per target type: for one
// most derived type the answer never changes (null, or the same pointer adjustment), so
// dynamic_cast runs once per (type, target) pair. Other objects take dynamic_cast.
// Main thread only, like the rest of the engine.
template <typename T>
[[gnu::always_inline]] inline T* ObjectCast(Object* object) {
    using U = std::remove_cv_t<T>;
    static_assert(std::is_class_v<U>, "ObjectCast targets a class");
    if (!object) return nullptr;
    if constexpr (std::is_base_of_v<U, Object>) {
        return object;
    } else {
        const uint32_t id = object->dynamicTypeId();
        if (id == 0) return dynamic_cast<U*>(object);
        detail::CastTable& table = detail::CastTableOf<U>();
        int32_t offset = id < table.offsets.size() ? table.offsets[id] : detail::kCastUnknown;
        if (offset == detail::kCastUnknown)
            offset = detail::LearnCast(table, object, [](Object* o) -> void* { return dynamic_cast<U*>(o); });
        if (offset == detail::kCastNone) return nullptr;
        return reinterpret_cast<U*>(reinterpret_cast<uintptr_t>(object) + static_cast<intptr_t>(offset));
    }
}
template <typename T>
const T* ObjectCast(const Object* object) {
    return ObjectCast<T>(const_cast<Object*>(object));
}

// The registry of live objects. Main-thread only, like the rest of the engine.
class ObjectRegistry {
public:
    // Inline: every Handle::get() asks it, many times a frame.
    static Object* Lookup(uint32_t slot, uint32_t generation) {
        if (slot == 0 || slot >= slotCount_) return nullptr;
        const Slot& s = slots_[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    static size_t LiveCount();

    // One entry of the table.
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 0;
    };

private:
    friend class Object;
    static void Enter(Object* object, uint32_t& slot, uint32_t& generation);
    static void Leave(uint32_t slot);
    // The table's storage, as Lookup reads it (kept by Enter when the table grows).
    static inline const Slot* slots_ = nullptr;
    static inline size_t slotCount_ = 0;
};

template <typename T>
class Handle {
public:
    Handle() = default;
    Handle(const T* object) {  // NOLINT: implicit, a pointer converts to its handle
        if (object) {
            slot_ = object->slot();
            generation_ = object->generation();
        }
    }

    // The object, or null once it has been destroyed (or for an empty handle).
    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(ObjectRegistry::Lookup(slot_, generation_));
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    bool empty() const { return generation_ == 0; }
    void reset() { slot_ = generation_ = 0; }
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    // A handle of another type to the same object, empty when the object is not a U.
    template <typename U>
    Handle<U> As() const {
        return Handle<U>(ObjectCast<U>(static_cast<Object*>(get())));
    }

    friend bool operator==(const Handle& a, const Handle& b) {
        return a.slot_ == b.slot_ && a.generation_ == b.generation_;
    }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0 means empty; live objects have generation >= 1
};

}  // namespace engine
