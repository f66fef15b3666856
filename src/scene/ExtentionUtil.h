#pragma once
// Common::Extend::ExtentionUtil: vector helpers on the ground plane (x and z; y is
// ignored) and component lookup by type, and Common::Extend::SceneObjectExtend, the
// null test for engine objects.
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace Common::Extend {

class ExtentionUtil {
  public:
    static float DistanceXZ(engine::Vector3 pos1, engine::Vector3 pos2);
    static float MagnitudeXZ(engine::Vector3 vector);
    // (x / m, 0, z / m) with m = MagnitudeXZ; the zero vector when x and z are both 0.
    static engine::Vector3 NormalizedXZ(engine::Vector3 vector);
    // (dst.x - src.x, 0, dst.z - src.z), not normalised.
    static engine::Vector3 DirectionXZ(engine::Vector3 src, engine::Vector3 dst);
    // The component of the registered type on go, added when missing; null without go or
    // for a name that is not a registered component type (logged).
    static engine::Component* GetOrAddComponent(engine::GameObject* go, std::string_view componentType);
    template <typename T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        if (!go) return nullptr;
        if (T* existing = go->GetComponent<T>()) return existing;
        return go->AddComponent<T>();
    }
};

class SceneObjectExtend {
  public:
    // True when the object is absent or has been destroyed (marked for destruction; it goes
    // at the end of the frame). Native pointers are good until then; scripts hand in their
    // handles, which know when the object is gone.
    static bool IsNull(const engine::Object* o);
    static bool IsNull(const engine::Transform* t);
};

}  // namespace Common::Extend
