#pragma once
// Renderer visibility: which renderers some camera sees, worked out once per frame,
// and the notifications sent when that changes.
//
// A renderer counts as visible while it is enabled on an active object, draws on some
// rendering layer (renderingLayerMask != 0), and its world bounds lie at least partly
// inside the view of an enabled camera whose culling mask holds the object's layer.
// The test is the usual conservative one: a box is outside only when all its corners
// lie beyond one plane of the camera's view (near, far and the four sides).
//
// Once per frame, after the late updates (FramePhase::LateUpdate, after the other late
// hooks: the cameras have moved), every enabled renderer is tested against every
// camera. A renderer that became visible to some camera tells the components of its
// object that implement VisibilityListener with OnBecameVisible(); one that is no
// longer seen by any camera (or was disabled) with OnBecameInvisible(). A renderer
// starts out not visible, so its first sighting is reported too.
//
//   class Marker : public engine::Behaviour, public engine::VisibilityListener {
//       void OnBecameVisible() override { ... }
//       void OnBecameInvisible() override { ... }
//   };
#include <vector>

#include "engine/core/FrameHook.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class Renderer;

// Implemented by components that want to know when a renderer on their object becomes
// visible to a camera or invisible to all cameras.
class VisibilityListener {
  public:
    virtual ~VisibilityListener() = default;
    virtual void OnBecameVisible() = 0;
    virtual void OnBecameInvisible() = 0;
};

// Whether any part of the world-space box `bounds` lies inside `camera`'s view
// (between its clip planes, within its field of view or orthographic size).
bool BoundsInView(const Camera& camera, const Bounds& bounds);

// The visibility pass of the current engine.
class RendererVisibility {
  public:
    // The current engine's pass (made, and its frame hook installed, on first use);
    // null without an engine.
    static RendererVisibility* Get();

    // Renderers join when enabled; they leave once disabled and reported invisible.
    void Add(Renderer* renderer);
    // Tests every renderer now and sends the notifications (the frame hook calls it).
    void Update();

    // The hook's order among the LateUpdate hooks: after the others.
    static constexpr int kHookOrder = 1 << 20;

  private:
    // Only Get() makes passes.
    struct Key {};

  public:
    explicit RendererVisibility(Key) {}

  private:
    bool SeenByAnyCamera(const Renderer& renderer, const std::vector<Camera*>& cameras) const;

    FrameHook hook_;
    std::vector<Handle<Renderer>> renderers_;
    bool updating_ = false;
};

}  // namespace engine
