// Package: loading assets, making instances of templates, loading and unloading scenes.
#include "content/Package.h"

#include "content/Operations.h"

namespace content {

namespace {
// Turns either form of key into text for messages and operation names. A null location is allowed
// here because the callers build their "not found" message from it.
std::string KeyText(const ContentKey& key) {
    if (auto s = std::get_if<std::string>(&key)) return *s;
    auto loc = std::get<LocationPtr>(key);
    return loc ? loc->PrimaryKey() : std::string("<null location>");
}
}  // namespace

// A string key is looked up through the locators, while a location key is used as it stands. If
// either way ends in null, the caller still gets a handle, to an operation that has already failed
// with the reason.
AsyncOperationHandle Package::LoadAssetAsync(const ContentKey& key, const ResourceType& type) {
    LocationPtr location;
    if (auto s = std::get_if<std::string>(&key)) location = Locate(*s, type);
    else location = std::get<LocationPtr>(key);
    if (!location) {
        return resourceManager_.CreateCompletedOperation(
            std::any{}, "InvalidKeyException: No Location found for Key=" + KeyText(key) + " of type " + type.name());
    }
    return resourceManager_.ProvideResource(location, type);
}

// Works in two stages: the template starts loading right away, and a second operation waits for it
// and then makes the instance. A key that can't be found needs no check here, because the failed
// load is reported through the same completion callback.
AsyncOperationHandle Package::InstantiateAsync(const ContentKey& key, InstantiationParameters params, bool trackHandle) {
    AsyncOperationHandle load = LoadAssetAsync(key, types::GameObject);
    // Copied into the operation, so a provider installed later doesn't affect an instantiation
    // already under way.
    auto instanceProvider = instanceProvider_;
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "Instantiate(" + KeyText(key) + ")",
        [load, params, instanceProvider, trackHandle](FunctionOperation& self) {
            self.Hold(load);
            auto loadOp = ResourceManager::OperationOf(load);
            // The callback holds the operation weakly, so waiting for the template doesn't keep it
            // alive. The generation tells whether the object still serves this same request, since
            // a live pointer alone would not show that it had been reused.
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            loadOp->OnCompletedInternal([weak, generation, params, instanceProvider, trackHandle](OperationBase& done) {
                auto me = std::static_pointer_cast<FunctionOperation>(weak.lock());
                if (!me || me->Generation() != generation || me->IsDone()) return;
                // A load that succeeded without giving an engine object is a failure here too, as
                // there is nothing to instantiate.
                if (done.Status() != AsyncOperationStatus::Succeeded || !done.ResultObject()) {
                    me->Complete(std::any{}, false, "Instantiate failed to load its template: " + done.Error());
                    return;
                }
                if (!instanceProvider) {
                    me->Complete(std::any{}, false, "no instance provider installed");
                    return;
                }
                auto instance = instanceProvider->ProvideInstance(*done.ResultObject(), params);
                if (!instance || !instance.value()) {
                    me->Complete(std::any{}, false, instance ? "instantiate gave no object" : instance.error());
                    return;
                }
                engine::Object* object = instance.value();
                // With trackHandle, destroying the operation also releases the instance. The
                // engine handle is asked again at that moment, and if it gives null the release is
                // skipped. Without trackHandle nothing here ties the instance to the operation, so
                // the caller has to see to its end.
                if (trackHandle) {
                    engine::Handle<engine::Object> keep(object);
                    me->onDestroy = [instanceProvider, keep] {
                        if (auto* o = keep.get()) instanceProvider->ReleaseInstance(o);
                    };
                }
                me->Complete(std::any{}, true, {}, object);
            });
        });
    // The operation has no lengthy work of its own, so progress and driving are passed on to the
    // template's load.
    op->progressFn = [load] { return load.PercentComplete(); };
    op->driveFn = [load] { DriveHandle(load); };
    return resourceManager_.StartOperation(op);
}

