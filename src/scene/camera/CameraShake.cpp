/*
 * Once armed, Update works from the rest position stored by Awake, not from where the object is
 * now, so offsets do not add up from frame to frame.
 */
#include "scene/camera/CameraShake.h"

#include "engine/core/Random.h"

namespace Game::Camera {

void CameraShake::Awake() {
    m_TCamera = transform();
    m_OldPos = transform()->position();
}

void CameraShake::Shake(float duration, float magnitude) {
    // Resetting the count makes a second call during a shake replace the running one instead of
    // extending it.
    mtime = 0.0f;
    m_Magnitude = magnitude;
    m_duration = duration;
    m_BisOnShake = true;
}

void CameraShake::Update() {
    if (!m_BisOnShake) return;
    mtime += kStep;
    if (mtime >= m_duration) {
        m_BisOnShake = false;
        return;
    }
    const int r = engine::Random::Range(-2, 4);  // -2 .. 3
    m_IyshakeLength = m_Magnitude * static_cast<float>(r);
    if (m_IyshakeLength == 0.0f) return;
    engine::Transform* target = m_TCamera.get();
    if (!target) return;
    // Lerp by kLift keeps a twentieth of the offset: magnitude 1 and r = 3 give a target 3 above
    // rest, so the object lands 0.15 above it.
    target->SetPosition(engine::Vector3::Lerp(m_OldPos, m_OldPos + engine::Vector3{0, m_IyshakeLength, 0}, kLift));
}

void CameraShake::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_duration", &CameraShake::m_duration);
    f.Add("m_Magnitude", &CameraShake::m_Magnitude);
}

}  // namespace Game::Camera
