/*
 * Frames the scene with an orthographic view looking straight down, then paints a picture through
 * that view layer by layer. MapView derives the view from the extent of what will be shown;
 * DrawRenderers rasterises the meshes with it, and Project turns world points into pixels with the
 * same numbers, which keeps lines and marks aligned with the surfaces. The overlays set pixels
 * without a depth test, so the order of calls in RenderTopDownMap decides what covers what. No
 * view is kept between calls: each entry point works it out again from the live scene.
 */
#include "engine/render/raster/TopDownMap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/raster/SceneRaster.h"

namespace engine::raster {

namespace {

constexpr Color kMainCamera{1.0f, 0.9f, 0.1f, 1.0f};
constexpr Color kOtherCamera{0.6f, 0.6f, 0.6f, 1.0f};
constexpr Color kGrid{0.16f, 0.16f, 0.2f, 1.0f};
constexpr float kMargin = 0.08f;

// The world box the map shows: everything it draws.
struct Extent {
    Vector3 min{0, 0, 0}, max{0, 0, 0};
    bool any = false;
    void Add(Vector3 p) {
        // One NaN or infinite coordinate would spoil the whole frame, so such a point is left out
        // entirely.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
        // The first point sets both corners; otherwise the initial zeros would pull the world
        // origin into every map.
        min = any ? Vector3::Min(min, p) : p;
        max = any ? Vector3::Max(max, p) : p;
        any = true;
    }
};

// Framing and drawing both take their cameras from here, so a camera that is not drawn does not
// widen the map.
std::vector<Camera*> MapCameras(const TopDownMapOptions& options) {
    return options.drawCameras ? Camera::allCameras() : std::vector<Camera*>{};
}

Extent SceneExtent(const TopDownMapOptions& options) {
    Extent e;
    for (Renderer* r : GameObject::FindObjectsOfType<Renderer>()) {
        if (!r->isActiveAndEnabled() || !r->drawnMesh()) continue;
        const Bounds b = r->bounds();
        e.Add(b.min());
        e.Add(b.max());
    }
    // Only the camera's position counts, not its frustum, so the view outlines may run past the
    // map's edge.
    for (const Camera* c : MapCameras(options)) e.Add(c->transform()->position());
    for (const MapPath& path : options.paths)
        for (Vector3 p : path.points) e.Add(p);
    for (const MapMark& m : options.marks) e.Add(m.position);
    // With nothing to show, a 10 by 10 area around the origin still gives MapView a usable size.
    if (!e.any) {
        e.Add({-5, 0, -5});
        e.Add({5, 0, 5});
    }
    return e;
}

// The view from above: map x is world x, map y is world z, depth runs down from the top.
RasterView MapView(const TopDownMapOptions& options) {
    const Extent e = SceneExtent(options);
    const float w = static_cast<float>(std::max(options.width, 1)), h = static_cast<float>(std::max(options.height, 1));
    const float aspect = w / h;
    // The floor of 0.5 keeps a single point, or a flat row of things, from giving a view of zero
    // size, which Project would divide by.
    const float halfX = std::max((e.max.x - e.min.x) * 0.5f, 0.5f) * (1 + kMargin);
    const float halfZ = std::max((e.max.z - e.min.z) * 0.5f, 0.5f) * (1 + kMargin);
    const float cx = (e.min.x + e.max.x) * 0.5f, cz = (e.min.z + e.max.z) * 0.5f;
    // Starting one unit above the highest point and ending one below the lowest keeps both off the
    // clip planes: the highest point has depth 1, the lowest farClip - 1.
    const float top = e.max.y + 1.0f;
    RasterView v;
    Matrix4x4 m;
    // The rows give view x = x - cx, view y = z - cz and view z = top - y. This is a rotation with
    // a shift, not a mirroring, so east stays right when north is up.
    m.m[0][0] = 1, m.m[0][1] = 0, m.m[0][2] = 0, m.m[0][3] = -cx;
    m.m[1][0] = 0, m.m[1][1] = 0, m.m[1][2] = 1, m.m[1][3] = -cz;
    m.m[2][0] = 0, m.m[2][1] = -1, m.m[2][2] = 0, m.m[2][3] = top;
    v.worldToView = m;
    v.orthographic = true;
    // The tighter axis decides. On an 800 x 400 map, a scene 20 wide and 4 deep has halfX 10.8 and
    // halfZ 2.16; the size becomes max(2.16, 10.8 / 2) = 5.4, a view 21.6 by 10.8 units.
    v.orthographicSize = std::max(halfZ, halfX / aspect);
    v.nearClip = 0.0f;
    v.farClip = top - e.min.y + 1.0f;
    v.viewport = {0, 0, w, h};
    v.viewerForward = Vector3::Down();
    v.viewerPosition = {cx, top, cz};
    v.outlines = true;  // seen from above, a box's top and the ground beneath share a shade
    return v;
}

// Height does not affect the result, since the view is orthographic. With size 5.4 on an 800 x 800
// map centred on the origin, x = 0 lands at 400 and x = 5 at about 770.4. Points outside the view
// give pixels outside the viewport; nothing is clamped.
Vector2 Project(const RasterView& v, Vector3 world) {
    const Vector3 local = v.worldToView.MultiplyPoint3x4(world);
    const float halfH = v.orthographicSize, halfW = halfH * (v.viewport.width / v.viewport.height);
    return {v.viewport.x + (local.x / halfW + 1.0f) * 0.5f * v.viewport.width,
            v.viewport.y + (local.y / halfH + 1.0f) * 0.5f * v.viewport.height};
}

void Line(RenderTexture& t, Vector2 a, Vector2 b, Color color) {
    const Color32 c = Color32::FromColor(color);
    const float dx = b.x - a.x, dy = b.y - a.y;
    // One step per pixel of the longer axis leaves no gaps: (0, 0) to (4, 2) takes 4 steps and
    // sets 5 pixels. The cap bounds the loop when an end lies far off the map.
    const float steps = std::min(std::ceil(std::max(std::fabs(dx), std::fabs(dy))), 100000.0f);
    if (!std::isfinite(steps)) return;
    // At least one step, so that coinciding ends do not divide by zero below.
    const int n = std::max(static_cast<int>(steps), 1);
    for (int i = 0; i <= n; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(n);
        t.SetPixel(static_cast<int>(std::floor(a.x + dx * s)), static_cast<int>(std::floor(a.y + dy * s)), c);
    }
}

void Dot(RenderTexture& t, Vector2 p, int radius, Color color) {
    const Color32 c = Color32::FromColor(color);
    const int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y));
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius) t.SetPixel(cx + x, cy + y, c);
}

