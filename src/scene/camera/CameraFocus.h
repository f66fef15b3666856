#pragma once
// Game::Camera::CameraFocus: two values scripts read when they focus the camera on an
// object: the camera size to use and how fast to move there. No behaviour of its own.
#include "engine/core/Component.h"

namespace Game::Camera {

class CameraFocus : public engine::Behaviour {
    STOREY_COMPONENT(CameraFocus)

  public:
    float m_cameraSize = 80.0f;
    float m_cameraMoveSpeed = 0.2f;

    static void DeclareFields(engine::FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("m_cameraSize", &CameraFocus::m_cameraSize);
        f.Add("m_cameraMoveSpeed", &CameraFocus::m_cameraMoveSpeed);
    }
};

}  // namespace Game::Camera
