/*
 * Converts points between world, viewport and screen pixels from the camera's transform, lens
 * settings and viewport rectangle, all read afresh on each call. A world point goes through camera
 * space to a viewport point, which runs from 0 to 1 across the view, and then to pixels; the
 * inverse functions retrace those steps. Both directions repeat the same half-extent formulas, so
 * a change to one needs the matching change in the other.
 */
#include "engine/ui/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"

namespace engine {

Camera* Camera::main() {
    for (Camera* c : GameObject::FindObjectsOfType<Camera>())
        if (c->enabled() && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : GameObject::FindObjectsOfType<Camera>())
        if (c->enabled()) out.push_back(c);
    return out;
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

float Camera::WorldUnitsPerPixel(float distance) const {
    const float h = pixelRect().height;
    if (h <= 0) return 0.0f;
    // The view height is constant for an orthographic camera and grows with distance for a
    // perspective one. With orthographicSize 5 and a viewport 1000 pixels high, this gives 10 /
    // 1000 = 0.01 units per pixel at any distance.
    const float viewHeight = orthographic ? 2.0f * orthographicSize
                                          : 2.0f * distance * std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    return viewHeight / h;
}

// Divides camera-space x and y by the half extents of the view, giving -1 to 1 inside it, then
// remaps that to 0 to 1. With a 90 degree field of view and aspect 1, local (1, 0, 2) gives nx = 1
// / 2 and the viewport point (0.75, 0.5, 2).
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = transform()->InverseTransformPoint(world);
    const float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float halfW = halfH * aspect();
    float nx, ny;
    if (orthographic) {
        nx = halfW != 0 ? local.x / halfW : 0;
        ny = halfH != 0 ? local.y / halfH : 0;
    } else {
        // Keeps the perspective divide finite for a point level with the camera. Negative depths
        // pass through, so a point behind the camera comes out mirrored and callers must check the
        // sign of the returned z.
        const float z = std::fabs(local.z) > 1e-12f ? local.z : 1e-12f;
        nx = halfW != 0 ? local.x / (z * halfW) : 0;
        ny = halfH != 0 ? local.y / (z * halfH) : 0;
    }
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    return {r.width != 0 ? (s.x - r.x) / r.width : 0, r.height != 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
    const float halfW = halfH * aspect();
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    Vector3 local = orthographic ? Vector3{nx * halfW, ny * halfH, v.z}
                                 : Vector3{nx * halfW * v.z, ny * halfH * v.z, v.z};
    return transform()->TransformPoint(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    // Orthographic rays are parallel and start on the near plane; perspective rays start at the
    // camera and use this point only for their direction.
    const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(nearPoint, transform()->forward());
    return Ray(transform()->position(), nearPoint - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Vector3 v = ScreenToViewportPoint({screen.x, screen.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

void Camera::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("orthographic", &Camera::orthographic);
    f.Add("orthographicSize", &Camera::orthographicSize);
    f.Add("fieldOfView", &Camera::fieldOfView);
    f.Add("nearClipPlane", &Camera::nearClipPlane);
    f.Add("farClipPlane", &Camera::farClipPlane);
    f.Add("depth", &Camera::depth);
    f.Add("rect", &Camera::rect);
    f.Add("cullingMask", &Camera::cullingMask);
    f.Add("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
