#pragma once
// Game::Camera::CameraFollow, as far as the UI needs it: the zoom limits of the follow
// camera on the main camera. The follow camera's behaviour (following, zoom, orbit)
// is built on this class by the camera module.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Game::Camera {

class CameraFollow : public engine::Behaviour {
    STOREY_COMPONENT(CameraFollow)

  public:
    // The followed object, and the offset from the camera to it.
    engine::Handle<engine::Transform> m_entity;
    engine::Vector3 m_CurOffset;
    engine::Transform* Entity() const { return m_entity.get(); }
    engine::Vector3 Offset() const { return m_CurOffset; }
    // Smallest and largest distance the camera settles at.
    float scaleMinLimit = 10.0f;
    float scaleMaxLimit = 40.0f;

    static void DeclareFields(engine::FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("scaleMinLimit", &CameraFollow::scaleMinLimit);
        f.Add("scaleMaxLimit", &CameraFollow::scaleMaxLimit);
    }
};

}  // namespace Game::Camera
