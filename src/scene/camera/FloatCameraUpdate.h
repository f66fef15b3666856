#pragma once
// FloatCameraUpdate: makes the camera on its object copy another camera every frame:
// world position, world rotation, field of view, clip planes and orthographic size
// (a second camera that draws floating UI over the scene camera's view).
#include "engine/core/Component.h"

namespace engine {
class Camera;
}

class FloatCameraUpdate : public engine::Behaviour {
    STOREY_COMPONENT(FloatCameraUpdate)

  public:
    // The camera to copy (set in the scene).
    engine::Handle<engine::Camera> m_AsyncCamera;
    // The camera on this object, found when first enabled.
    engine::Handle<engine::Camera> _selfCamera;

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void Update() override;
};
