/*
 * Converts between screen points, world points and a rectangle's local space, and measures
 * rectangles on the screen or relative to another transform. Pointer tests run in a chain: the
 * screen point is cast onto the rectangle's plane, brought into local space, then compared with
 * the edges. A null camera means that world x and y already are screen coordinates.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

// Meets the unbounded plane of the rectangle, so success does not mean that the point lies inside
// it. On failure worldPoint is zero.
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector3& worldPoint) {
    worldPoint = Vector3::Zero();
    if (!rect) return false;
    const Vector3 normal = rect->rotation() * Vector3::Back();
    const Vector3 onPlane = rect->position();
    if (!cam) {
        // Overlay: a line along z through the pixel, meeting the plane wherever it lies.
        const float nz = normal.z;
        // The plane is seen edge-on here, and the division below would blow up.
        if (std::fabs(nz) < 1e-8f) return false;
        const Vector3 origin{screenPoint.x, screenPoint.y, 0};
        // For a plane at z 5 facing back (normal z -1), t is -5 / -1 = 5. A negative t is accepted
        // too, so planes behind z 0 are also hit.
        const float t = Vector3::Dot(onPlane - origin, normal) / nz;
        worldPoint = origin + Vector3::Forward() * t;
        return true;
    }
    const Ray ray = cam->ScreenPointToRay(screenPoint);
    const Plane plane(normal, onPlane);
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* cam, Vector2& localPoint) {
    localPoint = Vector2::Zero();
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    // The point lies in the rectangle's plane, so dropping local z loses nothing.
    localPoint = rect->InverseTransformPoint(world).xy();
    return true;
}

// Edges count as inside. Positive padding shrinks the area and negative padding enlarges it: x
// from 0 to 100 with padding.x -10 accepts -10 to 100.
bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* cam, Vector4 padding) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    const Rect r = rect->rect();
    return local.x >= r.xMin() + padding.x && local.x <= r.xMax() - padding.z &&
           local.y >= r.yMin() + padding.y && local.y <= r.yMax() - padding.w;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (!cam) return worldPoint.xy();
    return cam->WorldToScreenPoint(worldPoint).xy();
}

// Encloses child and all its descendants in root's local space. Transforms that are not rectangles
// add no corners, but their children are still visited; inactive objects count as well.
Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(const Transform* root,
                                                                  const Transform* child) {
    if (!root || !child) return {};
    const Matrix4x4 toLocal = root->worldToLocalMatrix();
    // The limits start inverted, so the first corner replaces both.
    Vector3 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max()};
    Vector3 mx = -mn;
    bool any = false;
    std::vector<const Transform*> stack{child};
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        if (t->IsRect()) {
            Vector3 corners[4];
            static_cast<const RectTransform*>(t)->GetWorldCorners(corners);
            for (const Vector3& c : corners) {
                const Vector3 p = toLocal.MultiplyPoint3x4(c);
                mn = Vector3::Min(mn, p);
                mx = Vector3::Max(mx, p);
            }
            any = true;
        }
        for (const Transform* c : t->children()) stack.push_back(c);
    }
    // Without a rectangle the limits are still inverted and must not reach the bounds.
    if (!any) return {};
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

// Gives the upright box around the projected corners, which is larger than a rotated rectangle:
// with no camera, a square of side 100 turned by 45 degrees about z gives a box about 141 wide.
Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* cam) {
    if (!rect) return {};
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    Vector2 mn = WorldToScreenPoint(cam, corners[0]), mx = mn;
    for (int i = 1; i < 4; ++i) {
        const Vector2 p = WorldToScreenPoint(cam, corners[i]);
        mn = Vector2::Min(mn, p);
        mx = Vector2::Max(mx, p);
    }
    return Rect::MinMax(mn.x, mn.y, mx.x, mx.y);
}

}  // namespace engine
