#pragma once
// Conversions between screen points and rectangles. A null camera means a screen-space
// overlay canvas: world units are screen pixels and points are taken straight along z.
#include "engine/core/Math.h"

namespace engine {

class Camera;
class RectTransform;
class Transform;

class RectTransformUtility {
  public:
    // The point of the rectangle's plane under `screenPoint`, in world space. False when
    // the ray misses the plane (parallel to it, or the plane is behind the camera).
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector3& worldPoint);
    // The same point in the rectangle's local space (its pivot is the origin).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    // Whether the screen point falls inside the rectangle shrunk by `padding`
    // (x left, y bottom, z right, w top).
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Camera* cam, Vector4 padding = {});
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    // The box, in `root`'s local space, of every rectangle at or below `child`.
    static Bounds CalculateRelativeRectTransformBounds(const Transform* root, const Transform* child);
    // The rectangle's four world corners projected to the screen, as their bounding box.
    static Rect ScreenRect(const RectTransform* rect, const Camera* cam);
};

}  // namespace engine
