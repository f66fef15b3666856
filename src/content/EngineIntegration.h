#pragma once
// The package inside the engine: prefabs decode as engine::Prefab, instantiate
// makes engine::Instantiate copies, scenes load through engine::SceneManager, and
// the package's Update runs once per frame in the engine's EarlyUpdate phase.
// Package does all of this itself when it is created while an engine runs.
#include <memory>

#include "content/Package.h"

namespace content {

// The "GameObject" decoder for bundles (object-tree JSON -> engine::Prefab), and the
// engine's resolvers of sprite, material and mesh names in object trees (content
// addresses, looked up in the loaded bundles). Process-wide, idempotent.
void RegisterEngineAssetTypes();

class EngineInstanceProvider final : public IInstanceProvider {
public:
    base::Result<engine::Object*> ProvideInstance(engine::Object& prefab, const InstantiationParameters& params) override;
    void ReleaseInstance(engine::Object* instance) override;
};

class EngineSceneProvider final : public ISceneProvider {
public:
    base::Result<SceneInstance> LoadScene(const std::string& name, const std::string& sceneText, LoadSceneMode mode,
                                          bool activateOnLoad) override;
    base::Status UnloadScene(const SceneInstance& scene) override;
};

// Options for the current engine: runtime path "<streaming assets>/aa", the engine's
// persistent-data folder. Empty paths without an engine.
PackageOptions PackageOptionsFromEngine();

}  // namespace content
