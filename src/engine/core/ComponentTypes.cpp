/*
 * Keeps one process-wide table of component types, reachable by name and by C++ type. The
 * templated Register fills in a description and hands it to Add, and the Find overloads return
 * pointers into the same table.
 */
#include "engine/core/ComponentTypes.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Registry {
    std::vector<std::unique_ptr<ComponentType>> types;
    std::map<std::string, const ComponentType*, std::less<>> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
}  // namespace

const ComponentType& ComponentTypes::Add(ComponentType type) {
    Registry& r = TheRegistry();
    // A type already present keeps its first description, and the new one is dropped.
    if (auto it = r.byType.find(type.type); it != r.byType.end()) return *it->second;
    auto owned = std::make_unique<ComponentType>(std::move(type));
    // Both maps hold this raw pointer. It stays valid when the vector grows, because only the
    // owning pointers move.
    const ComponentType* raw = owned.get();
    if (auto it = r.byName.find(raw->name); it != r.byName.end() && it->second->type != raw->type) {
        Log::Format(LogLevel::Warning, "Component type name '{0}' registered by two types; lookups by name get the later",
                    raw->name);
    }
    // If two classes share the name "Door", Find("Door") gives the second, while each is still
    // found by its type index.
    r.byName[raw->name] = raw;
    r.byType[raw->type] = raw;
    r.types.push_back(std::move(owned));
    return *raw;
}

const ComponentType* ComponentTypes::Find(std::string_view name) {
    Registry& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentTypes::Find(std::type_index type) {
    Registry& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const ComponentType* ComponentTypes::Of(const Component& component) { return Find(std::type_index(typeid(component))); }

std::vector<std::string> ComponentTypes::Names() {
    std::vector<std::string> out;
    for (const auto& [name, type] : TheRegistry().byName) out.push_back(name);
    return out;
}

}  // namespace engine
