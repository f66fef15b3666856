#pragma once
// AssetInfo: the legacy record of one asset path, and the bundle side it reads.
//
// The resource manager keeps one record per path (GetAssetInfo) and serves its
// legacy operations (Load, LoadCoroutine, LoadAsync and their instantiate
// forms) through it. A record loads its asset from the legacy asset bundles
// (IAssetBundleSource: the asset-bundle manager unless ResManager is given
// another source) and falls back to the engine's built-in resources
// (engine::Resources::Load). A path that names the built-in resources
// ("Resources/" inside it) skips the bundle side for the synchronous load.
//
// A record keeps its asset for the rest of the run; nothing unloads it.
// Main thread only; the routines run on CoroutineController.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

// The legacy asset bundles, as the per-path records use them.
class IAssetBundleSource {
  public:
    using Loaded = std::function<void(engine::Object*)>;
    using Progress = std::function<void(float)>;
    virtual ~IAssetBundleSource() = default;
    // The asset at `path` from the bundle of its folder, or null (errors are the source's to log).
    virtual engine::Object* LoadAssetSync(const std::string& path) = 0;
    // Loads the asset over frames. Must call `loaded` exactly once, with null when
    // there is nothing; `progress` (may be empty) receives 0 to 1.
    virtual void LoadAssetAsync(const std::string& path, Loaded loaded, Progress progress) = 0;
};

class AssetInfo : public std::enable_shared_from_this<AssetInfo> {
  public:
    using Loaded = std::function<void(engine::Object*)>;
    using Progress = std::function<void(float)>;

    AssetInfo() = default;
    AssetInfo(const AssetInfo&) = delete;
    AssetInfo& operator=(const AssetInfo&) = delete;

    // Not set by the framework; for callers.
    const std::string& AssetType() const { return assetType_; }
    void SetAssetType(std::string type) { assetType_ = std::move(type); }
    // The asset path. The synchronous load of a "Resources/" path shortens it.
    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    // Raised each time the manager hands the record out; informational.
    int32_t RefCount() const { return refCount_; }
    void SetRefCount(int32_t count) { refCount_ = count; }

    bool IsValid() const { return m_object.get() != nullptr; }
    bool IsLoading() const { return m_bIsLoading; }
    bool IsDone() const { return IsValid() && !m_bIsLoading; }

    // The asset, loaded synchronously on first access (null when there is none).
    engine::Object* AssetObject();

    // Makes sure the asset is loaded (synchronously) and passes it to `_loaded`.
    engine::Routine GetCoroutineObject(Loaded _loaded);
    // Loads the asset asynchronously (bundle side, then built-in resources) and
    // passes it to `_loaded`; `_progress` receives 0 to 1.
    engine::Routine GetAsyncObject(Loaded _loaded, Progress _progress = {});

  private:
    void _ResourcesLoad();
    std::shared_ptr<AssetInfo> Self();
    static engine::Routine CoroutineObject(std::shared_ptr<AssetInfo> self, Loaded loaded);
    static engine::Routine AsyncObject(std::shared_ptr<AssetInfo> self, Loaded loaded, Progress progress);

    engine::Handle<engine::Object> m_object;
    bool m_bIsLoading = false;
    std::string assetType_;
    std::string path_;
    int32_t refCount_ = 0;
};
