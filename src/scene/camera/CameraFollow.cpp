/*
 * Keeps a camera at an offset from a followed entity, looking at it. StartFollow measures the
 * offset from the current poses; Update turns pinch, wheel and right-button drag into changes of
 * that offset only, and LatePass then eases its length into the limits and places, turns and sizes
 * the camera. The current and the original offset are rescaled together, so that a later drag,
 * which rotates the original one, keeps the zoom. EnterFC and ExitFC swap the limits and clip
 * planes through one store per engine, so they have to be called in pairs.
 */
#include "scene/camera/CameraFollow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "scene/camera/CameraInput.h"
#include "scene/camera/CameraMove.h"
#include "scene/camera/FollowedCanvas.h"

namespace Game::Camera {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// Pinch, wheel and SetDistance stop here so that the camera never lands on the entity, where it
// would have no direction to look in. The scale limits are separate and applied in LatePass.
constexpr float kMinDistance = 0.1f;
constexpr float kExitOrthOffset = 50.0f;

// The class-wide values of focus mode, one set per engine.
struct FocusSave {
    // Shared by every CameraFollow of the engine. A second EnterFC before ExitFC would save the
    // focus limits over the ones to be restored.
    float bfMin = 0, bfMax = 0, bfNear = 0, bfFar = 0;
    bool entered = false;
};
FocusSave& Focus() {
    static engine::EngineLocal<FocusSave> state;
    return state.get();
}

}  // namespace

float CameraFollow::bfMin() { return Focus().bfMin; }
float CameraFollow::bfMax() { return Focus().bfMax; }
float CameraFollow::bfNear() { return Focus().bfNear; }
float CameraFollow::bfFar() { return Focus().bfFar; }

// Folds back a single turn before limiting: 370 becomes 10, while 725 becomes 365 and is then cut
// to max. That is enough for an angle that is clamped after each small step.
float CameraFollow::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return engine::math::EngineClamp(angle, min, max);
}

engine::Camera* CameraFollow::mainCamera() const {
    // The handle is filled in Start; until then, or once that camera is gone, the lookup on this
    // object takes over.
    if (engine::Camera* cam = m_mainCamera.get()) return cam;
    return GetComponent<engine::Camera>();
}

CameraMove* CameraFollow::cameraMove() const { return m_cameraMove.get(); }

FollowedCanvas* CameraFollow::canvas() const {
    return engine::ObjectCast<FollowedCanvas>(m_canvas.get());
}

void CameraFollow::SetEditMode(bool editMode) {
    // StartFollow shows or hides the entity's marker to match the mode, and also measures the
    // offset afresh from where the camera stands now.
    m_EditMode = editMode;
    StartFollow();
}

void CameraFollow::SetEntity(engine::Transform* entity) {
    // The old entity loses the tag before the new one gets it, so setting the same entity again
    // leaves it tagged. CheckView relies on this tag.
    if (engine::Transform* old = m_entity.get()) old->gameObject()->SetTag("Untagged");
    m_entity = entity;
    // Zero makes the next LatePass take the new entity's name for the summary line and count its
    // frames from the start.
    followedFrames_ = 0;
    if (entity) entity->gameObject()->SetTag(TAG_CAMERA_ENTITY);
    StartFollow();
}

void CameraFollow::Start() {
    // The engine here always plays, so edit mode starts off.
    m_EditMode = false;
    StartFollow();
    engine::Transform* entity = m_entity.get();
    // Without an entity the canvas, mover and camera handles are not looked up here; mainCamera()
    // still works through its fallback.
    if (!entity) return;
    m_canvas.reset();
    for (engine::Component* c : entity->GetComponentsInChildren<engine::Component>())
        if (engine::ObjectCast<FollowedCanvas>(c)) {
            m_canvas = c;
            break;
        }
    m_cameraMove = GetComponentInChildren<CameraMove>();
    m_mainCamera = GetComponent<engine::Camera>();
}

void CameraFollow::StartFollow() {
    engine::Transform* entity = m_entity.get();
    if (!entity) {
        engine::Log::Warning("camera follow entity is null");
        return;
    }
    if (auto* marker = entity->GetComponent<engine::MeshRenderer>()) marker->SetEnabled(m_EditMode);
    UpdateEntityRotation();
    const Vector3 entityPos = entity->position(), cameraPos = transform()->position();
    m_distance = Vector3::Distance(entityPos, cameraPos);
    // The offset points from the camera to the entity: a camera at (0, 10, -10) with the entity at
    // the origin gives (0, -10, 10), and m_distance about 14.14. The camera position is therefore
    // always the entity position minus the offset.
    m_OriginOffset = m_CurOffset = entityPos - cameraPos;
    // Directions remembered for the previous offset no longer apply; RescaleOffsets takes new
    // ones.
    haveDirection_ = false;
}

