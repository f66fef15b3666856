// ResManager: loads straight from the content package (assets, instances, scenes),
// as handles or as routines, and the blocking loads.
#include "resources/ResManager.h"

#include <exception>

// ---- direct package loads ----

content::AsyncOperationHandle ResManager::ALoadAsync(const std::string& _path, const AssetOwner& refer) {
    if (_path.empty()) return {};
    content::Package* package = content::Package::Current();
    if (!package) {
        engine::Log::Format(engine::LogLevel::Error, "Load {0} failed: no content package", _path);
        return {};
    }
    content::AsyncOperationHandle handle = package->LoadAssetAsync(_path, content::types::Object);
    // Registered before the caller sees the handle, so AUnload(refer) releases it even while the
    // load is running. With a nil owner it stays until AUnloadAll.
    CreateReference(handle, refer);
    return handle;
}

namespace {

// Awaitable: done, or released before it finished (an owner unloaded meanwhile).
// Awaited as a named local: GCC 12 destroys the captures of a temporary lambda
// inside a co_await expression twice.
struct Settled {
    content::AsyncOperationHandle handle;
    // A handle released during the wait may never report done; without the validity test the
    // routine would wait on it for ever.
    bool IsDone() const { return handle.IsDone() || !handle.IsValid(); }
};

// A std::exception from the callback ends here, so the calling routine still reaches the steps
// after it, such as the Release in AInstantiateObjectSync.
void CallObject(const ResManager::ObjectCallback& action, engine::Object* object) {
    if (!action) return;
    try {
        action(object);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Exception, "Load callback failed: {0}", e.what());
    }
}

}  // namespace

// The arguments are taken by value: the coroutine frame keeps its own copies, since the caller's
// may be gone when the routine resumes.
engine::Routine ResManager::ALoadSync(std::string _path, ObjectCallback action, AssetOwner refer) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current()) {
        handle = package->LoadAssetAsync(_path, content::types::Object);
        // Must come before the wait: this is what lets an owner unloaded meanwhile release the
        // handle and so end the wait.
        ResManager::Instance()->CreateReference(handle, refer);
    }
    Settled settled{handle};
    co_await settled;
    // Runs however the wait ended: finished, failed, released early or never started. The status
    // is not passed on, so the receiver has to check the object it gets.
    CallObject(action, handle.ResultObject());
    co_await engine::NextFrame();
}

engine::Routine ResManager::AInstantiateSync(std::string _path, ObjectCallback action, AssetOwner refer) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current()) {
        // The package makes the instance itself, and the handle stays registered under refer until
        // that owner is unloaded.
        handle = package->InstantiateAsync(_path, content::InstantiationParameters{}, true);
        ResManager::Instance()->CreateReference(handle, refer);
    }
    Settled settled{handle};
    co_await settled;
    CallObject(action, handle.ResultObject());
    co_await engine::NextFrame();
}

// Loads the asset, hands the callback a copy of it and lets the load go. No owner is involved, so
// AUnload does not reach this load, and the routine releases it itself.
engine::Routine ResManager::AInstantiateObjectSync(std::string _path, ObjectCallback action) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current())
        handle = package->LoadAssetAsync(_path, content::types::Object);
    Settled settled{handle};
    co_await settled;
    // An asset copy (a material) is held here while the callback runs; the receiver
    // keeps it with engine::SharedFrom.
    const std::shared_ptr<engine::Asset> assetCopy = resources_detail::CloneAsset(handle.ResultObject());
    // CloneAsset is tried first, and its copy is owned by assetCopy. When it gives nothing,
    // CloneObject makes the copy and only a plain pointer is held here.
    engine::Object* clone = assetCopy ? assetCopy.get() : resources_detail::CloneObject(handle.ResultObject());
    CallObject(action, clone);
    // Comes after the copy is made, because the source object belongs to the load.
    handle.Release();  // never registered: the clone does not need the load
    co_await engine::NextFrame();
}

// The handle is not registered with an owner, so neither AUnload nor AUnloadAll releases it. The
// caller keeps it and passes it to UnloadSceneAsync.
content::AsyncOperationHandle ResManager::ALoadSceneAsync(const std::string& _path,
                                                          content::LoadSceneMode loadMode,
                                                          bool activateOnLoad, int priority) {
    engine::Log::Format(engine::LogLevel::Log, "Resources Async Load Scene Asset Path :{0}", _path);
    content::Package* package = content::Package::Current();
    if (!package) return {};
    return package->LoadSceneAsync(_path, loadMode, activateOnLoad, priority);
}

content::AsyncOperationHandle ResManager::UnloadSceneAsync(const content::AsyncOperationHandle& handle,
                                                           bool autoReleaseHandle) {
    content::Package* package = content::Package::Current();
    if (!package) return {};
    return package->UnloadSceneAsync(handle, autoReleaseHandle);
}

// ---- blocking loads ----

engine::GameObject* ResManager::AInstantiateSyncEx(const std::string& key, engine::Transform* parent,
                                                   bool instantiateInWorldSpace) {
    // The handle comes back through the lambda and is registered with the key as its owner, so
    // AUnload(AssetOwner(key)) releases it.
    return Common::Extend::ContentLoadEx::Instantiate(
        key, parent, instantiateInWorldSpace,
        [this](const content::AsyncOperationHandle& handle, const std::string& k) {
            CreateReference(handle, AssetOwner(k));
        });
}

content::AsyncOperationHandle ResManager::LuaAPI_LoadSpriteAltasSync(const std::string& path,
                                                                     const AssetOwner& _refer) {
    // Nothing is caught here: what ALoadSyncEx throws reaches the caller, unlike in
    // LoadSpriteAltas.
    return ALoadSyncEx<content::SpriteAtlas>(path, _refer);
}

content::AsyncOperationHandle ResManager::LuaAPI_LoadMaterialSync(const std::string& path,
                                                                  const AssetOwner& _refer) {
    return ALoadSyncEx<content::Material>(path, _refer);
}

content::AsyncOperationHandle ResManager::LuaAPI_LoadTextureSync(const std::string& path,
                                                                 const AssetOwner& _refer) {
    return ALoadSyncEx<content::Texture2D>(path, _refer);
}
