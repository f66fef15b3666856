/*
 * Computes the screen rectangles of both mask kinds and filters pointer positions against them.
 * The rectangles are boxes around projected corners, seen through the camera of the mask's own
 * canvas. The pointer tests instead use the camera passed in and work in the mask's local space,
 * so they stay exact for a rotated mask.
 */
#include "engine/ui/Masks.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {
// Without a canvas the camera is null, and world x and y are then taken as screen coordinates.
const Camera* MaskCamera(const Component* c) {
    const Canvas* canvas = Canvas::Of(c->gameObject());
    return canvas ? canvas->eventCamera() : nullptr;
}
}  // namespace

// Padding is in local units: a rectangle from x 0 to 100 with padding.x 10 and padding.z 20 clips
// from 10 to 80.
Rect RectMask2D::localClipRect() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return {};
    const Rect r = rt->rect();
    return Rect::MinMax(r.xMin() + padding.x, r.yMin() + padding.y, r.xMax() - padding.z,
                        r.yMax() - padding.w);
}

Rect RectMask2D::ScreenRect() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return {};
    const Rect local = localClipRect();
    const Camera* cam = MaskCamera(this);
    const Vector3 corners[4] = {{local.xMin(), local.yMin(), 0},
                                {local.xMin(), local.yMax(), 0},
                                {local.xMax(), local.yMax(), 0},
                                {local.xMax(), local.yMin(), 0}};
    Vector2 mn, mx;
    // Every corner is projected, since rotation can make any of them the extreme one; corner 0
    // seeds both limits.
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = RectTransformUtility::WorldToScreenPoint(cam, rt->TransformPoint(corners[i]));
        mn = i == 0 ? p : Vector2::Min(mn, p);
        mx = i == 0 ? p : Vector2::Max(mx, p);
    }
    return Rect::MinMax(mn.x, mn.y, mx.x, mx.y);
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // An inactive mask lets each point through rather than blocking it.
    if (!IsActive()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera,
                                                              padding);
}

void RectMask2D::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("padding", &RectMask2D::padding);
    f.Add("softness", &RectMask2D::softness);
}

Rect Mask::ScreenRect() const {
    return RectTransformUtility::ScreenRect(rectTransform(), MaskCamera(this));
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // A mask without a graphic does not clip, so it must not block the pointer either.
    if (!MaskEnabled()) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screenPoint, eventCamera);
}

void Mask::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("showMaskGraphic", &Mask::showMaskGraphic);
}

}  // namespace engine
