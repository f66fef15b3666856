/*
 * Draws the scene in software, turning the renderers' meshes into shaded, textured pixels in a
 * RenderTexture. DrawRenderers picks the renderers, DrawMesh takes their triangles to camera space
 * and lights them, and DepthRaster clips, projects and fills them against a depth buffer that
 * lives for one call. Outlines come after the last mesh, since they compare finished depths and
 * owners. InstallSceneRasteriser registers DrawScene as the cameras' draw function, and the
 * OutlineScope flag is read on each such draw.
 */
#include "engine/render/raster/SceneRaster.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine::raster {

namespace {

// A corner of a triangle on its way to the screen.
struct ClipVertex {
    Vector3 view;  // camera space
    Vector2 uv;
};

// A corner after projection. Both z and 1 / z are kept because an orthographic view interpolates z
// itself, while in perspective 1 / z is what changes linearly across the screen.
struct ScreenVertex {
    Vector2 p;     // pixels
    float z;       // camera-space depth
    float invZ;    // 1 / z (perspective)
    Vector2 uv;
};

// Magenta, so that a sub-mesh whose material slot is null stands out.
constexpr Color kMissingMaterial{1, 0, 1, 1};

float HalfHeight(const RasterView& v) {
    return v.orthographic ? v.orthographicSize : std::tan(v.fieldOfView * 0.5f * math::kDeg2Rad);
}

// A viewport without height counts as square, which avoids a division by zero.
float Aspect(const RasterView& v) {
    return v.viewport.height > 0 ? v.viewport.width / v.viewport.height : 1.0f;
}

// Maps camera space to -1..1 and then to viewport pixels, y upwards. In perspective the caller
// must ensure z > 0: Triangle does so by near clipping, DrawWorldMarker by its own test. With an
// 800 x 600 viewport at the origin and orthographic size 5, the point (0, 2.5) has ny = 0.5 and
// lands at (400, 450).
ScreenVertex ToScreen(const RasterView& v, const ClipVertex& c) {
    const float halfH = HalfHeight(v);
    const float halfW = halfH * Aspect(v);
    float nx, ny;
    if (v.orthographic) {
        nx = halfW != 0 ? c.view.x / halfW : 0;
        ny = halfH != 0 ? c.view.y / halfH : 0;
    } else {
        nx = halfW != 0 ? c.view.x / (c.view.z * halfW) : 0;
        ny = halfH != 0 ? c.view.y / (c.view.z * halfH) : 0;
    }
    const Rect& r = v.viewport;
    return {{r.x + (nx + 1.0f) * 0.5f * r.width, r.y + (ny + 1.0f) * 0.5f * r.height},
            c.view.z,
            c.view.z != 0 ? 1.0f / c.view.z : 0.0f,
            c.uv};
}

// Sutherland-Hodgman against one plane z = limit, keeping the side `keep(z)`.
template <typename Keep>
void ClipAgainst(std::vector<ClipVertex>& poly, float limit, Keep keep, std::vector<ClipVertex>& scratch) {
    // Walks the edges a to b, keeping inner corners and adding a point wherever an edge crosses
    // the plane. A triangle that loses one corner becomes a quad; one that loses two stays a
    // triangle.
    scratch.clear();
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const ClipVertex& a = poly[i];
        const ClipVertex& b = poly[(i + 1) % n];
        const bool inA = keep(a.view.z), inB = keep(b.view.z);
        if (inA) scratch.push_back(a);
        if (inA != inB) {
            // The ends lie on different sides, so the divisor is not zero. For limit 1 and an edge
            // from z = 0.5 to z = 3, t = 0.5 / 2.5 = 0.2.
            const float t = (limit - a.view.z) / (b.view.z - a.view.z);
            scratch.push_back({Vector3::LerpUnclamped(a.view, b.view, t), Vector2::LerpUnclamped(a.uv, b.uv, t)});
        }
    }
    // Swapping keeps both buffers' storage for the next triangle.
    poly.swap(scratch);
}

// What one sub-mesh is drawn with.
struct Paint {
    Color color = Color::White();
    std::shared_ptr<Texture2D> texture;
};

