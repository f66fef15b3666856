#include "resources/AssetClone.h"

#include <type_traits>

#include "content/Assets.h"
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
    if (auto* component = dynamic_cast<engine::Component*>(original)) {
        if (engine::GameObject* owner = component->gameObject())
            return engine::Instantiate(*owner, parent, worldPositionStays);
    }
    engine::Log::Format(engine::LogLevel::Warning, "Cannot make a copy of a {0}", original->TypeName());
    return nullptr;
}

namespace {
// A material file loaded from content, where the package describes materials in a type
// of its own (shader, values, texture addresses): its copy is an engine material with
// the same shader and values, which graphics and renderers can draw with. Texture
// addresses are not resolved here. Where the package's material is the engine's, there
// is nothing to convert (CloneAsset copies it as it is).
template <class Described>
std::shared_ptr<engine::Asset> CopyDescribedMaterial(engine::Object* original) {
    if constexpr (std::is_same_v<Described, engine::Material>) {
        (void)original;
        return nullptr;
    } else {
        const auto* described = dynamic_cast<const Described*>(original);
        if (!described) return nullptr;
        auto copy = engine::Material::Create(described->shader);
        copy->SetName(described->name() + "(Clone)");
        for (const auto& [property, value] : described->floats) copy->SetFloat(property, value);
        for (const auto& [property, c] : described->colors) copy->SetColor(property, {c[0], c[1], c[2], c[3]});
        return copy;
    }
}
}  // namespace

std::shared_ptr<engine::Asset> CloneAsset(engine::Object* original) {
    if (const auto* material = dynamic_cast<const engine::Material*>(original)) {
        auto copy = engine::Material::Copy(*material);
        copy->SetName(material->name() + "(Clone)");
        return copy;
    }
    if (auto copy = CopyDescribedMaterial<content::Material>(original)) return copy;
    return nullptr;
}

}  // namespace resources_detail