void CameraFollow::UpdateEntityRotation() {
    if (!m_KeepDir || m_EditMode) return;
    engine::Transform* entity = m_entity.get();
    if (!entity) return;
    entity->SetRotation(transform()->rotation());
    // Only the camera's yaw is kept. Pitch and roll are zeroed, so the entity faces the camera's
    // way but stays upright.
    entity->SetEulerAngles({0, transform()->eulerAngles().y, 0});
}

// ---- input --------------------------------------------------------------------------------

void CameraFollow::Update() {
    if (TouchIsOnLocatedUICanvas()) return;
    const bool wheel = engine::Input::GetAxis("Mouse ScrollWheel") != 0.0f;
    const bool touchMoved =
        engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Moved;
    // Asked only when the wheel turns or the first finger moves, so a right-button drag alone does
    // not reach this test.
    if ((wheel || touchMoved) && PointerOverSelectedUI()) return;
    if (m_scaleEnabled) {
        TouchScale();
        MouseScale();
    }
    if (m_EnableRotate) MouseRotate();
}

float CameraFollow::CalcLenDif(Vector2 last1, Vector2 last2, Vector2 cur1, Vector2 cur2) {
    // Positive when the fingers close in: a gap going from 200 to 150 gives 50, which with a
    // positive m_ScaleMSpeed lengthens the distance.
    return (last2 - last1).Magnitude() - (cur2 - cur1).Magnitude();
}

void CameraFollow::TouchScale() {
    if (engine::Input::touchCount() < 2) {
        // Zero in both positions means that no pinch is under way, so the next one does not
        // measure against where the last one ended.
        m_lastPosition1 = m_lastPosition2 = Vector2::Zero();
        return;
    }
    const engine::Touch t0 = engine::Input::GetTouch(0), t1 = engine::Input::GetTouch(1);
    // A frame in which either finger rests is skipped without touching the last positions, so its
    // movement counts in the next frame where both move.
    if (t0.phase != engine::TouchPhase::Moved || t1.phase != engine::TouchPhase::Moved) return;
    const Vector2 cp1 = t0.position, cp2 = t1.position;
    // The first frame of a pinch only records the fingers; the difference is then 0 and the zoom
    // does not jump.
    if (m_lastPosition1 == Vector2::Zero() && m_lastPosition2 == Vector2::Zero()) {
        m_lastPosition1 = cp1;
        m_lastPosition2 = cp2;
    }
    const float diff = CalcLenDif(m_lastPosition1, m_lastPosition2, cp1, cp2);
    if (diff == 0.0f) return;
    // Dividing by the screen density makes the same finger travel zoom equally on different
    // screens: 50 pixels at 200 per inch count as 0.25.
    ApplyDistance(std::max(m_CurOffset.Magnitude() + diff / ScreenDpi() * m_ScaleMSpeed, kMinDistance));
    m_lastPosition1 = cp1;
    m_lastPosition2 = cp2;
}

void CameraFollow::MouseScale() {
    const float axis = engine::Input::GetAxis("Mouse ScrollWheel");
    if (axis == 0.0f) return;
    // The sign of m_ScalePCSpeed decides which way the wheel zooms. The result may pass the scale
    // limits; LatePass brings it back.
    ApplyDistance(std::max(m_CurOffset.Magnitude() + axis * m_ScalePCSpeed, kMinDistance));
}

void CameraFollow::ApplyDistance(float distance) {
    // The callback left by SetDistance hears of each pinch or wheel step, with the requested
    // distance before any limit. The easing in LatePass does not report to it.
    if (m_disCallback) m_disCallback(distance);
    RescaleOffsets(distance);
}

void CameraFollow::MouseRotate() {
    if (!engine::Input::GetMouseButton(1)) return;
    // The angles add up in m_Rotated and are applied to the original offset each time, so rounding
    // does not build up and the y limits hold for the total tilt, not for one step.
    m_Rotated.x += engine::Input::GetAxis("Mouse X") * m_RotateSpeed;
    m_Rotated.y += engine::Input::GetAxis("Mouse Y") * m_RotateSpeed;
    m_Rotated.y = ClampAngle(m_Rotated.y, yMinLimit, yMaxLimit);
    const Quaternion rotation =
        Quaternion::AngleAxis(m_Rotated.x, Vector3::Up()) * Quaternion::AngleAxis(m_Rotated.y, Vector3::Forward());
    // The length comes from m_OriginOffset, which is why RescaleOffsets has to keep both offsets
    // equally long. The tilt is applied first, then the turn about the up axis.
    m_CurOffset = rotation * m_OriginOffset;
}

