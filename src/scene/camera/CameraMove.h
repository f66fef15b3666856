#pragma once
// Game::Camera::CameraMove: moves the camera entity (what the follow camera looks at)
// over the ground: one-finger drag (m_MobileSpeed units per inch of finger travel),
// left-button mouse drag (m_MouseSpeed units per axis unit and inch), or W A S D and
// the arrow keys (m_speed units per second). The entity moves against the finger, so
// the scene follows it; after a drag it glides on, its speed multiplied by m_inertia
// each second. Its x and z stay inside the world bounds of the box collider m_Bounds
// (a copy taken when first enabled or by SetMoveBoxCollider). With m_follower set the
// entity sits on the follower every frame instead.
//
// Input is read only while at least one touch exists (the device this was made for
// always has one while the player acts); a finger resting for more than 100 ms holds
// the entity still and leaves no glide. The follow camera runs LateUpdateMove in its
// own late pass; without one this behaviour runs it itself.
//
// Robustness: a screen reporting 0 dots per inch uses 160 (CameraInput.h); without a
// move box the clamp is skipped (logged once); a frame of no time moves nothing and
// leaves the glide velocity as it was.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {
class BoxCollider;
class GameObject;
class GraphicRaycaster;
}  // namespace engine

namespace Game::Camera {

class CameraFollow;

class CameraMove : public engine::Behaviour {
    STOREY_COMPONENT(CameraMove)

  public:
    static constexpr std::string_view TAG_CANVAS_UI = "TAG_CANVAS_UI";
    static constexpr float kMobileFactor = 0.5f;
    static constexpr float kMouseFactor = 10.0f;
    // A finger resting longer than this (ms) holds the entity still.
    static constexpr int32_t kRestingMilliseconds = 100;

    float defualtSpeed = 10.0f;
    float m_speed = 10.0f;
    float m_inertia = 0.1f;
    engine::Handle<engine::Transform> m_entity;
    engine::Handle<engine::Transform> m_follower;
    engine::Handle<engine::BoxCollider> m_Bounds;
    engine::Handle<CameraFollow> m_CameraFollow;
    bool m_Draging = false;
    int32_t m_pressTime = 0;
    engine::Vector3 m_Velocity;
    engine::Bounds m_MoveBounds;
    float m_MobileSpeed = kMobileFactor * 10.0f;
    float m_MouseSpeed = kMouseFactor * 10.0f;
    engine::Handle<engine::GraphicRaycaster> m_Raycaster;

    float Speed() const { return m_speed; }
    // Also derives both drag speeds.
    void SetSpeed(float value);
    engine::Transform* Entity() const { return m_entity.get(); }
    void SetEntity(engine::Transform* entity) { m_entity = entity; }
    engine::Transform* Follower() const { return m_follower.get(); }
    void SetFollower(engine::Transform* follower) { m_follower = follower; }

    void ResetSpeed() { SetSpeed(defualtSpeed); }
    // The bounds become a copy of the collider's world bounds now (null: no clamp).
    void SetMoveBoxCollider(engine::BoxCollider* bc);
    bool IsCameraMoving(double threshold) const;
    // The late move: follower copy, or the glide after a drag.
    void LateUpdateMove();
    // Not in use: logs "IsMouseOrTouchOnUI:Use" and answers false (the frame step uses
    // SceneHelper::IsMouseOrTouchOnUI).
    bool IsMouseOrTouchOnUI(engine::GameObject* canvas);

    // Moves the entity against `offset` in its own frame, then clamps x and z to the bounds.
    void Move(engine::Vector3 offset);

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

  private:
    bool TouchMove();
    bool MouseMove();
    void KeyMove();
    void LateMove();
    bool UIUnderFirstTouch() const;
    void TakeBounds(const engine::BoxCollider* bc);

    bool hasMoveBounds_ = false;
    bool missingBoundsLogged_ = false;
};

}  // namespace Game::Camera
