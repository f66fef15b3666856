#pragma once
// ContentLoadEx: same-frame content loading on top of the content package.
//
// 1. The redirect rule (TransformFunc): every internal id the package resolves
//    passes through it; a bundle is read from the copy inside the application
//    when that copy is the version wanted (or when there is no content server),
//    else from the content server, or from the custom downloader's cache when
//    that holds the version.
// 2. Blocking loads: LoadAsset waits on the package's own blocking wait;
//    Instantiate goes through the synchronous providers (SyncProviders.h), which
//    complete inside their provide call.
// 3. Registration of the providers (Init) and of the redirect rule (ResetTransformFunc).
//
//     Common::Extend::ContentLoadEx::Init();                 // once the package is initialised
//     Common::Extend::ContentLoadEx::ResetTransformFunc();
//     auto* text = ContentLoadEx::LoadAsset<content::TextAsset>("Assets/Configs/LuaMapFile.txt", track);
//
// Blocking loads throw ContentLoadException on failure, with the texts below;
// the handle of a failed load is released before the throw. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/AsyncOperation.h"
#include "content/ResourceLocation.h"
#include "resources/AssetTypes.h"
#include "resources/CustomBundleCache.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Common::Extend {

class ContentLoadException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ContentLoadEx {
  public:
    // Called with the handle of a successful blocking load and its key.
    using TrackHandle =
        std::function<void(const content::AsyncOperationHandle& handle, const std::string& key)>;

    // Registers one SyncBundledAssetProvider, then one SyncBundleProvider, with the
    // current package (after its own providers; not again when already there).
    static void Init();
    // Installs TransformFunc as the package's internal-id transform (replacing any
    // earlier one), together with the check of built-in copies against the
    // built-in catalog's CRC.
    static void ResetTransformFunc();
    // The redirect rule: the internal id to use for `location`.
    static std::string TransformFunc(const content::IResourceLocation& location);
    // The CRC a bundle file on the device must have: the built-in catalog's for the
    // copy inside the application, the location's own otherwise.
    static uint32_t LocalBundleCrc(const content::IResourceLocation& location, const std::string& id,
                                   uint32_t crc);

    // Loads and returns the asset (valid while the handle is held); `trackHandle`
    // (may be empty) receives the handle and the key after a successful load.
    template <typename T>
    static T* LoadAsset(const std::string& key, const TrackHandle& trackHandle);
    // Loads and returns the handle of the successful load.
    template <typename T>
    static content::AsyncOperationHandle LoadAsset(const std::string& key) {
        return LoadAssetHandle(
            key, resources_detail::ContentTypeOf<T>::Get(),
            [](const content::AsyncOperationHandle& h) { return h.ResultObjectAs<T>() != nullptr; });
    }
    // A new instance of the template at `key` under `parent`, or null when no
    // locator knows the key; `trackHandle` as above.
    static engine::GameObject* Instantiate(const std::string& key, engine::Transform* parent = nullptr,
                                           bool instantiateInWorldSpace = false,
                                           const TrackHandle& trackHandle = {});

    // The custom downloader's cache the redirect rule asks (none by default).
    static void SetCustomDownloader(std::shared_ptr<ICustomBundleCache> downloader);
    static ICustomBundleCache* CustomDownloader();

    // Used by Instantiate; public for tools and tests.
    // The first location of `key` for type `t` from the first locator that knows it.
    static content::LocationPtr GetResourceLocation(const std::string& key, const content::ResourceType& t);
    // A copy of `location` for the synchronous providers (a location of another
    // provider comes back unchanged).
    static content::LocationPtr CreateSyncResLocation(const content::LocationPtr& location);

    // The untyped core of LoadAsset: `hasResult` says whether a finished load gave a usable result.
    static content::AsyncOperationHandle LoadAssetHandle(
        const std::string& key, const content::ResourceType& type,
        const std::function<bool(const content::AsyncOperationHandle&)>& hasResult);
};

template <typename T>
T* ContentLoadEx::LoadAsset(const std::string& key, const TrackHandle& trackHandle) {
    content::AsyncOperationHandle handle = LoadAsset<T>(key);
    if (trackHandle) trackHandle(handle, key);
    return handle.ResultObjectAs<T>();
}

}  // namespace Common::Extend
