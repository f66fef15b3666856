/*
 * Moves the entity in two phases of each frame. Update tries touch, then mouse, then keys, and
 * passes the resulting step to Move, which also applies the bounds. Drags leave their speed in
 * m_Velocity and their state in m_Draging, and LateUpdateMove reads both to decide whether to
 * glide. That late move must run once per frame, from the follow camera's pass or from LateUpdate
 * here, because a second run would glide twice as far.
 */
#include "scene/camera/CameraMove.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "scene/camera/CameraFollow.h"
#include "scene/camera/CameraInput.h"

namespace Game::Camera {

using engine::Input;
using engine::KeyCode;
using engine::Vector3;

void CameraMove::SetSpeed(float value) {
    m_speed = value;
    m_MobileSpeed = kMobileFactor * value;
    m_MouseSpeed = kMouseFactor * value;
}

// A null collider switches the clamp off through hasMoveBounds_; the old m_MoveBounds stays in
// place but Move no longer reads it.
void CameraMove::TakeBounds(const engine::BoxCollider* bc) {
    hasMoveBounds_ = bc != nullptr;
    if (bc) {
        m_MoveBounds = bc->bounds();
        return;
    }
    if (!missingBoundsLogged_) {
        missingBoundsLogged_ = true;
        engine::Log::Warning("CameraMove on " + gameObject()->name() +
                             " has no move box collider: the entity is not kept inside bounds");
    }
}

void CameraMove::SetMoveBoxCollider(engine::BoxCollider* bc) {
    m_Bounds = bc;
    TakeBounds(bc);
}

// Compares each axis, not the length: a velocity of (3, 0, 4) against 4.5 gives false although its
// length is 5. A threshold of 0 gives true even at rest.
bool CameraMove::IsCameraMoving(double threshold) const {
    return std::fabs(m_Velocity.x) >= threshold || std::fabs(m_Velocity.y) >= threshold ||
           std::fabs(m_Velocity.z) >= threshold;
}

bool CameraMove::IsMouseOrTouchOnUI(engine::GameObject* /*canvas*/) {
    engine::Log::Info("IsMouseOrTouchOnUI:Use");
    return false;
}

void CameraMove::Awake() {
    if (engine::GameObject* ui = engine::GameObject::FindWithTag(TAG_CANVAS_UI))
        m_Raycaster = ui->GetComponent<engine::GraphicRaycaster>();
}

void CameraMove::Start() {
    m_CameraFollow = GetComponentInChildren<CameraFollow>();
    m_Velocity = Vector3::Zero();
    TakeBounds(m_Bounds.get());
    // m_speed may have been set as a declared field, which bypasses SetSpeed, so the drag speeds
    // are derived again here.
    SetSpeed(m_speed);
}

// ---- the frame step -----------------------------------------------------------------------

bool CameraMove::UIUnderFirstTouch() const {
    // Reads touch 0 without a check, so the caller must have made sure that a touch exists, as
    // Update does.
    const engine::Touch first = Input::GetTouch(0);
    engine::EventSystem* events = engine::EventSystem::current();
    if (first.phase != engine::TouchPhase::Moved || !events || !events->IsPointerOverGameObject(first.fingerId))
        return false;
    const engine::GameObject* selected = events->currentSelectedGameObject();
    if (selected && selected->layer() == kUILayer) return true;
    engine::GraphicRaycaster* raycaster = m_Raycaster.get();
    if (!raycaster) return false;
    // The selected object did not settle it, so the canvas is asked what lies under the finger;
    // only the first result counts.
    engine::PointerEventData eventData(events);
    eventData.position = first.position;
    std::vector<engine::RaycastResult> results;
    raycaster->Raycast(eventData, results);
    if (results.empty()) return false;
    const engine::GameObject* hit = results.front().gameObject.get();
    return hit && hit->layer() == kUILayer;
}

void CameraMove::Update() {
    if (TouchIsOnLocatedUICanvas()) return;
    if (!m_entity.get()) return;
    if (Input::touchCount() == 0) return;
    if (UIUnderFirstTouch()) return;
    m_Draging = TouchMove();
    if (!m_Draging) m_Draging = MouseMove();
    if (!m_Draging) KeyMove();
}

bool CameraMove::TouchMove() {
    if (Input::touchCount() != 1) {
        m_pressTime = 0;
        return false;
    }
    const engine::Touch touch = Input::GetTouch(0);
    const float dt = engine::Time::deltaTime();
    if (touch.phase == engine::TouchPhase::Stationary) {
        // The limit is tested before the frame's time is added. With 25 ms frames the count
        // reaches 125 on the fifth resting frame, and the sixth stops the entity.
        if (m_pressTime > kRestingMilliseconds) {
            m_Velocity = Vector3::Zero();
            return true;
        }
        m_pressTime += static_cast<int32_t>(dt * 1000.0f);
        return false;
    }
    m_pressTime = 0;
    switch (touch.phase) {
        case engine::TouchPhase::Moved: {
            const float dpi = ScreenDpi();
            // At 160 dots per inch and a speed of 5, a drag of 80 pixels gives 80 / 160 * 5 = 2.5
            // units.
            const float dx = touch.deltaPosition.x / dpi * m_MobileSpeed;
            const float dz = touch.deltaPosition.y / dpi * m_MobileSpeed;
            if (dt > 0.0f) m_Velocity = {dx / dt, 0, dz / dt};  // a frame of no time gives no speed
            Move({dx, 0, dz});
            return true;
        }
        case engine::TouchPhase::Began:
            return true;
        // An ended or cancelled touch returns false, so m_Draging clears unless MouseMove takes
        // over, and the glide can start in the same frame's late move.
        default:
            return false;
    }
}

bool CameraMove::MouseMove() {
    // The right button is left out because the follow camera orbits with it, and two fingers
    // belong to its pinch.
    if (!Input::GetMouseButton(0) || Input::GetMouseButton(1) || Input::touchCount() > 1) return false;
    const float dpi = ScreenDpi();
    const float dx = Input::GetAxis("Mouse X") / dpi * m_MouseSpeed;
    const float dz = Input::GetAxis("Mouse Y") / dpi * m_MouseSpeed;
    const float dt = engine::Time::deltaTime();
    if (dt > 0.0f) m_Velocity = {dx / dt, 0, dz / dt};
    Move({dx, 0, dz});
    return true;
}

// The signs look reversed because Move negates them: W passes -s and the entity goes forward by s.
// Keys do not set m_Velocity, so they add no glide.
void CameraMove::KeyMove() {
    // Each key makes its own move: opposite keys cancel, diagonal ones add.
    const float s = m_speed * engine::Time::deltaTime();
    if (Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow)) Move({0, 0, -s});
    if (Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow)) Move({0, 0, s});
    if (Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow)) Move({s, 0, 0});
    if (Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow)) Move({-s, 0, 0});
}