Paint PaintOf(const Material* material, const Renderer& renderer) {
    Paint paint;
    if (!material) {
        paint.color = kMissingMaterial;
        return paint;
    }
    const MaterialPropertyBlock& block = renderer.propertyBlock();
    // For the colour, the renderer's block wins under either name: its _Color beats the material's
    // _BaseColor. With none set the paint stays white.
    if (block.HasColor("_BaseColor")) paint.color = block.GetColor("_BaseColor");
    else if (block.HasColor("_Color")) paint.color = block.GetColor("_Color");
    else if (material->HasProperty("_BaseColor")) paint.color = material->GetColor("_BaseColor");
    else if (material->HasProperty("_Color")) paint.color = material->GetColor("_Color");
    // Textures go name by name instead: the material's _BaseMap beats the block's _MainTex. A null
    // texture in the block hides the material's one of the same name, and the search moves on to
    // the next name.
    for (const char* name : {"_BaseMap", "_MainTex"}) {
        if (block.HasTexture(name)) paint.texture = block.GetTexture(name);
        else if (material->HasProperty(name)) paint.texture = material->GetTexture(name);
        if (paint.texture) break;
    }
    // An empty texture would sample as clear black; without it the plain colour is drawn.
    if (paint.texture && (paint.texture->width() <= 0 || paint.texture->height() <= 0)) paint.texture.reset();
    return paint;
}

Color Sample(const Texture2D& t, Vector2 uv) {
    // Repeats the texture in both directions: u = -0.25 minus its floor of -1 gives 0.75, column
    // 48 of 64. The nearest pixel is taken, without blending.
    const float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
    // For a tiny negative coordinate the fraction can round up to 1, one column past the end,
    // hence the min.
    const int x = std::min(static_cast<int>(u * static_cast<float>(t.width())), t.width() - 1);
    const int y = std::min(static_cast<int>(v * static_cast<float>(t.height())), t.height() - 1);
    return t.GetPixel(x, y).ToColor();
}

// Holds depth, and with outlines the owner, of each pixel of one target during one drawing call.
// Both buffers span the whole target even when the viewport is smaller, so they share the index y
// * w_ + x. The view and target are kept by reference and must outlive this object. Pixels no
// triangle covers keep the colour they had.
class DepthRaster {
  public:
    DepthRaster(const RasterView& view, RenderTexture& target)
        : view_(view), target_(target), w_(target.width()), h_(target.height()),
          depth_(static_cast<size_t>(std::max(w_, 0)) * static_cast<size_t>(std::max(h_, 0)),
                 std::numeric_limits<float>::infinity()) {
        const Rect full{0, 0, static_cast<float>(w_), static_cast<float>(h_)};
        // Limits drawing to pixels that are on the target, which keeps the unchecked indices into
        // depth_ and owner_ in range.
        clip_ = Rect::Intersection(full, view.viewport);
        // Left empty when outlines are off, which is how Fill and DrawOutlines tell.
        if (view.outlines) owner_.assign(depth_.size(), 0);
    }

    // The renderer the next triangles belong to (for outlines), from 1.
    void SetOwner(uint32_t owner) { currentOwner_ = owner; }