void CameraFollow::RescaleOffsets(float length) {
    // An offset that has shrunk to nothing keeps the direction it last had; before it
    // ever had one, the camera's forward (the camera looks at the entity).
    if (!haveDirection_) {
        const Vector3 forward = transform()->forward();
        curDirection_ = originDirection_ = forward == Vector3::Zero() ? Vector3::Forward() : forward;
    }
    if (const Vector3 d = m_CurOffset.Normalized(); d != Vector3::Zero()) curDirection_ = d;
    if (const Vector3 d = m_OriginOffset.Normalized(); d != Vector3::Zero()) originDirection_ = d;
    haveDirection_ = true;
    // Each offset keeps its own direction and gets the common length: (0, -10, 10) rescaled to
    // 28.28 becomes about (0, -20, 20).
    m_CurOffset = curDirection_ * length;
    m_OriginOffset = originDirection_ * length;
}

// ---- limits -------------------------------------------------------------------------------

float CameraFollow::GetScaleMinLimitOnOffset() const {
    const engine::Camera* cam = mainCamera();
    // An orthographic size is the distance less OrthOffset, so the limits are shifted by the same
    // amount. With a limit of 10 and an OrthOffset of 50, the distance stops at 60 and the size at
    // 10.
    return scaleMinLimit + (cam && cam->orthographic ? OrthOffset : 0.0f);
}

float CameraFollow::GetScaleMaxLimitOnOffset() const {
    const engine::Camera* cam = mainCamera();
    return scaleMaxLimit + (cam && cam->orthographic ? OrthOffset : 0.0f);
}

float CameraFollow::CalcScaleOffset() const {
    // Returns the signed change that would bring the distance back in range. For limits 10 to 100,
    // a distance of 120 gives -20, 4 gives 6, and anything between gives 0.
    const float d = m_CurOffset.Magnitude();
    const float max = GetScaleMaxLimitOnOffset(), min = GetScaleMinLimitOnOffset();
    if (d > max) return max - d;
    if (d < min) return min - d;
    return 0.0f;
}

// ---- the late pass ------------------------------------------------------------------------

bool CameraFollow::CheckView(Vector3 from, Vector3 target) {
    // The view counts as clear only if the first thing hit carries the entity's tag, so an entity
    // without a collider is never seen and anything nearer blocks it.
    if (!engine::Physics::Raycast(from, target - from, m_hit)) return false;
    const engine::Collider* collider = m_hit.collider();
    return collider && collider->CompareTag(TAG_CAMERA_ENTITY);
}

