#pragma once
// What the bridge knows about a C++ class independent of any Lua state: its
// key (one address per type), its type_info, and the casts between it and
// engine::Object for engine objects.
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"

namespace Framework::Lua {

// One address per C++ type: the key of that type in every context.
template <typename T>
struct TypeTag {
    static constexpr char id = 0;
};
template <typename T>
constexpr const void* TypeKey() {
    return &TypeTag<std::remove_cv_t<T>>::id;
}

// What the bridge needs to know about a C++ class, independent of any state.
struct ClassTraits {
    const void* key = nullptr;
    const std::type_info* type = nullptr;
    bool engineObject = false;
    // For engine objects: the object as engine::Object, and back (static casts).
    engine::Object* (*asObject)(void*) = nullptr;
    void* (*fromObject)(engine::Object*) = nullptr;
    // For engine objects: the object as this class from any engine::Object (what a
    // dynamic_cast gives, answered by engine::ObjectCast's per-type table), null if it is not one.
    void* (*castObject)(engine::Object*) = nullptr;
    // The address that identifies the object (its most derived address).
    const void* (*identity)(void*) = nullptr;
};

template <typename T>
const ClassTraits& TraitsOf() {
    using U = std::remove_cv_t<T>;
    static const ClassTraits traits = [] {
        ClassTraits t;
        t.key = TypeKey<U>();
        t.type = &typeid(U);
        t.engineObject = std::is_base_of_v<engine::Object, U>;
        if constexpr (std::is_base_of_v<engine::Object, U>) {
            t.asObject = [](void* p) -> engine::Object* { return static_cast<U*>(p); };
            t.fromObject = [](engine::Object* o) -> void* { return static_cast<U*>(o); };
            t.castObject = [](engine::Object* o) -> void* { return engine::ObjectCast<U>(o); };
        }
        t.identity = [](void* p) -> const void* {
            if constexpr (std::is_polymorphic_v<U>)
                return dynamic_cast<const void*>(static_cast<U*>(p));
            else
                return p;
        };
        return t;
    }();
    return traits;
}

}  // namespace Framework::Lua
