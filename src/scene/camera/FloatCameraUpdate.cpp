/*
 * Mirrors one camera onto another: Start looks up the target camera once, then Update pulls the
 * pose and lens values from the source each frame.
 */
#include "scene/camera/FloatCameraUpdate.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

void FloatCameraUpdate::Start() {
    _selfCamera = GetComponent<engine::Camera>();
}

void FloatCameraUpdate::Update() {
    engine::Camera* self = _selfCamera.get();
    const engine::Camera* source = m_AsyncCamera.get();
    // Without a camera on this object or a source to copy, the frame is skipped and the last
    // copied values stay.
    if (!self || !source) return;
    self->transform()->SetPosition(source->transform()->position());
    self->transform()->SetRotation(source->transform()->rotation());
    self->fieldOfView = source->fieldOfView;
    self->nearClipPlane = source->nearClipPlane;
    self->farClipPlane = source->farClipPlane;
    self->orthographicSize = source->orthographicSize;
}

void FloatCameraUpdate::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_AsyncCamera", &FloatCameraUpdate::m_AsyncCamera);
}