// Loads the bundles the scene depends on, reads the scene's text out of the first one and hands it
// to the scene provider. The location itself is never provided as an asset; only its dependencies
// are. The last parameter is ignored.
AsyncOperationHandle Package::LoadSceneAsync(const ContentKey& key, LoadSceneMode mode, bool activateOnLoad, int) {
    LocationPtr location;
    if (auto s = std::get_if<std::string>(&key)) location = Locate(*s, types::SceneInstance);
    else location = std::get<LocationPtr>(key);
    if (!location)
        return resourceManager_.CreateCompletedOperation(std::any{},
                                                         "InvalidKeyException: No scene found for Key=" + KeyText(key));
    AsyncOperationHandle deps = resourceManager_.ProvideResources(location->Dependencies());
    auto sceneProvider = sceneProvider_;
    // The name comes from the internal id as the catalog has it, the same form FindSceneText()
    // compares, while the entry looked up inside the bundle uses the transformed id.
    std::string sceneName = AssetBaseName(location->InternalId());
    std::string entry = resourceManager_.TransformInternalId(*location);
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "LoadScene(" + KeyText(key) + ")",
        [deps, sceneProvider, sceneName, entry, mode, activateOnLoad](FunctionOperation& self) {
            self.Hold(deps);
            auto depOp = ResourceManager::OperationOf(deps);
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            depOp->OnCompletedInternal([=](OperationBase& done) {
                auto me = std::static_pointer_cast<FunctionOperation>(weak.lock());
                // Same guard as in InstantiateAsync(): a scene operation that was released, reused
                // or already finished must not load a scene when its bundles arrive.
                if (!me || me->Generation() != generation || me->IsDone()) return;
                if (done.Status() != AsyncOperationStatus::Succeeded) {
                    me->Complete(std::any{}, false, "scene bundles failed: " + done.Error());
                    return;
                }
                // The pointer form of any_cast gives null on another type instead of throwing, so
                // an unexpected result ends in the "Unable to load" failure below.
                auto* results = std::any_cast<std::vector<std::any>>(&done.Result());
                AssetBundle* bundle = results ? BundledAssetProvider::LoadBundleFromDependencies(*results) : nullptr;
                if (!bundle) {
                    me->Complete(std::any{}, false, "Unable to load dependent bundle of scene " + sceneName);
                    return;
                }
                auto text = bundle->ReadEntry(entry);
                if (!text) {
                    me->Complete(std::any{}, false, text.error());
                    return;
                }
                if (!sceneProvider) {
                    me->Complete(std::any{}, false, "no scene provider installed");
                    return;
                }
                auto scene = sceneProvider->LoadScene(sceneName, text.value(), mode, activateOnLoad);
                if (!scene) {
                    me->Complete(std::any{}, false, scene.error());
                    return;
                }
                me->Complete(scene.value(), true, {});
            });
        });
    op->progressFn = [deps] { return deps.PercentComplete(); };
    op->downloadFn = [deps] { return deps.GetDownloadStatus(); };
    op->driveFn = [deps] { DriveHandle(deps); };
    return resourceManager_.StartOperation(op);
}

// Unloads the scene first and releases its load handle afterwards. The handle is released whether
// or not the provider succeeded; the provider's status only decides if the returned operation
// holds the scene or an error.
AsyncOperationHandle Package::UnloadSceneAsync(const AsyncOperationHandle& sceneHandle, bool autoReleaseHandle) {
    const SceneInstance* scene = sceneHandle.ResultAs<SceneInstance>();
    if (!scene) return resourceManager_.CreateCompletedOperation(std::any{}, "UnloadSceneAsync: the handle holds no scene");
    base::Status st = sceneProvider_ ? sceneProvider_->UnloadScene(*scene) : base::Fail("no scene provider installed");
    // Must be copied before the release, because the pointer refers to the result stored behind
    // the handle, which may be destroyed with it.
    SceneInstance copy = *scene;
    sceneHandle.Release();  // the scene's load handle (and its bundles) go with the scene
    auto op = resourceManager_.CreateCompletedOperation(st ? std::any(copy) : std::any{}, st ? std::string() : st.error());
    if (autoReleaseHandle) {
        if (auto o = ResourceManager::OperationOf(op)) {
            // The operation is already complete when it gets here, so the flag is set first and
            // the operation is then queued explicitly, with the flag in place when its turn comes.
            o->autoRelease = true;
            resourceManager_.QueueNotify(o);
        }
    }
    return op;
}

}  // namespace content
