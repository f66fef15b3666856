#pragma once
// Game::Camera::CameraFollow: the behaviour on the game's main camera. It keeps the
// camera at an offset from one followed object, the camera entity, and looks at it.
//
// The offset runs from the camera to the entity; its length is the follow distance.
// The player changes it with the mouse wheel (m_ScalePCSpeed per axis unit) or a
// two-finger pinch (m_ScaleMSpeed per inch of finger spread); neither clamps, the
// late pass springs the distance back into [scaleMinLimit, scaleMaxLimit] (raised by
// OrthOffset for an orthographic camera): the part of the excess beyond m_fadeLimit
// at once, the rest by the engine's smooth-damp on three times the unscaled frame time.
// With m_EnableRotate the right mouse button orbits (pitch within [yMinLimit,
// yMaxLimit]). m_KeepFocus lifts the camera along an arc of five candidates until a
// ray from the candidate hits the entity first (the entity's collider is tagged
// "TAG_CAMERA_ENTITY"). An orthographic camera's size follows the distance.
//
// Each late pass first runs the late move of the free-moving camera found on this
// object or below it (CameraMove), so the entity moves before the camera follows.
//
//   auto* follow = cameraGo->AddComponent<Game::Camera::CameraFollow>();
//   follow->SetEntity(player->transform());          // tags it and takes the offsets
//   follow->SetDistance(25, [](float d) { ... });    // placed in the same frame
//   follow->EnterFC(5, 15, 0.1f, 200);               // focus mode: its own limits and clip planes
//   follow->ExitFC();                                 // the limits back, OrthOffset = 50
//
// Robustness: an offset of no length keeps the last direction it had (or the camera's
// forward), so the camera never takes NaN; ExitFC without EnterFC only logs.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"  // the hit record names colliders and bodies
#include "engine/physics/Physics.h"

namespace engine {
class Camera;
}

namespace Game::Camera {

class CameraMove;
class FollowedCanvas;

class CameraFollow : public engine::Behaviour {
    STOREY_COMPONENT(CameraFollow)

  public:
    static constexpr std::string_view TAG_CAMERA_ENTITY = "TAG_CAMERA_ENTITY";

    bool m_EditMode = false;
    float m_moveSpeed = 5.0f;
    bool m_KeepDir = true;
    bool m_KeepFocus = false;
    bool m_EnableRotate = false;
    bool m_EnableLerp = false;
    bool m_AutoRotate = false;
    float m_RotateSpeed = 10.0f;
    engine::Handle<engine::Transform> m_entity;
    float m_ScalePCSpeed = 10.0f;
    float m_ScaleMSpeed = 30.0f;
    bool m_scaleEnabled = true;
    // Smallest and largest distance the camera settles at.
    float scaleMinLimit = 10.0f;
    float scaleMaxLimit = 40.0f;
    float m_fadeLimit = 1.0f;
    float OrthOffset = 20.0f;
    float scaleVelocity = 0.0f;
    float scaleSmoothTime = 0.3f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 80.0f;
    engine::Vector3 m_OriginOffset;
    engine::Vector3 m_CurOffset;
    engine::RaycastHit m_hit;
    float m_distance = 0.0f;
    std::array<engine::Vector3, 5> m_currentPoints{};
    std::function<void(float)> m_disCallback;
    engine::Vector2 m_lastPosition1;
    engine::Vector2 m_lastPosition2;
    engine::Vector2 m_Rotated;

    // ---- properties ----
    bool EditMode() const { return m_EditMode; }
    void SetEditMode(bool editMode);
    engine::Transform* Entity() const { return m_entity.get(); }
    // The old entity's tag is cleared, the new one tagged "TAG_CAMERA_ENTITY"; following
    // starts again from the current placement.
    void SetEntity(engine::Transform* entity);
    bool ScaleEnabled() const { return m_scaleEnabled; }
    void SetScaleEnabled(bool enabled) { m_scaleEnabled = enabled; }
    engine::Vector3 Offset() const { return m_CurOffset; }
    void SetOffset(engine::Vector3 offset) { m_CurOffset = offset; }

    // ---- operations scripts call ----
    // Takes the offsets and the arc height from the current placement.
    void StartFollow();
    // The distance at once (at least 0.1), the camera placed in this frame. A given
    // callback replaces the one told of zoom steps (it is not called now).
    void SetDistance(float targetDis, std::function<void(float)> cb = {});
    // Focus mode: the limits and clip planes saved, the given ones in force, the camera
    // at the larger limit.
    void EnterFC(float min, float max, float nearClippingPlanes, float farClippingPlanes);
    // Back from focus mode: OrthOffset 50, the saved limits and clip planes.
    void ExitFC();

    // The limits in force: the fields, plus OrthOffset for an orthographic camera.
    float GetScaleMinLimitOnOffset() const;
    float GetScaleMaxLimitOnOffset() const;
    // How far the distance lies outside the limits: max - d above, min - d below, else 0.
    float CalcScaleOffset() const;

    // The late pass (steps 1 to 12); the engine runs it after every frame callback.
    void LatePass();

    // The class-wide values EnterFC saves and ExitFC restores (one set per engine).
    static float bfMin();
    static float bfMax();
    static float bfNear();
    static float bfFar();

    static float ClampAngle(float angle, float min, float max);

    engine::Camera* mainCamera() const;
    CameraMove* cameraMove() const;
    FollowedCanvas* canvas() const;
    // The component behind canvas(): the 3D canvas found under the entity, or null.
    engine::Component* canvasComponent() const { return m_canvas.get(); }

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override { LatePass(); }

  private:
    void UpdateEntityRotation();
    void TouchScale();
    void MouseScale();
    void MouseRotate();
    void ApplyDistance(float distance);
    // Both offsets rescaled to `length`, each keeping its direction (or its last one).
    void RescaleOffsets(float length);
    bool CheckView(engine::Vector3 from, engine::Vector3 target);
    void SmoothRotate();
    static float CalcLenDif(engine::Vector2 last1, engine::Vector2 last2, engine::Vector2 cur1, engine::Vector2 cur2);

    engine::Handle<engine::Component> m_canvas;
    engine::Handle<CameraMove> m_cameraMove;
    engine::Handle<engine::Camera> m_mainCamera;
    // The directions the offsets had when they last had a length.
    engine::Vector3 curDirection_{0, 0, 1};
    engine::Vector3 originDirection_{0, 0, 1};
    bool haveDirection_ = false;
    int followedFrames_ = 0;  // late passes with the current entity, for the run's summary line
    // What the run's summary line reads; the report holds it too, so the line stays
    // after the camera is gone.
    struct FollowLine {
        std::string entity;
        int frames = 0;
    };
    std::shared_ptr<FollowLine> line_;
};

}  // namespace Game::Camera
