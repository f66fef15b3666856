#pragma once
// engine::PhysicsRaycaster: lets the event system hit 3D objects. Put on a camera's
// object, it casts the camera's ray through the pointer against the colliders on the
// layers of eventMask that the camera renders (cullingMask), up to the far clip
// plane, and reports each collider's object, nearest first. Disable it to stop
// pointer events reaching the scene (UI raycasters keep working).
#include <vector>

#include "engine/ui/BaseRaycaster.h"

namespace engine {

class PhysicsRaycaster : public BaseRaycaster {
    STOREY_COMPONENT(PhysicsRaycaster)

  public:
    int eventMask = -1;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    // The camera on this object.
    Camera* eventCamera() const override;
    // eventMask limited to what the camera renders.
    int finalEventMask() const;

    static void DeclareFields(FieldList& f);
};

}  // namespace engine