    // With outlines on: every drawn pixel whose right, left, upper or lower neighbour
    // shows another renderer farther away (or nothing) is darkened.
    void DrawOutlines() {
        if (owner_.empty() || empty()) return;
        const int x0 = static_cast<int>(clip_.xMin()), x1 = static_cast<int>(std::ceil(clip_.xMax()));
        const int y0 = static_cast<int>(clip_.yMin()), y1 = static_cast<int>(std::ceil(clip_.yMax()));
        const auto at = [this](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); };
        std::vector<size_t> edge;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = at(x, y);
                if (owner_[i] == 0) continue;
                const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
                for (int k = 0; k < 4; ++k) {
                    // Neighbours outside the viewport do not count, so no line is drawn along its
                    // border.
                    if (nx[k] < x0 || nx[k] >= x1 || ny[k] < y0 || ny[k] >= y1) continue;
                    const size_t j = at(nx[k], ny[k]);
                    // Only the nearer pixel of a pair is marked, so the line lies on the object in
                    // front. Undrawn neighbours have owner 0 and infinite depth and therefore
                    // qualify.
                    if (owner_[j] != owner_[i] && depth_[j] > depth_[i]) {
                        edge.push_back(i);
                        // Stops at the first match, so a pixel is listed once and not darkened
                        // twice.
                        break;
                    }
                }
            }
        for (size_t i : edge) {
            // Undoes the index: at width 800, 1603 is x = 3, y = 2.
            const int x = static_cast<int>(i % static_cast<size_t>(w_)), y = static_cast<int>(i / static_cast<size_t>(w_));
            Color c = target_.GetPixel(x, y).ToColor();
            target_.SetPixel(x, y, Color32::FromColor(Color{c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1.0f}));
        }
    }

    bool empty() const { return clip_.width <= 0 || clip_.height <= 0; }

    // One triangle in camera space, lit with `shade` (0..1), painted with `paint`.
    void Triangle(const std::array<ClipVertex, 3>& corners, float shade, const Paint& paint) {
        poly_.assign(corners.begin(), corners.end());
        const float nearZ = view_.nearClip, farZ = view_.farClip;
        // After this each remaining z is at least nearClip, which DrawRenderers requires to be
        // positive in perspective, so the projection can divide by it.
        ClipAgainst(poly_, nearZ, [nearZ](float z) { return z >= nearZ; }, scratch_);
        if (poly_.size() >= 3) ClipAgainst(poly_, farZ, [farZ](float z) { return z <= farZ; }, scratch_);
        if (poly_.size() < 3) return;
        screen_.clear();
        for (const ClipVertex& c : poly_) screen_.push_back(ToScreen(view_, c));
        // The clipped polygon is convex with at most five corners, so a fan around corner 0 covers
        // it: (0, 1, 2), (0, 2, 3), (0, 3, 4).
        for (size_t i = 1; i + 1 < screen_.size(); ++i) Fill(screen_[0], screen_[i], screen_[i + 1], shade, paint);
    }

  private:
    // Twice the signed area of a, b, p: positive when p lies left of the line from a to b, zero on
    // it. For (0, 0), (4, 0) and (1, 2) it is 4 * 2 = 8.
    static float RawEdge(Vector2 a, Vector2 b, Vector2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    // The same value for an edge whichever way round it is given (negated), so the two
    // triangles that share an edge agree exactly on which side a pixel lies: no pixel
    // on a shared edge is dropped by both or drawn by both.
    static float Edge(Vector2 a, Vector2 b, Vector2 p) {
        // Rounding depends on which end the differences start from, so the lower end, or the left
        // one of a level edge, is always used.
        const bool canonical = a.y < b.y || (a.y == b.y && a.x < b.x);
        return canonical ? RawEdge(a, b, p) : -RawEdge(b, a, p);
    }
    // With the interior on the left, a top edge runs right to left and a left edge runs downwards.
    static bool TopLeft(Vector2 a, Vector2 b) { return (a.y == b.y && b.x < a.x) || b.y < a.y; }
    // A pixel centre exactly on a shared edge goes to the triangle for which that edge is top or
    // left; the other sees it reversed and leaves it.
    static bool Inside(float w, bool topLeft) { return w > 0 || (w == 0 && topLeft); }

    void Fill(ScreenVertex a, ScreenVertex b, ScreenVertex c, float shade, const Paint& paint) {
        float area = Edge(a.p, b.p, c.p);
        // Negated so that a NaN area is rejected along with slivers.
        if (!(std::fabs(area) > 1e-12f)) return;
        // The inside tests expect counter-clockwise corners. Swapping two turns the others round,
        // so triangles are drawn from both sides.
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        // Triangles are not clipped at the sides of the view; cutting their bounding box to the
        // viewport does that work.
        const float minX = std::max(std::min({a.p.x, b.p.x, c.p.x}), clip_.xMin());
        const float maxX = std::min(std::max({a.p.x, b.p.x, c.p.x}), clip_.xMax());
        const float minY = std::max(std::min({a.p.y, b.p.y, c.p.y}), clip_.yMin());
        const float maxY = std::min(std::max({a.p.y, b.p.y, c.p.y}), clip_.yMax());
        if (minX >= maxX || minY >= maxY) return;
        const int x0 = static_cast<int>(std::floor(minX)), x1 = static_cast<int>(std::ceil(maxX));
        const int y0 = static_cast<int>(std::floor(minY)), y1 = static_cast<int>(std::ceil(maxY));
        // Each edge is numbered after the corner opposite it, so w0 / area is the weight of a, w1
        // / area that of b and w2 / area that of c.
        const bool tl0 = TopLeft(b.p, c.p), tl1 = TopLeft(c.p, a.p), tl2 = TopLeft(a.p, b.p);
        const bool perspective = !view_.orthographic;
        // Alpha is fixed at 1: nothing is blended, and the material's alpha has no effect.
        const Color flat{paint.color.r * shade, paint.color.g * shade, paint.color.b * shade, 1.0f};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                // The box was rounded outwards, so pixel centres beyond a fractional viewport edge
                // are dropped here. The upper limits are exclusive, so two viewports that meet do
                // not both draw a pixel on the border.
                if (!(p.x >= clip_.xMin() && p.x < clip_.xMax() && p.y >= clip_.yMin() && p.y < clip_.yMax())) continue;
                const float w0 = Edge(b.p, c.p, p), w1 = Edge(c.p, a.p, p), w2 = Edge(a.p, b.p, p);
                if (!Inside(w0, tl0) || !Inside(w1, tl1) || !Inside(w2, tl2)) continue;
                const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
                float z;
                Vector2 uv;
                if (perspective) {
                    // Halfway on screen between depths 1 and 3, invZ is (1 + 0.333) / 2 = 0.667
                    // and z is 1.5, not 2. Texture coordinates are weighted by 1 / z and scaled
                    // back by z, so u running from 0 to 1 is 0.25 there.
                    const float invZ = b0 * a.invZ + b1 * b.invZ + b2 * c.invZ;
                    if (!(invZ > 0)) continue;
                    z = 1.0f / invZ;
                    uv = (a.uv * (b0 * a.invZ) + b.uv * (b1 * b.invZ) + c.uv * (b2 * c.invZ)) * z;
                } else {
                    z = b0 * a.z + b1 * b.z + b2 * c.z;
                    uv = a.uv * b0 + b.uv * b1 + c.uv * b2;
                }
                float& stored = depth_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
                // Only a strictly nearer pixel replaces the stored one, so at equal depth the
                // first drawn stays.
                if (!(z < stored)) continue;
                stored = z;
                if (!owner_.empty()) owner_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = currentOwner_;
                Color out = flat;
                if (paint.texture) {
                    const Color t = Sample(*paint.texture, uv);
                    out = {out.r * t.r, out.g * t.g, out.b * t.b, 1.0f};
                }
                target_.SetPixel(x, y, Color32::FromColor(out));
            }
        }
    }

    const RasterView& view_;
    RenderTexture& target_;
    // Declared before depth_, whose initialiser uses them; members are initialised in declaration
    // order.
    int w_, h_;
    std::vector<float> depth_;
    std::vector<uint32_t> owner_;  // per pixel: the renderer drawn there (0: none), with outlines
    uint32_t currentOwner_ = 0;
    Rect clip_;
    // Reused from triangle to triangle to spare allocations.
    std::vector<ClipVertex> poly_, scratch_;
    std::vector<ScreenVertex> screen_;
};

