/*
 * Connects the content package to a running engine. Registration teaches bundles to decode object
 * trees into prefabs and lets the engine find sprites, materials and meshes among loaded bundle
 * assets. The instance provider then turns such prefabs into live objects and destroys them again,
 * while the scene provider does the same for scenes given as text. The providers keep no state of
 * their own; they work on the engine's current instance and refuse to create anything without one.
 */
#include "content/EngineIntegration.h"

#include <mutex>

#include "content/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderAssets.h"

namespace content {

void RegisterEngineAssetTypes() {
    static std::once_flag once;
    // The decoder and the resolvers are process-wide, so later calls skip the whole block, and
    // concurrent callers wait until the first has finished it. The lambdas capture nothing and so
    // depend on no package's lifetime.
    std::call_once(once, [] {
        AssetBundle::RegisterDecoder(
            "GameObject", [](AssetBundle&, std::string_view assetName,
                             std::string bytes) -> base::Result<std::shared_ptr<engine::Object>> {
                auto tree = engine::ParseObjectTree(bytes);
                if (!tree) return base::Fail("prefab " + std::string(assetName) + ": " + tree.error());
                // The parsed tree is moved into a shared const spec, which the prefab holds
                // instead of a live object; copies are made from it later by ProvideInstance.
                auto spec = std::make_shared<const engine::ObjectSpec>(std::move(tree.value()));
                return std::shared_ptr<engine::Object>(
                    std::make_shared<engine::Prefab>(AssetBaseName(assetName), std::move(spec)));
            });
        // Object trees name sprites, materials and meshes by content address: the asset of
        // that address in a loaded bundle (a prefab's bundles are loaded before it is made).
        engine::RenderAssets::SetSpriteResolver([](std::string_view name) {
            // The lookup runs each time a name is resolved. The cast yields null for a null
            // pointer or an object of another class, and the two resolvers below behave the same
            // way.
            return std::dynamic_pointer_cast<Sprite>(AssetBundle::FindLoadedAsset(std::string(name), types::Sprite));
        });
        engine::RenderAssets::SetMaterialResolver([](std::string_view name) {
            return std::dynamic_pointer_cast<Material>(
                AssetBundle::FindLoadedAsset(std::string(name), types::Material));
        });
        engine::RenderAssets::SetMeshResolver([](std::string_view name) {
            return std::dynamic_pointer_cast<engine::Mesh>(AssetBundle::FindLoadedAsset(std::string(name), types::Mesh));
        });
    });
}

base::Result<engine::Object*> EngineInstanceProvider::ProvideInstance(engine::Object& prefab,
                                                                      const InstantiationParameters& params) {
    if (!engine::Engine::Current()) return base::Fail("no engine to instantiate in");
    engine::Transform* parent = params.parent;
    engine::GameObject* made = nullptr;
    // A prefab and a live game object need different Instantiate overloads, so the dynamic type
    // picks the branch. Any other object type is an error that names the type.
    if (auto* p = dynamic_cast<engine::Prefab*>(&prefab)) {
        made = engine::Instantiate(*p, parent, params.instantiateInWorldSpace);
    } else if (auto* go = dynamic_cast<engine::GameObject*>(&prefab)) {
        made = engine::Instantiate(*go, parent, params.instantiateInWorldSpace);
    } else {
        return base::Fail(std::string("cannot instantiate a ") + prefab.TypeName());
    }
    if (!made) return base::Fail("instantiate gave no object");
    return static_cast<engine::Object*>(made);
}

void EngineInstanceProvider::ReleaseInstance(engine::Object* instance) {
    // A null instance is ignored, and so is a release that arrives when no engine is current.
    if (instance && engine::Engine::Current()) engine::Destroy(instance);
}

base::Result<SceneInstance> EngineSceneProvider::LoadScene(const std::string& name, const std::string& sceneText,
                                                           LoadSceneMode mode, bool activateOnLoad) {
    if (!engine::Engine::Current()) return base::Fail("no engine to load a scene in");
    // The package and the engine each have a LoadSceneMode, so the value is translated; anything
    // but Single loads additively.
    auto scene = engine::SceneManager::LoadSceneFromJson(
        sceneText, mode == LoadSceneMode::Single ? engine::LoadSceneMode::Single : engine::LoadSceneMode::Additive, name);
    if (!scene) return base::Fail("scene " + name + ": " + scene.error());
    SceneInstance instance;
    // The name is taken from the loaded scene and not from the argument, so the instance carries
    // the name the engine really uses.
    instance.name = scene.value()->name();
    instance.scene = engine::Handle<engine::Object>(scene.value());
    instance.activated = activateOnLoad;
    return instance;
}

base::Status EngineSceneProvider::UnloadScene(const SceneInstance& instance) {
    // The cast gives null when the handle no longer yields an object or yields one that is not a
    // scene, and both are reported as not loaded.
    auto* scene = dynamic_cast<engine::Scene*>(instance.scene.get());
    if (!scene) return base::Fail("scene " + instance.name + " is not loaded");
    if (!engine::SceneManager::UnloadScene(scene)) return base::Fail("scene " + instance.name + " cannot be unloaded");
    return base::Ok();
}

PackageOptions PackageOptionsFromEngine() {
    PackageOptions options;
    if (engine::Engine::Current()) {
        options.runtimePath = std::filesystem::path(engine::Application::streamingAssetsPath()) / "aa";
        options.persistentDataPath = engine::Application::persistentDataPath();
    }
    return options;
}

}  // namespace content
