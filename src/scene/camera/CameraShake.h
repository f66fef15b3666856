#pragma once
// Game::Camera::CameraShake: bobs its object up and down for a number of frames.
//
// Shake(duration, magnitude) counts 0.1 per frame (whatever the frame time) until the
// count reaches `duration`: Shake(2, 1) moves the object on the next 19 frames and
// stops on the 20th. Each moving frame draws a whole number r from -2 to 3 and puts
// the object at the rest position raised by 0.05 * magnitude * r (a draw of 0 leaves
// it where it is). The rest position is the object's position when the behaviour was
// created; the object stays where the last step put it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace Game::Camera {

class CameraShake : public engine::Behaviour {
    STOREY_COMPONENT(CameraShake)

  public:
    static constexpr float kStep = 0.1f;
    static constexpr float kLift = 0.05f;

    float m_duration = 2.0f;
    bool m_BisOnShake = false;
    float m_IyshakeLength = 0.0f;
    engine::Handle<engine::Transform> m_TCamera;
    engine::Vector3 m_OldPos;
    float mtime = 0.0f;
    float m_Magnitude = 1.0f;

    void Shake(float duration, float magnitude);

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void Update() override;
};

}  // namespace Game::Camera