// Gives the whole triangle one brightness from its world-space normal. With ambient 0.3 and a face
// tilted 60 degrees from the light, diffuse is 0.5 and the result 0.3 + 0.7 * 0.5 = 0.65. A face
// turned away from the light gets the ambient part alone.
float FaceShade(Vector3 w0, Vector3 w1, Vector3 w2, const RasterView& view, const RasterLight& light) {
    Vector3 n = Vector3::Cross(w1 - w0, w2 - w0).Normalized();
    const Vector3 toViewer =
        view.orthographic ? -view.viewerForward : view.viewerPosition - (w0 + w1 + w2) / 3.0f;
    if (Vector3::Dot(n, toViewer) < 0) n = -n;  // the side the viewer sees is the lit one
    const float diffuse = std::max(0.0f, Vector3::Dot(n, -light.direction));
    return light.ambient + (1.0f - light.ambient) * diffuse;
}

void DrawMesh(const Mesh& mesh, const Renderer& renderer, const RasterView& view, const RasterLight& light,
              DepthRaster& raster) {
    const Matrix4x4 toWorld = renderer.transform()->localToWorldMatrix();
    // Applied right to left: mesh to world, then world to camera. World positions are still
    // computed separately, for the lighting.
    const Matrix4x4 toView = view.worldToView * toWorld;
    const auto& materials = renderer.sharedMaterials();
    // When the counts differ, each corner gets (0, 0), so a texture contributes a single pixel's
    // colour.
    const bool hasUv = mesh.uv.size() == mesh.vertices.size();
    const int vertexCount = mesh.vertexCount();
    // Sub-meshes beyond the material list are not drawn, unlike those whose slot is null.
    for (int sub = 0; sub < mesh.subMeshCount() && sub < static_cast<int>(materials.size()); ++sub) {
        const Paint paint = PaintOf(materials[static_cast<size_t>(sub)].get(), renderer);
        const std::vector<int>& tris = mesh.GetTriangles(sub);
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            std::array<ClipVertex, 3> corners;
            std::array<Vector3, 3> world;
            bool valid = true;
            for (size_t k = 0; k < 3; ++k) {
                const int index = tris[i + k];
                // A bad index drops only its own triangle.
                if (index < 0 || index >= vertexCount) {
                    valid = false;
                    break;
                }
                const Vector3 local = mesh.vertices[static_cast<size_t>(index)];
                world[k] = toWorld.MultiplyPoint3x4(local);
                corners[k] = {toView.MultiplyPoint3x4(local), hasUv ? mesh.uv[static_cast<size_t>(index)] : Vector2{}};
            }
            if (!valid) continue;
            raster.Triangle(corners, FaceShade(world[0], world[1], world[2], view, light), paint);
        }
    }
}

}  // namespace

