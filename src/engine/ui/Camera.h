#pragma once
// engine::Camera: what the UI toolkit and the scene need of a camera headless:
// projection (perspective or orthographic), the viewport rectangle on the screen,
// and the conversions between world, viewport and screen points. Nothing is drawn;
// the UI snapshot uses the same projection to place world-space canvases.
//
// Camera space is the camera object's local space (it looks along its +z). Screen
// points are pixels from the bottom-left corner; the z of a screen or viewport point
// is the distance in front of the camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Behaviour {
    STOREY_COMPONENT(Camera)

  public:
    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // Every enabled camera on an active object, in scene order.
    static std::vector<Camera*> allCameras();

    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height, in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;     // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};  // the viewport on the screen, normalised
    int cullingMask = -1;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};

    // The viewport in pixels.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // The ray from the camera through a screen point (from the near plane for an
    // orthographic camera).
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;
    // World units per screen pixel at `distance` in front of the camera.
    float WorldUnitsPerPixel(float distance) const;

    static void DeclareFields(FieldList& f);
};

}  // namespace engine