void Cross(RenderTexture& t, Vector2 p, int radius, Color color) {
    Line(t, p - Vector2{static_cast<float>(radius), static_cast<float>(radius)},
         p + Vector2{static_cast<float>(radius), static_cast<float>(radius)}, color);
    Line(t, p + Vector2{-static_cast<float>(radius), static_cast<float>(radius)},
         p + Vector2{static_cast<float>(radius), -static_cast<float>(radius)}, color);
}

// Round world distances for the grid: 1, 2 or 5 times a power of ten, about 10 lines across.
float GridStep(float span) {
    // The lower bound keeps log10 away from zero. A span of 10.8 gives raw 1.08 and power 1, so
    // the step is 2; a span of 70 gives raw 7, past 5, and falls through to 10.
    const float raw = std::max(span / 10.0f, 1e-3f);
    const float power = std::pow(10.0f, std::floor(std::log10(raw)));
    for (float f : {1.0f, 2.0f, 5.0f})
        if (raw <= f * power) return f * power;
    return 10.0f * power;
}

void Grid(RenderTexture& t, const RasterView& v) {
    const float halfH = v.orthographicSize, halfW = halfH * (v.viewport.width / v.viewport.height);
    // Recovers the map's centre from the shift MapView stored in the matrix, so the two must
    // change together.
    const float cx = -v.worldToView.m[0][3], cz = -v.worldToView.m[1][3];
    const float step = GridStep(2 * std::max(halfW, halfH));
    // Starting at a multiple of the step ties the lines to round world coordinates, not to the
    // map's edge: from -5.4 with step 2 they fall at -4, -2, 0, 2 and 4.
    for (float x = std::ceil((cx - halfW) / step) * step; x <= cx + halfW; x += step)
        Line(t, Project(v, {x, 0, cz - halfH}), Project(v, {x, 0, cz + halfH}), kGrid);
    for (float z = std::ceil((cz - halfH) / step) * step; z <= cz + halfH; z += step)
        Line(t, Project(v, {cx - halfW, 0, z}), Project(v, {cx + halfW, 0, z}), kGrid);
}

