/*
 * Makes copies of loaded objects by their runtime type. CloneObject puts a new instance into the
 * scene for prefabs, game objects and components, while CloneAsset copies materials as assets;
 * both return null for types they do not handle.
 */
#include "resources/AssetClone.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"

namespace resources_detail {

engine::Object* CloneObject(engine::Object* original, engine::Transform* parent, bool worldPositionStays) {
    if (!original || !engine::Engine::Current()) return nullptr;
    if (auto* prefab = dynamic_cast<engine::Prefab*>(original))
        return engine::Instantiate(*prefab, parent, worldPositionStays);
    if (auto* object = dynamic_cast<engine::GameObject*>(original))
        return engine::Instantiate(*object, parent, worldPositionStays);
    // A component is copied by instantiating its whole game object, so the result is that object
    // and not the component. One without an owner falls through to the warning.
    if (auto* component = dynamic_cast<engine::Component*>(original)) {
        if (engine::GameObject* owner = component->gameObject())
            return engine::Instantiate(*owner, parent, worldPositionStays);
    }
    engine::Log::Format(engine::LogLevel::Warning, "Cannot make a copy of a {0}", original->TypeName());
    return nullptr;
}

// Null input also ends in null, since the cast then fails.
std::shared_ptr<engine::Asset> CloneAsset(engine::Object* original) {
    if (const auto* material = dynamic_cast<const engine::Material*>(original)) {
        auto copy = engine::Material::Copy(*material);
        copy->SetName(material->name() + "(Clone)");
        return copy;
    }
    return nullptr;
}

}  // namespace resources_detail
