#pragma once
// The registry of component types by name: object trees name their components'
// types, scripts ask for components by type name, and instantiate copies use the
// declared fields of each type. Process-wide (types are facts of the program);
// main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    // Creates a fresh instance; null for the transform kinds, which objects create themselves.
    std::function<std::unique_ptr<Component>()> create;
    bool (*isInstance)(const Component*) = nullptr;  // the component is this type or derived from it
    bool isBehaviour = false;
    FieldList fields;
};

template <typename T>
concept ComponentClass = std::is_base_of_v<Component, T> && requires { typename T::StoreySelfType; } &&
                         std::is_same_v<typename T::StoreySelfType, T>;

class ComponentTypes {
public:
    // Registers T under T::kTypeName (idempotent). T needs STOREY_COMPONENT(Name) and a
    // default constructor; its fields come from T::DeclareFields when it has one.
    template <typename T>
    static const ComponentType& Register() {
        static_assert(ComponentClass<T>, "component classes name themselves with STOREY_COMPONENT(Name)");
        if (const ComponentType* existing = Find(std::type_index(typeid(T)))) return *existing;
        ComponentType type;
        type.name = T::kTypeName;
        type.type = std::type_index(typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            type.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        type.isInstance = [](const Component* c) { return ObjectCast<T>(c) != nullptr; };
        type.isBehaviour = std::is_base_of_v<Behaviour, T>;
        T::DeclareFields(type.fields);
        return Add(std::move(type));
    }

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    // The registered type of a component's dynamic type (null if that type was never registered).
    static const ComponentType* Of(const Component& component);
    static std::vector<std::string> Names();

private:
    static const ComponentType& Add(ComponentType type);
};

}  // namespace engine
