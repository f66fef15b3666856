/*
 * Gathers debugging views of the running scene and hands them to the engine's savers.
 * SaveScreenSnapshot puts the rendered camera picture beneath the UI, and SaveSceneMap passes on
 * the options that SceneMapOptions collects. Both routes mark followed entities in the same colour
 * and skip follow cameras that are not active and enabled.
 */
#include "scene/camera/ScenePicture.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/raster/SceneRaster.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "scene/agents/AIPathNav.h"
#include "scene/camera/CameraFollow.h"

namespace Game::Camera {

namespace {
constexpr engine::Color kFollowed{0.0f, 1.0f, 1.0f, 1.0f};
}

std::shared_ptr<engine::RenderTexture> RenderMainCameraPicture(int width, int height) {
    engine::Camera* main = engine::Camera::main();
    if (!main) return nullptr;
    // A named local lives until the function returns, so the scope is in force while the picture
    // below is drawn.
    const engine::raster::OutlineScope outlined;  // a debugging picture: shapes of one shade stay apart
    auto picture = engine::raster::RenderCameraPicture(*main, width, height);
    // The marker size grows with the picture but is at least 6: a width of 1200 gives 20, and a
    // width of 300 gives 5, raised to 6.
    for (const CameraFollow* follow : main->GetComponents<CameraFollow>())
        if (const engine::Transform* entity = follow->Entity(); entity && follow->isActiveAndEnabled())
            engine::raster::DrawWorldMarker(*main, *picture, entity->position(), kFollowed,
                                            std::max(6, picture->width() / 60));
    return picture;
}

base::Status SaveScreenSnapshot(const std::filesystem::path& path) {
    engine::UISnapshotOptions options;
    // A screen side of 0 is raised to 1, so the picture is requested with at least one pixel each
    // way.
    options.beneath = RenderMainCameraPicture(std::max(engine::Screen::width(), 1), std::max(engine::Screen::height(), 1));
    return engine::SaveUISnapshot(path, options);
}

engine::raster::TopDownMapOptions SceneMapOptions(int width, int height) {
    engine::raster::TopDownMapOptions options;
    options.width = width;
    options.height = height;
    for (const AIPathNav* agent : engine::GameObject::FindObjectsOfType<AIPathNav>()) {
        if (!agent->isActiveAndEnabled()) continue;
        engine::raster::MapPath path;
        path.points.push_back(agent->transform()->position());
        // The corner count is capped by the vector's size, so the loop cannot read past the end of
        // path.
        const int count = std::min<int>(agent->_PathCornerCount, static_cast<int>(agent->path.size()));
        // The line runs from the agent through the corners still ahead: with target index 2 and 5
        // corners it holds the agent's position, then corners 2, 3 and 4. A negative index starts
        // at corner 0.
        for (int i = std::max(agent->CurTargetPointIndex, 0); i < count; ++i)
            path.points.push_back(agent->path[static_cast<size_t>(i)]);
        // A lone point is just the agent with no corners left, which makes no line.
        if (path.points.size() > 1) options.paths.push_back(std::move(path));
    }
    for (const CameraFollow* follow : engine::GameObject::FindObjectsOfType<CameraFollow>())
        if (const engine::Transform* entity = follow->Entity(); entity && follow->isActiveAndEnabled())
            options.marks.push_back({entity->position(), kFollowed});
    return options;
}

base::Status SaveSceneMap(const std::filesystem::path& path, int width, int height) {
    return engine::raster::SaveTopDownMap(path, SceneMapOptions(width, height));
}

}  // namespace Game::Camera