void CameraFollow::LatePass() {
    engine::Transform* entity = m_entity.get();
    if (!entity) return;
    // Runs before the entity's position is read below, so if it moves the entity, the camera
    // follows in the same frame.
    if (CameraMove* mover = m_cameraMove.get()) mover->LateUpdateMove();
    // In edit mode the offset is measured again every frame, so the camera stays where it was put
    // as long as the limits allow.
    if (m_EditMode) StartFollow();

    const float excess = CalcScaleOffset();
    const float unscaledDt = engine::Time::unscaledDeltaTime();
    if (excess != 0.0f) {
        float d = m_CurOffset.Magnitude();
        const float f = m_fadeLimit;
        float step;
        // Beyond the fade band the distance jumps to the band's edge and only the rest is
        // smoothed. With a minimum of 10, a band of 2 and a distance of 4, excess is 6, d becomes
        // 8, and the remaining 2 are eased.
        if (excess > f) {
            d = d + excess - f;
            step = f;
        } else if (excess < -f) {
            d = d + excess + f;
            step = -f;
        } else {
            step = excess;
        }
        // Unscaled time lets the zoom settle while the game is paused or slowed, and tripling it
        // makes that three times as quick as scaleSmoothTime alone. scaleVelocity carries the
        // motion from one frame to the next.
        if (step != 0.0f)
            d = engine::math::SmoothDamp(d, d + step, scaleVelocity, scaleSmoothTime,
                                         std::numeric_limits<float>::infinity(), unscaledDt * 3.0f);
        RescaleOffsets(d);
    }

    engine::Transform* self = transform();
    const Vector3 entityPos = entity->position();
    Vector3 desired = entityPos - m_CurOffset;
    if (m_KeepFocus) {
        // The highest candidate is the wanted position raised by m_distance, with three more in
        // between. They are tried from the ordinary position upwards and the first with a clear
        // view wins; if none has one, the ordinary position stays.
        const Vector3 top = entityPos + Vector3::Up() * m_distance - m_CurOffset;
        m_currentPoints[0] = desired;
        m_currentPoints[1] = Vector3::Slerp(desired, top, 0.25f);
        m_currentPoints[2] = Vector3::Slerp(desired, top, 0.5f);
        m_currentPoints[3] = Vector3::Slerp(desired, top, 0.75f);
        m_currentPoints[4] = top;
        for (const Vector3& candidate : m_currentPoints)
            if (CheckView(candidate, entityPos)) {
                desired = candidate;
                break;
            }
    }

    const float dt = engine::Time::deltaTime();
    // Aimed from the wanted position, not the current one, so with easing on, rotation and
    // position head for the same final pose.
    const Quaternion look = Quaternion::LookRotation(entityPos - desired, Vector3::Up());
    self->SetRotation(m_EnableLerp ? Quaternion::Slerp(self->rotation(), look, dt * m_RotateSpeed) : look);
    // Easing covers a share of the remaining way each frame: a step of 0.02 s at speed 5 moves 10
    // percent of it.
    self->SetPosition(m_EnableLerp ? Vector3::Lerp(self->position(), desired, dt * m_moveSpeed) : desired);

    // Uses the position just reached, not the wanted one, so the orthographic size eases together
    // with the move.
    if (engine::Camera* cam = mainCamera(); cam && cam->orthographic)
        cam->orthographicSize = Vector3::Distance(entityPos, self->position()) - OrthOffset;

    // Comes after the camera has turned, so the entity takes this frame's heading.
    UpdateEntityRotation();
    if (m_AutoRotate) {
        SmoothRotate();
    } else {
        const Vector3 e = self->eulerAngles();
        self->SetEulerAngles({e.x, e.y, 0});
    }
    if (FollowedCanvas* c = canvas()) c->UpdateSibling();
    if (followedFrames_++ == 0) {
        // A new entity: one line source for this camera, the name taken once.
        if (!line_) {
            line_ = std::make_shared<FollowLine>();
            // The source captures the shared line rather than this component, so it stays valid
            // after the camera is destroyed.
            engine::RunReport::Provide("camera", [line = line_] {
                return "camera followed '" + line->entity + "' " + std::to_string(line->frames) +
                       (line->frames == 1 ? " frame" : " frames");
            });
        }
        line_->entity = entity->gameObject()->name();
    }
    line_->frames = followedFrames_;
}

void CameraFollow::SmoothRotate() {
    engine::Transform* entity = m_entity.get();
    engine::Transform* self = transform();
    // Aims from where the camera really is, on top of the turn already made in LatePass, which has
    // checked that the entity exists.
    const Quaternion look = Quaternion::LookRotation(entity->position() - self->position(), Vector3::Up());
    self->SetRotation(Quaternion::Lerp(self->rotation(), look, engine::Time::deltaTime() * m_RotateSpeed));
}

// ---- operations ---------------------------------------------------------------------------

void CameraFollow::SetDistance(float targetDis, std::function<void(float)> cb) {
    targetDis = std::max(targetDis, kMinDistance);
    // An empty callback leaves the earlier one in place. The new one is not called for this
    // change, only for later pinch or wheel steps.
    if (cb) m_disCallback = std::move(cb);
    engine::Log::Format(engine::LogLevel::Log, "dis->{0}", targetDis);
    RescaleOffsets(targetDis);
    if (FollowedCanvas* c = canvas()) c->RefreshPosition();
    // Runs a whole pass now, so the camera starts towards the new distance within this call;
    // limits and easing still apply.
    LatePass();
}

