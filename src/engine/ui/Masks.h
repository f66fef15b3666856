#pragma once
// Masks: 2D clipping of the graphics below an object.
//
// - RectMask2D clips every maskable graphic below it to its rectangle (shrunk by
//   padding); masks above one another intersect. Pointer hits outside the rectangle
//   do not reach the graphics below it.
// - Mask clips the same way to the rectangle of the graphic on its own object (the
//   stencil of the graphic's shape is its rectangle headless) and draws that graphic
//   only when showMaskGraphic is set.
#include "engine/ui/Graphic.h"

namespace engine {

class RectMask2D : public UIBehaviour, public ICanvasRaycastFilter {
    STOREY_COMPONENT(RectMask2D)

  public:
    // Shrinks the clip rectangle: x left, y bottom, z right, w top.
    Vector4 padding;
    Vector2 softness;

    RectTransform* rectTransform() const { return gameObject()->rectTransform(); }
    // The clip rectangle in this object's local space.
    Rect localClipRect() const;
    // The clip rectangle on the screen (the bounding box of its projected corners).
    Rect ScreenRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

    static void DeclareFields(FieldList& f);
};

class Mask : public UIBehaviour, public ICanvasRaycastFilter {
    STOREY_COMPONENT(Mask)

  public:
    bool showMaskGraphic = true;

    RectTransform* rectTransform() const { return gameObject()->rectTransform(); }
    Graphic* graphic() const { return GetComponent<Graphic>(); }
    // Masking needs a graphic on the same object.
    bool MaskEnabled() const { return IsActive() && graphic() != nullptr; }
    Rect ScreenRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

    static void DeclareFields(FieldList& f);
};

}  // namespace engine
