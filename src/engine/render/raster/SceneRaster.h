#pragma once
// The scene rasteriser: draws the renderers a camera sees into a render target, in
// software, with a depth buffer and flat shading. It is what Camera::Render draws with
// once installed (InstallSceneRasteriser), so snapshots, screenshots and captures show
// the 3D scene.
//
//   engine::raster::InstallSceneRasteriser();                  // once, process-wide
//   auto picture = engine::raster::RenderCameraPicture(*engine::Camera::main(), 800, 600);
//
// What is drawn: every enabled MeshRenderer (with its MeshFilter's mesh) and
// SkinnedMeshRenderer (its mesh in the bind pose) on an active object whose layer the
// camera's culling mask selects and whose rendering-layer mask is not 0. Sub-mesh i is
// drawn with material i (a null material in magenta, sub-meshes past the last
// material not at all). The colour is "_BaseColor", else "_Color" (a property block's
// value before the material's), times the texture "_BaseMap" or "_MainTex" sampled at
// the nearest texel with perspective-correct coordinates. Each triangle is lit as one
// face: ambient light plus a fixed light from above, so the faces of a box differ.
// Both sides of a triangle are drawn (the side facing the camera is the lit one).
// Surfaces are opaque.
//
// Perspective and orthographic projection, the near and far clip planes (triangles are
// clipped against both), the viewport rectangle and the camera stack (each overlay
// camera draws over the base camera's picture with a depth buffer of its own) are
// honoured. Pixels are sampled at their centres.
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {
class Camera;
}

namespace engine::raster {

// How a picture is taken: a view of the world (camera space looks along +z).
struct RasterView {
    Matrix4x4 worldToView;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height, world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Rect viewport;                  // pixels in the target
    int cullingMask = -1;
    // Where the viewer stands (perspective) or the way it looks (orthographic), in
    // world space: which side of a triangle faces it.
    Vector3 viewerPosition;
    Vector3 viewerForward{0, 0, 1};
    // Darken the pixels along each renderer's silhouette (where a nearer renderer meets
    // another one or the background), so that faces of one shade that lie over each
    // other, as a box's top over the ground seen from above, stay apart.
    bool outlines = false;

    // The view of a camera drawing into a target of `targetWidth` x `targetHeight`.
    static RasterView Of(const Camera& camera, int targetWidth, int targetHeight);
};

// The light every face is shaded with.
struct RasterLight {
    Vector3 direction = Vector3{-0.3f, -1.0f, 0.45f}.Normalized();  // the way the light travels
    float ambient = 0.45f;
};

// Draws the renderers the view sees into `target` (within the view's viewport), over
// what the target holds; nearer surfaces cover farther ones.
void DrawRenderers(const RasterView& view, RenderTexture& target, const RasterLight& light = {});

// Camera::DrawFunction: DrawRenderers with the camera's view.
void DrawScene(const Camera& camera, RenderTexture& target);

// Makes DrawScene what every camera render draws (process-wide; idempotent).
void InstallSceneRasteriser();

// While one lives, camera renders drawn by DrawScene outline what they draw (see
// RasterView::outlines). The debugging pictures (snapshots, the map) take one; the
// screenshots and captures scripts take show the plain picture.
class OutlineScope {
  public:
    OutlineScope();
    ~OutlineScope();
    OutlineScope(const OutlineScope&) = delete;
    OutlineScope& operator=(const OutlineScope&) = delete;

  private:
    bool previous_;
};

// The camera's picture (its stack included) at `width` x `height` pixels, opaque: the
// camera renders into a new target, its own target is given back afterwards.
std::shared_ptr<RenderTexture> RenderCameraPicture(Camera& camera, int width, int height);

// A small cross in `color` at the screen point of `world` in the camera's view (marks
// what the camera follows); nothing when the point lies behind the camera or outside
// the target.
void DrawWorldMarker(const Camera& camera, RenderTexture& target, Vector3 world, Color color, int radius = 6);

}  // namespace engine::raster