void CameraMove::Move(Vector3 offset) {
    engine::Transform* entity = m_entity.get();
    if (!entity) return;
    // Self space makes the step follow the entity's own rotation. The y part of the offset is not
    // used.
    entity->Translate(Vector3::Forward() * -offset.z, engine::Space::Self);
    entity->Translate(Vector3::Right() * -offset.x, engine::Space::Self);
    if (!hasMoveBounds_) return;
    // Clamping comes after both translations, since a rotated entity can change world x and z with
    // either one. Its height is left alone.
    Vector3 p = entity->position();
    const Vector3 mn = m_MoveBounds.min(), mx = m_MoveBounds.max();
    p.x = engine::math::EngineClamp(p.x, mn.x, mx.x);
    p.z = engine::math::EngineClamp(p.z, mn.z, mx.z);
    entity->SetPosition(p);
}

// ---- the late move ------------------------------------------------------------------------

void CameraMove::LateUpdateMove() {
    engine::Transform* entity = m_entity.get();
    if (engine::Transform* follower = m_follower.get()) {
        if (entity) entity->SetPosition(follower->position());
        return;
    }
    // Update has already moved the entity during a drag, so gliding as well would add the step
    // twice.
    if (m_Draging) return;
    if (!Vector3::Approximately(m_Velocity, Vector3::Zero())) LateMove();
}

void CameraMove::LateMove() {
    const float dt = engine::Time::deltaTime();
    // Raising to the power dt makes the decay independent of the frame rate. With an inertia of
    // 0.1, a speed of 10 falls to about 3.16 after half a second and to 1 after a full one,
    // however the time is split.
    m_Velocity = m_Velocity * std::pow(m_inertia, dt);
    Move(m_Velocity * dt);
}

void CameraMove::LateUpdate() {
    // The follow camera runs the late move in its own pass only when it found this
    // behaviour (on its object or below) and is running; otherwise it is done here,
    // so a follow camera on a child object does not stop the glide.
    const CameraFollow* follow = m_CameraFollow.get();
    if (!follow || follow->cameraMove() != this || !follow->isActiveAndEnabled()) LateUpdateMove();
}

void CameraMove::DeclareFields(engine::FieldList& f) {
    // The drag speeds are not declared because Start derives them from m_speed.
    Behaviour::DeclareFields(f);
    f.Add("defualtSpeed", &CameraMove::defualtSpeed);
    f.Add("m_speed", &CameraMove::m_speed);
    f.Add("m_inertia", &CameraMove::m_inertia);
    f.Add("m_entity", &CameraMove::m_entity);
    f.Add("m_follower", &CameraMove::m_follower);
    f.Add("m_Bounds", &CameraMove::m_Bounds);
}

}  // namespace Game::Camera
