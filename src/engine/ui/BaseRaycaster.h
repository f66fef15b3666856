#pragma once
// engine::BaseRaycaster: what the event system asks for the hits under a pointer.
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Camera;

// Finds hits under a pointer (graphics of a canvas, later physics bodies).
class BaseRaycaster : public UIBehaviour {
  public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual Camera* eventCamera() const = 0;
    // Orders raycasters against each other; higher goes first.
    virtual int sortOrderPriority() const;
    virtual int renderOrderPriority() const;
    // The raycaster of the root canvas this one belongs to (itself for other kinds).
    virtual const BaseRaycaster* rootRaycaster() const { return this; }
    const char* TypeName() const override { return "BaseRaycaster"; }

  protected:
    BaseRaycaster() = default;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
