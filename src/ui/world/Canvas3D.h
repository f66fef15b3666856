#pragma once
// World-space UI that rides with the follow camera.
//
// Canvas3D sits on a world-space canvas under the followed entity. The follow camera
// (which finds it among its entity's children as its FollowedCanvas)
// calls RefreshPosition() after a zoom (the canvas is put on the line from the entity
// towards the camera, one unit inside the nearest zoom distance, unless it is already
// nearer than that) and UpdateSibling() after each move (the canvas turns with the
// camera, keeps a locked offset in front of it or records the offset, and places each
// active child's follower). UIFollow pins one UI element to the world position of a
// scene entity (a name plate, a bubble) and turns it with the canvas's camera.
//
//   auto* canvas3d = plates->AddComponent<Game::Canvas3D>();    // beside a world-space Canvas
//   auto* plate = nameplate->AddComponent<Game::UIFollow>();    // a child of that canvas
//   plate->SetEntity(character->transform());
//   canvas3d->SetLockScale(true, 8);                             // 8 units in front of the camera
//
// Without a follow camera, a followed entity, a canvas or a camera these do nothing
// (a missing entity of the follow camera is logged once, a follower without a canvas
// or a Canvas3D on its parent when it starts).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "scene/camera/FollowedCanvas.h"

namespace Game {

class Canvas3D : public engine::Behaviour, public Game::Camera::FollowedCanvas {
    STOREY_COMPONENT(Canvas3D)

  public:
    // Keep the canvas at a fixed offset from the camera.
    bool m_LockScale = false;
    // Read by scripts only.
    float Calibration = 90.0f;
    // The uniform local scale the followers below give themselves when they start.
    float MaxScale = 1.5f;
    // Camera position minus canvas position, as recorded or locked.
    engine::Vector3 m_CurOffset;
    engine::Handle<engine::Canvas> m_canvas;
    engine::Handle<engine::Camera> m_camera;
    // Read by scripts only.
    std::vector<engine::Handle<engine::Transform>> m_list;

    bool LockScale() const { return m_LockScale; }
    void SetLockScale(bool value) { m_LockScale = value; }

    // Puts the canvas between the follow camera's entity and the camera.
    void RefreshPosition() override;
    // Locks (or unlocks) the offset; a lock with a distance other than 0 keeps the
    // canvas `dis` units in front of the camera.
    void SetLockScale(bool val, float dis);
    // After the camera moved: offset, rotation, and the followers of the active children.
    void UpdateSibling() override;
    void ChangeCanvas3DCamera(engine::Camera* ca);
    // Back to the application's main camera.
    void RestoreCanvas3DCamera();
    engine::Camera* GetCurrentCanvas3DCa() const { return m_camera.get(); }

    // Fields: "m_LockScale", "Calibration", "MaxScale", "m_CurOffset", "m_list".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;

  private:
    void CheckLockScale();
    bool warnedNoEntity_ = false;
};

class UIFollow : public engine::Behaviour {
    STOREY_COMPONENT(UIFollow)

  public:
    engine::Handle<engine::Transform> m_entity;
    // A UI element: scaled by the canvas's MaxScale and turned with its camera.
    bool m_isUI = true;
    engine::Handle<engine::RectTransform> m_tran;
    engine::Handle<engine::Canvas> m_canvas;
    engine::Handle<Canvas3D> m_canvas3D;

    engine::Transform* Entity() const { return m_entity.get(); }
    void SetEntity(engine::Transform* entity) { m_entity = entity; }

    // Moves the element to its entity (nothing without an entity, a parent canvas or a
    // main camera).
    void FollowEntity();

    // Fields: "m_entity" (a reference), "m_isUI".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;

  private:
    // Frames in which it was placed over its entity, for the run's summary line. The
    // report holds the line's state too, so the line stays after the follower is gone.
    struct FollowLine {
        std::string follower;
        std::string entity;
        int frames = 0;
    };
    std::shared_ptr<FollowLine> line_;
    engine::Handle<engine::Transform> lineEntity_;  // the entity whose name the line has
    uint64_t lastFollowedFrame_ = 0;
};

}  // namespace Game
