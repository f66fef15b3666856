// Package: attaching to the running engine (asset types, instance and scene providers,
// frame hook) and the scene source that reads scene files from local or cached bundles.
#include "content/Package.h"

#include "content/AssetBundle.h"
#include "content/EngineIntegration.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace content {

namespace fs = std::filesystem;

// Returns false and changes nothing when no engine is running. Providers that are already
// installed are kept, so the engine's own are only filled in where a slot is empty. The hook makes
// Update() run in each frame's EarlyUpdate phase.
bool Package::AttachToEngine() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return false;
    RegisterEngineAssetTypes();
    if (!instanceProvider_) instanceProvider_ = std::make_shared<EngineInstanceProvider>();
    if (!sceneProvider_) sceneProvider_ = std::make_shared<EngineSceneProvider>();
    frameHook_ = std::make_shared<engine::FrameHook>(engine->AddFrameHook(engine::FramePhase::EarlyUpdate, [this] { Update(); }));
    // The scene source looks at this weak pointer before it touches the captured package pointer,
    // so a lookup made after the package is gone answers "no scene".
    std::weak_ptr<bool> alive = alive_;
    sceneSource_ = engine::SceneManager::AddSceneSource([this, alive](std::string_view name) -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        return FindSceneText(name);
    });
    return true;
}

// Searches the locators that are ResourceLocationMap for scene locations whose base name equals
// the name, then tries each location's dependencies in order until one bundle holds the entry. A
// bundle that can't be found, opened or read just moves the search on, and nullopt means none of
// them had it.
std::optional<std::string> Package::FindSceneText(std::string_view name) {
    for (const auto& locator : locators_) {
        auto* map = dynamic_cast<ResourceLocationMap*>(locator.get());
        if (!map) continue;
        for (const auto& entry : map->Locations()) {
            for (const auto& loc : entry.locations) {
                if (!(loc->ResourceType() == types::SceneInstance) || AssetBaseName(loc->InternalId()) != name) continue;
                // A synchronous read of the scene's bundle, from the device only.
                for (const auto& dep : loc->Dependencies()) {
                    const AssetBundleRequestOptions* o = BundleOptions(*dep);
                    std::string id = resourceManager_.TransformInternalId(*dep);
                    // Starts out as a failure, so a remote bundle that isn't in the cache reaches
                    // the check below still failed and is skipped rather than downloaded.
                    base::Result<fs::path> path = base::Fail("remote");
                    uint32_t crc = o ? o->Crc : 0;
                    if (!IsRemote(id)) {
                        path = CheckLocalPath(id);
                        crc = resourceManager_.LocalBundleCrc(*dep, id, crc);
                    } else if (o && bundleCache_.IsVersionCached(o->BundleName, o->Hash)) {
                        path = bundleCache_.CachedFilePath(o->BundleName, o->Hash);
                    }
                    if (!path) continue;
                    auto bundle = AssetBundle::LoadFromFile(path.value(), crc);
                    if (!bundle) continue;
                    auto text = bundle.value()->ReadEntry(resourceManager_.TransformInternalId(*loc));
                    bundle.value()->Unload(true);
                    if (text) return std::move(text.value());
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace content
