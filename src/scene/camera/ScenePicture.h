#pragma once
// Pictures of the scene for debugging headless runs (`storey run --snapshot`, `--map`,
// and the exec script's Storey.Snapshot / Storey.Map):
//
// - the screen: the UI over what the main camera sees;
// - what the main camera sees (its camera stack included), drawn by the scene
//   rasteriser with outlines, with a cyan cross on each entity a follow camera on it
//   follows;
// - the top-down map with the agents' paths (the corners of every active AIPathNav
//   from the one it walks to) and the followed entities marked.
#include <filesystem>
#include <memory>

#include "base/Result.h"
#include "engine/render/Texture.h"
#include "engine/render/raster/TopDownMap.h"

namespace Game::Camera {

// Null without a main camera.
std::shared_ptr<engine::RenderTexture> RenderMainCameraPicture(int width, int height);

// The UI snapshot (engine/ui/snapshot/UISnapshot.h) drawn over what the main camera
// sees, at the screen's size, written as a PNG file; without a main camera the UI is
// drawn over the snapshot's plain background.
base::Status SaveScreenSnapshot(const std::filesystem::path& path);

// The map's options for the scene as it is now: agents' paths and followed entities.
engine::raster::TopDownMapOptions SceneMapOptions(int width = 800, int height = 800);

base::Status SaveSceneMap(const std::filesystem::path& path, int width = 800, int height = 800);

}  // namespace Game::Camera