RasterView RasterView::Of(const Camera& camera, int targetWidth, int targetHeight) {
    RasterView v;
    const Transform* t = camera.transform();
    v.worldToView = t->worldToLocalMatrix();
    v.orthographic = camera.orthographic;
    v.orthographicSize = camera.orthographicSize;
    v.fieldOfView = camera.fieldOfView;
    v.nearClip = camera.nearClipPlane;
    v.farClip = camera.farClipPlane;
    const Rect r = camera.rect;
    const float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
    // The camera's rect is a fraction of the target: {0.5, 0, 0.5, 1} on 800 x 600 becomes {400,
    // 0, 400, 600}.
    v.viewport = {r.x * w, r.y * h, r.width * w, r.height * h};
    v.cullingMask = camera.cullingMask;
    v.viewerPosition = t->position();
    v.viewerForward = t->forward();
    return v;
}

void DrawRenderers(const RasterView& view, RenderTexture& target, const RasterLight& light) {
    DepthRaster raster(view, target);
    if (raster.empty() || !(view.farClip > view.nearClip)) return;
    // With a near plane at or behind the eye, clipping would let z = 0 through to the perspective
    // division.
    if (!view.orthographic && !(view.nearClip > 0)) return;
    uint32_t owner = 0;
    for (Renderer* renderer : GameObject::FindObjectsOfType<Renderer>()) {
        if (!renderer->isActiveAndEnabled() || renderer->renderingLayerMask == 0) continue;
        const int layer = renderer->gameObject()->layer();
        if (layer < 0 || layer > 31 || (view.cullingMask & (1 << layer)) == 0) continue;
        const Mesh* mesh = renderer->drawnMesh();
        if (!mesh) continue;
        // Counts from 1, as 0 marks an undrawn pixel.
        raster.SetOwner(++owner);
        DrawMesh(*mesh, *renderer, view, light, raster);
    }
    raster.DrawOutlines();
}

namespace {
// Whether an OutlineScope is open, for the running engine.
bool& OutlinesRequested() {
    static EngineLocal<bool> requested;
    return requested.get();
}
}  // namespace

// The earlier state is remembered, so scopes nest: an inner one puts back true and the outermost
// ends the outlines. They must close in reverse order.
OutlineScope::OutlineScope() : previous_(std::exchange(OutlinesRequested(), true)) {}
OutlineScope::~OutlineScope() { OutlinesRequested() = previous_; }

void DrawScene(const Camera& camera, RenderTexture& target) {
    RasterView view = RasterView::Of(camera, target.width(), target.height());
    view.outlines = OutlinesRequested();
    DrawRenderers(view, target);
}

void InstallSceneRasteriser() {
    Camera::SetDrawFunction(&DrawScene);
}

std::shared_ptr<RenderTexture> RenderCameraPicture(Camera& camera, int width, int height) {
    auto picture = RenderTexture::Create(std::max(width, 1), std::max(height, 1));
    // The picture stands in for the camera's own target during the render, and the target is put
    // back afterwards.
    std::shared_ptr<RenderTexture> own = std::exchange(camera.targetTexture, picture);
    camera.Render();
    camera.targetTexture = std::move(own);
    for (Color32& c : picture->mutablePixels()) c.a = 255;  // a picture of the scene is opaque
    return picture;
}

// Draws a plus sign centred on the projected point, 2 * radius + 1 pixels each way: radius 3 gives
// 7. Depth is not tested, so it shows through objects, and pixels off the target are ignored by
// SetPixel. A negative radius draws nothing.
void DrawWorldMarker(const Camera& camera, RenderTexture& target, Vector3 world, Color color, int radius) {
    const RasterView view = RasterView::Of(camera, target.width(), target.height());
    const Vector3 local = view.worldToView.MultiplyPoint3x4(world);
    // Dividing by a negative z would mirror a point behind the eye into the picture.
    if (!view.orthographic && !(local.z > 0)) return;
    const ScreenVertex s = ToScreen(view, {local, {}});
    const int cx = static_cast<int>(std::floor(s.p.x)), cy = static_cast<int>(std::floor(s.p.y));
    const Color32 c = Color32::FromColor(color);
    for (int d = -radius; d <= radius; ++d) {
        target.SetPixel(cx + d, cy, c);
        target.SetPixel(cx, cy + d, c);
    }
}

}  // namespace engine::raster
