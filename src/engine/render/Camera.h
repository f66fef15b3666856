#pragma once
// engine::Camera: what the UI toolkit and the scene need of a camera headless:
// projection (perspective or orthographic), the viewport rectangle on the screen (or
// on its target texture), the conversions between world, viewport and screen points,
// and rendering into a render target. The UI snapshot uses the same projection to
// place world-space canvases.
//
// Camera space is the camera object's local space (it looks along its +z). Screen
// points are pixels from the bottom-left corner; the z of a screen or viewport point
// is the distance in front of the camera.
//
// The render pipeline's per-camera data (CameraRenderData, on the camera's object) says
// whether a camera is a base camera, which renders on its own and then draws the
// overlay cameras of its stack on top, or an overlay camera:
//
//   auto* ui = uiCamGo->AddComponent<engine::Camera>();
//   ui->GetRenderData()->renderType = engine::CameraRenderType::Overlay;
//   main->GetRenderData()->AddToStack(ui);
//   main->targetTexture = engine::RenderTexture::Create(800, 600, 0);
//   main->Render();   // clears, draws the scene, then draws `ui` on top
//
// What "draws the scene" is installed process-wide with Camera::SetDrawFunction (the
// scene rasteriser); without one a render only clears the target.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class CameraRenderData;

enum class CameraRenderType { Base = 0, Overlay = 1 };
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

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
    // Skybox and SolidColor clear to backgroundColor headless; Depth and Nothing keep the colour.
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Where Render() draws; null: the screen (nothing is kept headless).
    std::shared_ptr<RenderTexture> targetTexture;

    // The viewport in pixels (of the target texture when there is one, else of the screen).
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

    // The render pipeline's data of this camera, added to its object when missing.
    CameraRenderData* GetRenderData();
    // Base (also without render data) or Overlay.
    CameraRenderType renderType() const;

    // Renders into targetTexture now: a base camera clears (clearFlags) and draws, then
    // each overlay camera of its stack that is enabled on an active object draws on top;
    // an overlay camera rendered on its own only draws. Without a target nothing happens.
    void Render();
    // Counts renders (tests and tools).
    uint64_t renderCount() const { return renderCount_; }

    // Draws what `camera` sees into `target` (inside `camera.pixelRect()`), after the clear.
    using DrawFunction = std::function<void(const Camera& camera, RenderTexture& target)>;
    static void SetDrawFunction(DrawFunction draw);

    static void DeclareFields(FieldList& f);

  protected:
    // Cameras enter and leave the engine's list of enabled cameras here, so main() and
    // allCameras() look at those few rather than at every object.
    void OnEnable() override;
    void OnDisable() override;

  private:
    void DrawInto(RenderTexture& target, bool clear);
    uint64_t renderCount_ = 0;
};

// The render pipeline's per-camera data: the render type and, for a base camera, the
// stack of overlay cameras drawn on top of it in order.
class CameraRenderData : public Component {
    STOREY_COMPONENT(CameraRenderData)

  public:
    CameraRenderType renderType = CameraRenderType::Base;
    std::vector<Handle<Camera>> cameraStack;

    // Appends (index < 0) or inserts at index; false when index > the stack's size or the
    // camera is null or this camera itself. A camera already in the stack moves.
    bool AddToStack(Camera* overlay, int index = -1);
    // False when the camera was not in the stack.
    bool RemoveFromStack(Camera* overlay);
    // Entries whose camera is gone are dropped first.
    int stackSize();

    static void DeclareFields(FieldList& f);
};

}  // namespace engine