// Where a ray from `origin` along `direction` meets the ground (y = 0) within `reach`,
// else the point at `reach`.
Vector3 GroundOrReach(Vector3 origin, Vector3 direction, float reach, bool& onGround) {
    onGround = false;
    // A level or rising ray is excluded before the division. An origin below the ground gives a
    // negative d and also ends at reach. The direction must have unit length for d to compare with
    // reach as a distance.
    if (direction.y < -1e-6f) {
        const float d = -origin.y / direction.y;
        if (d >= 0 && d <= reach) {
            onGround = true;
            return origin + direction * d;
        }
    }
    return origin + direction * reach;
}

void CameraView(RenderTexture& t, const RasterView& v, const Camera& camera, bool isMain) {
    const Color color = isMain ? kMainCamera : kOtherCamera;
    const Color faint = color * Color{0.65f, 0.65f, 0.65f, 1};
    const Transform* ct = camera.transform();
    const float mapSize = 2.0f * v.orthographicSize * std::max(1.0f, v.viewport.width / v.viewport.height);
    const float reach = std::min(camera.farClipPlane, mapSize);
    // The frustum's four edges from the near plane out to the ground (or to the far plane,
    // at most the map's size): the ground it shows is the outline they enclose.
    const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Vector2 ends[4];
    for (int i = 0; i < 4; ++i) {
        const Vector3 nearP = camera.ViewportToWorldPoint({corners[i].x, corners[i].y, camera.nearClipPlane});
        // A second point one unit deeper at the same corner gives the direction of that frustum
        // edge.
        const Vector3 farP = camera.ViewportToWorldPoint({corners[i].x, corners[i].y, camera.nearClipPlane + 1.0f});
        bool onGround = false;
        const Vector3 end = GroundOrReach(nearP, (farP - nearP).Normalized(), reach, onGround);
        ends[i] = Project(v, end);
        Line(t, Project(v, nearP), ends[i], faint);
    }
    for (int i = 0; i < 4; ++i) Line(t, ends[i], ends[(i + 1) % 4], faint);
    // The line of sight, to where it meets the ground when it does.
    bool onGround = false;
    const Vector3 origin = ct->position();
    const Vector3 end = GroundOrReach(origin, ct->forward(), reach, onGround);
    Line(t, Project(v, origin), Project(v, end), color);
    if (onGround) Cross(t, Project(v, end), 4, color);
    Dot(t, Project(v, origin), 4, color);
}

}  // namespace

Vector2 TopDownMapPoint(const TopDownMapOptions& options, Vector3 world) {
    return Project(MapView(options), world);
}

std::shared_ptr<RenderTexture> RenderTopDownMap(const TopDownMapOptions& options) {
    auto map = RenderTexture::Create(std::max(options.width, 1), std::max(options.height, 1));
    map->Clear(options.background);
    const RasterView view = MapView(options);
    // The grid goes in before the renderers so that surfaces cover it.
    if (options.drawGrid) Grid(*map, view);
    RasterLight light;
    light.direction = Vector3{-0.3f, -1.0f, 0.45f}.Normalized();
    DrawRenderers(view, *map, light);
    // Without a main camera no pointer matches, and all cameras are drawn in grey.
    const Camera* main = Camera::main();
    for (const Camera* c : MapCameras(options)) CameraView(*map, view, *c, c == main);
    for (const MapPath& path : options.paths) {
        for (size_t i = 0; i + 1 < path.points.size(); ++i)
            Line(*map, Project(view, path.points[i]), Project(view, path.points[i + 1]), path.color);
        for (Vector3 p : path.points) Dot(*map, Project(view, p), 2, path.color);
    }
    for (const MapMark& m : options.marks) Cross(*map, Project(view, m.position), 6, m.color);
    // Makes the picture opaque whatever alpha the background, path and mark colours carry.
    for (Color32& c : map->mutablePixels()) c.a = 255;
    return map;
}

// A failed encoding returns before anything is written, so a file already at the path stays as it
// was.
base::Status SaveTopDownMap(const std::filesystem::path& path, const TopDownMapOptions& options) {
    const auto map = RenderTopDownMap(options);
    auto png = EncodePng(map->width(), map->height(), map->pixels(), false);
    if (!png) return base::Fail("top-down map not encoded: " + png.error());
    return base::WriteFileAtomic(path, *png);
}

}  // namespace engine::raster