void CameraFollow::EnterFC(float min, float max, float nearClippingPlanes, float farClippingPlanes) {
    engine::Camera* cam = mainCamera();
    FocusSave& save = Focus();
    save.bfMin = scaleMinLimit;
    save.bfMax = scaleMaxLimit;
    if (cam) {
        save.bfNear = cam->nearClipPlane;
        save.bfFar = cam->farClipPlane;
    }
    save.entered = true;
    // The limits and the clip planes may be passed in either order.
    scaleMinLimit = std::min(min, max);
    scaleMaxLimit = std::max(min, max);
    if (cam) {
        cam->nearClipPlane = std::min(nearClippingPlanes, farClippingPlanes);
        cam->farClipPlane = std::max(nearClippingPlanes, farClippingPlanes);
    }
    // Cleared before the maximum limit is read below, so the limits become plain distances and an
    // orthographic size equals the distance.
    OrthOffset = 0.0f;
    engine::Transform* entity = m_entity.get();
    if (!entity) {
        engine::Log::Warning("camera follow entity is null");
        return;
    }
    engine::Transform* self = transform();
    // A zero offset has no direction, so the camera's forward stands in. The camera is then put at
    // the maximum distance straight away, without easing.
    const Vector3 direction = m_CurOffset.Normalized() != Vector3::Zero() ? m_CurOffset.Normalized() : self->forward();
    self->SetPosition(entity->position() - direction * GetScaleMaxLimitOnOffset());
    const auto frame = engine::Time::frameCount();
    engine::Log::Format(engine::LogLevel::Log, "===={0}   设置初始位置前Dis:{1}", frame, m_CurOffset.Magnitude());
    m_CurOffset = entity->position() - self->position();
    engine::Log::Format(engine::LogLevel::Log, "===={0}   设置初始位置后Dis:{1}", frame, m_CurOffset.Magnitude());
    if (cam && cam->orthographic)
        cam->orthographicSize = Vector3::Distance(entity->position(), self->position()) - OrthOffset;
}

void CameraFollow::ExitFC() {
    FocusSave& save = Focus();
    // Without this check a call before any EnterFC would set both limits and both clip planes to
    // 0.
    if (!save.entered) {
        engine::Log::Warning("ExitFC without EnterFC: nothing to restore");
        return;
    }
    save.entered = false;
    OrthOffset = kExitOrthOffset;  // a fixed value, not the one in force before EnterFC
    // Only the range is restored here. If the camera is now outside it, LatePass eases it back in.
    scaleMinLimit = save.bfMin;
    scaleMaxLimit = save.bfMax;
    if (engine::Camera* cam = mainCamera()) {
        cam->nearClipPlane = save.bfNear;
        cam->farClipPlane = save.bfFar;
    }
}

void CameraFollow::DeclareFields(engine::FieldList& f) {
    // Running state such as m_CurOffset, m_distance and scaleVelocity is declared beside the
    // settings; StartFollow replaces both offsets and m_distance when there is an entity.
    Behaviour::DeclareFields(f);
    f.Add("m_EditMode", &CameraFollow::m_EditMode);
    f.Add("m_moveSpeed", &CameraFollow::m_moveSpeed);
    f.Add("m_KeepDir", &CameraFollow::m_KeepDir);
    f.Add("m_KeepFocus", &CameraFollow::m_KeepFocus);
    f.Add("m_EnableRotate", &CameraFollow::m_EnableRotate);
    f.Add("m_EnableLerp", &CameraFollow::m_EnableLerp);
    f.Add("m_AutoRotate", &CameraFollow::m_AutoRotate);
    f.Add("m_RotateSpeed", &CameraFollow::m_RotateSpeed);
    f.Add("m_entity", &CameraFollow::m_entity);
    f.Add("m_ScalePCSpeed", &CameraFollow::m_ScalePCSpeed);
    f.Add("m_ScaleMSpeed", &CameraFollow::m_ScaleMSpeed);
    f.Add("m_scaleEnabled", &CameraFollow::m_scaleEnabled);
    f.Add("scaleMinLimit", &CameraFollow::scaleMinLimit);
    f.Add("scaleMaxLimit", &CameraFollow::scaleMaxLimit);
    f.Add("m_fadeLimit", &CameraFollow::m_fadeLimit);
    f.Add("OrthOffset", &CameraFollow::OrthOffset);
    f.Add("scaleVelocity", &CameraFollow::scaleVelocity);
    f.Add("scaleSmoothTime", &CameraFollow::scaleSmoothTime);
    f.Add("yMinLimit", &CameraFollow::yMinLimit);
    f.Add("yMaxLimit", &CameraFollow::yMaxLimit);
    f.Add("m_OriginOffset", &CameraFollow::m_OriginOffset);
    f.Add("m_CurOffset", &CameraFollow::m_CurOffset);
    f.Add("m_distance", &CameraFollow::m_distance);
}

}  // namespace Game::Camera
