/*
 * Measures distances and directions in the XZ plane, leaving y out, and adds a lookup for
 * components and a null test for scene objects. DirectionXZ and MagnitudeXZ are the base for the
 * other vector functions. Nothing here keeps state between calls.
 */
#include "scene/ExtentionUtil.h"

#include <cmath>

#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"

namespace Common::Extend {

float ExtentionUtil::DistanceXZ(engine::Vector3 pos1, engine::Vector3 pos2) {
    return MagnitudeXZ(DirectionXZ(pos1, pos2));
}

float ExtentionUtil::MagnitudeXZ(engine::Vector3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

engine::Vector3 ExtentionUtil::NormalizedXZ(engine::Vector3 v) {
    if (v.x == 0 && v.z == 0) return engine::Vector3::Zero();
    const float m = MagnitudeXZ(v);
    // With x = 1e-30 the float square is 0, so m can be 0 although x is not.
    if (!(m > 0) || !std::isfinite(m)) return engine::Vector3::Zero();  // underflow or infinities: no NaN
    return {v.x / m, 0, v.z / m};
}

engine::Vector3 ExtentionUtil::DirectionXZ(engine::Vector3 src, engine::Vector3 dst) {
    return {dst.x - src.x, 0, dst.z - src.z};
}

engine::Component* ExtentionUtil::GetOrAddComponent(engine::GameObject* go, std::string_view componentType) {
    if (!go) return nullptr;
    const engine::ComponentType* type = engine::ComponentTypes::Find(componentType);
    if (!type) {
        engine::Log::Format(engine::LogLevel::Error, "GetOrAddComponent: no component type named {0}", componentType);
        return nullptr;
    }
    if (engine::Component* existing = go->GetComponent(componentType)) return existing;
    return go->AddComponent(componentType);
}

bool SceneObjectExtend::IsNull(const engine::Object* o) {
    if (!o) return true;
    // An object waiting for destruction already counts as null, although its pointer still works.
    if (const auto* go = dynamic_cast<const engine::GameObject*>(o)) return go->IsDestroyPending();
    if (const auto* c = dynamic_cast<const engine::Component*>(o)) return c->IsDestroyPending();
    return false;
}

bool SceneObjectExtend::IsNull(const engine::Transform* t) {
    // The cast selects the Object overload; without it this function would call itself forever.
    return IsNull(static_cast<const engine::Object*>(t));
}

}  // namespace Common::Extend
