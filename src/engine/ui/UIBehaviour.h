#pragma once
// The base of the toolkit's behaviours, and the small interfaces several of them share.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {

class Camera;

class UIBehaviour : public Behaviour {
  public:
    // Enabled and on an active object.
    virtual bool IsActive() const { return isActiveAndEnabled(); }
    // Tells the next layout pass that what this component feeds into layout changed (a
    // text's string, an image's sprite, a group's spacing set through a setter): the pass
    // rebuilds the layout root above it. Setters of layout-relevant settings call it.
    void SetLayoutDirty() const {
        if (Transform* t = transform()) t->MarkLayoutChanged();
    }
    const char* TypeName() const override { return "UIBehaviour"; }

  protected:
    UIBehaviour() = default;
};

// A component that can veto a pointer hit on a graphic below it (canvas groups that do
// not block raycasts, masks that clip the point away).
class ICanvasRaycastFilter {
  public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace engine
