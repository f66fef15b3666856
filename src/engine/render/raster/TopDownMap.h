#pragma once
// A top-down map of the scene for debugging: where things are, where every camera
// looks and which way paths run, seen from above with north (+z) up.
//
//   engine::raster::TopDownMapOptions options;
//   options.paths.push_back({{{0, 0, 0}, {4, 0, 6}}, engine::Color{1, 0.6f, 0, 1}});
//   auto status = engine::raster::SaveTopDownMap("map.png", options);
//
// The map frames everything drawn (renderers' bounds, cameras, paths and marks) with a
// margin. Renderers are drawn from above with the scene rasteriser (their colours,
// top faces lit, each outlined where it lies over something else); a faint grid marks round world distances. Each enabled camera shows
// as a dot with its view: the frustum's four edges out to where they meet the ground
// (y = 0), or to the far plane (at most the map's size), joined into the outline of
// what it shows, and the line along which it looks, ending in a cross where it meets
// the ground; the main camera in yellow, the others in grey. Paths are polylines with
// a dot at each corner; marks are crosses.
#include <filesystem>
#include <memory>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::raster {

struct MapPath {
    std::vector<Vector3> points;
    Color color{1.0f, 0.55f, 0.0f, 1.0f};
};

struct MapMark {
    Vector3 position;
    Color color{0.2f, 1.0f, 0.4f, 1.0f};
};

struct TopDownMapOptions {
    int width = 800;
    int height = 800;
    Color background{0.08f, 0.08f, 0.1f, 1.0f};
    std::vector<MapPath> paths;
    std::vector<MapMark> marks;
    bool drawCameras = true;
    bool drawGrid = true;
};

// The map as a picture (row 0 at the bottom, as render targets are).
std::shared_ptr<RenderTexture> RenderTopDownMap(const TopDownMapOptions& options = {});

// Where a world point lands on the map of these options (pixels from the bottom-left),
// for tools and tests that read the map.
Vector2 TopDownMapPoint(const TopDownMapOptions& options, Vector3 world);

// Renders the map and writes it as a PNG file (atomically).
base::Status SaveTopDownMap(const std::filesystem::path& path, const TopDownMapOptions& options = {});

}  // namespace engine::raster
