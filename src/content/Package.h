#pragma once
// content::Package: the content-delivery package.
//
//   PackageOptions options{.runtimePath = streamingAssets / "aa", .persistentDataPath = dataDir};
//   content::Package package(options);          // becomes Package::Current()
//   auto init = package.InitializeAsync();       // settings.json, built-in catalog, cache index
//   auto text = package.LoadAssetAsync("Assets/Configs/LuaMapFile.txt", content::types::TextAsset);
//   ... each frame: package.Update();            // raises completion events
//   text.Completed([](content::AsyncOperationHandle h) { ... h.ResultObjectAs<content::TextAsset>() ... });
//   text.Release();
//
// Everything runs on the main thread. Local internal ids must lie inside the
// runtime path or the cache folder; URLs must be http or https.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Result.h"
#include "content/AsyncOperation.h"
#include "content/BundleCache.h"
#include "content/ContentCatalog.h"
#include "content/Providers.h"
#include "content/ResourceLocator.h"
#include "content/ResourceManager.h"
#include "content/Transport.h"

namespace engine {
class Transform;
}  // namespace engine

namespace content {

class BundleDownloader;

struct PackageOptions {
    std::filesystem::path runtimePath;         // built-in content ("<streaming assets>/aa")
    std::filesystem::path persistentDataPath;  // the app's persistent data folder
    std::string cacheFolderName = "ContentCache";
    int maxConcurrentDownloads = 8;
    // HTTP for URLs. Null: the package uses the engine's process-wide HTTP client.
    Transport* transport = nullptr;
};

// Limits of one text fetch (catalog, hash, runtime data, text by URL). 0 takes the
// package's default: the settings "content.max_text_bytes" (8 MiB; catalogs:
// "content.max_catalog_bytes", 32 MiB) and "content.text_timeout_seconds" (30).
struct TextLimits {
    uint64_t maxBytes = 0;
    int timeoutSeconds = 0;
};

// A key is an address/label string or a location itself (e.g. a download carrier).
using ContentKey = std::variant<std::string, LocationPtr>;

struct InstantiationParameters {
    engine::Transform* parent = nullptr;
    bool instantiateInWorldSpace = false;
};

// Makes instances of loaded templates (the engine's instantiate). Installed by
// the engine integration; without one, instantiate operations fail.
class IInstanceProvider {
public:
    virtual ~IInstanceProvider() = default;
    virtual base::Result<engine::Object*> ProvideInstance(engine::Object& prefab, const InstantiationParameters& params) = 0;
    virtual void ReleaseInstance(engine::Object* instance) = 0;
};

enum class LoadSceneMode { Single, Additive };

struct SceneInstance {
    std::string name;
    engine::Handle<engine::Object> scene;  // the engine's scene (an engine::Scene)
    bool activated = false;
};

// Loads and unloads scenes from scene assets (object trees). Engine integration.
class ISceneProvider {
public:
    virtual ~ISceneProvider() = default;
    virtual base::Result<SceneInstance> LoadScene(const std::string& name, const std::string& sceneText,
                                                  LoadSceneMode mode, bool activateOnLoad) = 0;
    virtual base::Status UnloadScene(const SceneInstance& scene) = 0;
};

class Package {
public:
    explicit Package(PackageOptions options);
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // The package in use (the most recently created one that still lives).
    static Package* Current();

    // ---- folders and tokens ----
    const std::filesystem::path& RuntimePath() const { return runtimePath_; }
    const std::filesystem::path& PersistentDataPath() const { return persistentPath_; }
    const std::filesystem::path& CacheFolder() const { return cacheFolder_; }
    const std::string& CacheFolderName() const { return options_.cacheFolderName; }
    // "{content.PersistentDataPath}/<cache folder name>/": the cache folder as a template.
    std::string CacheFolderTemplate() const;
    InternalIdResolver& RuntimeProperties() { return resourceManager_.Resolver(); }
    // Replaces {tokens} in an id with their registered values.
    std::string ResolveInternalId(std::string_view id) const { return resourceManager_.Resolver().Evaluate(id); }

    // ---- the resource manager, providers, transform hook ----
    content::ResourceManager& ResourceManager() { return resourceManager_; }
    void SetInternalIdTransformFunc(InternalIdTransform transform) {
        resourceManager_.SetInternalIdTransformFunc(std::move(transform));
    }
    const InternalIdTransform& InternalIdTransformFunc() const { return resourceManager_.InternalIdTransformFunc(); }
    void SetInstanceProvider(std::shared_ptr<IInstanceProvider> provider) { instanceProvider_ = std::move(provider); }
    void SetSceneProvider(std::shared_ptr<ISceneProvider> provider) { sceneProvider_ = std::move(provider); }
    void SetTransport(Transport* transport);
    Transport* transport() const { return transport_; }

    // ---- initialisation ----
    // Reads settings.json from the runtime path, loads the built-in catalog it names
    // (when local) as the first locator and reads the bundle-cache index. Result: the
    // RuntimeData. Calling it again returns a finished operation with the same data.
    AsyncOperationHandle InitializeAsync();
    bool IsInitialized() const { return initialized_; }
    const std::optional<RuntimeData>& runtimeData() const { return runtimeData_; }

    // ---- locators ----
    const std::vector<LocatorPtr>& ResourceLocators() const { return locators_; }
    void AddResourceLocator(LocatorPtr locator);
    void RemoveResourceLocator(const LocatorPtr& locator);
    void ClearResourceLocators();
    // First location of `key` that can serve `type`, from the first locator that knows it.
    LocationPtr Locate(std::string_view key, const ResourceType& type = types::Object) const;
    bool Locate(std::string_view key, const ResourceType& type, LocationList& out) const;

    // ---- loading ----
    AsyncOperationHandle LoadAssetAsync(const ContentKey& key, const ResourceType& type = types::Object);
    AsyncOperationHandle InstantiateAsync(const ContentKey& key, InstantiationParameters params = {},
                                          bool trackHandle = true);
    AsyncOperationHandle LoadSceneAsync(const ContentKey& key, LoadSceneMode mode = LoadSceneMode::Single,
                                        bool activateOnLoad = true, int priority = 100);
    AsyncOperationHandle UnloadSceneAsync(const AsyncOperationHandle& sceneHandle, bool autoReleaseHandle = true);
    // Provides a location the caller built (runtime data, remote hash, ...).
    AsyncOperationHandle ProvideResource(const LocationPtr& location, const ResourceType& type) {
        return resourceManager_.ProvideResource(location, type);
    }

    // ---- catalogs ----
    // Loads a catalog from a local path or URL and adds it as a locator. Always reads
    // the file again (a catalog that was replaced on disk is seen). Result: LocatorPtr.
    AsyncOperationHandle LoadContentCatalogAsync(const std::string& path, bool autoReleaseHandle = false,
                                                 const std::string& providerSuffix = {});

    // ---- downloads ----
    // Bytes still to fetch for one bundle location: its BundleSize when its id is remote
    // and that name/hash is not cached, else 0 (also 0 for locations without bundle data).
    int64_t ComputeDownloadSize(const IResourceLocation& location) const;
    // Bytes still to fetch for the bundles the keys need (0 for cached or local bundles).
    // Result: int64_t. Works from the in-memory cache index: no disk access per bundle.
    AsyncOperationHandle GetDownloadSizeAsync(const std::vector<ContentKey>& keys);
    // Fetches every remote bundle the keys need into the cache. Download status gives
    // the bytes; the total is known at once. Result: bool (true when all arrived).
    AsyncOperationHandle DownloadDependenciesAsync(const std::vector<ContentKey>& keys, bool autoReleaseHandle = false);
    // Drops every cached version of the bundles the keys need. Result: bool.
    AsyncOperationHandle ClearDependencyCacheAsync(const std::vector<ContentKey>& keys, bool autoReleaseHandle = false);

    // ---- caches ----
    content::BundleCache& BundleCache() { return bundleCache_; }
    BundleDownloader& Downloader() { return *downloader_; }

    // Local-path rule for internal ids: inside the runtime path or the cache folder.
    base::Result<std::filesystem::path> CheckLocalPath(std::string_view id) const;
    static bool IsRemote(std::string_view id);

    // Reads text from a checked local path or an http(s) URL; `done` runs on the main thread.
    // A text longer than its limit, or a transfer past its time, fails (nothing is kept).
    void FetchText(const std::string& id, std::function<void(base::Result<std::string>)> done,
                   TextLimits limits = {});
    // The defaults of TextLimits, from the running engine's settings.
    static uint64_t DefaultMaxTextBytes();
    static uint64_t MaxCatalogBytes();
    static int DefaultTextTimeoutSeconds();

    // Per-frame work: transfers, finished downloads, completion events. Inside an
    // engine this runs by itself in the EarlyUpdate phase of every frame.
    void Update();
    // Hooks the package into the current engine (prefab decoding, instantiate, scenes,
    // a scene source for SceneManager::LoadScene, per-frame Update). Done by the
    // constructor when an engine runs. False without one.
    bool AttachToEngine();
    // The text of the scene asset named `name` ("Lobby" for "Assets/Res/Scenes/Lobby.scene")
    // when a locator knows one and its bundle is on the device (built in or cached).
    std::optional<std::string> FindSceneText(std::string_view name);

    // Every bundle location (with bundle options) the keys lead to, once each.
    LocationList CollectBundleLocations(const std::vector<ContentKey>& keys) const;

private:
    PackageOptions options_;
    std::filesystem::path runtimePath_;
    std::filesystem::path persistentPath_;
    std::filesystem::path cacheFolder_;
    content::ResourceManager resourceManager_;
    content::BundleCache bundleCache_;
    std::unique_ptr<BundleDownloader> downloader_;
    Transport* transport_ = nullptr;
    std::unique_ptr<Transport> ownedTransport_;
    std::vector<LocatorPtr> locators_;
    std::shared_ptr<IInstanceProvider> instanceProvider_;
    std::shared_ptr<ISceneProvider> sceneProvider_;
    std::optional<RuntimeData> runtimeData_;
    bool initialized_ = false;
    bool cacheScanned_ = false;
    uint64_t poller_ = 0;
    Package* previous_ = nullptr;
    std::shared_ptr<void> frameHook_;
    uint64_t sceneSource_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the engine's frame hook (type-erased: engine/core owns the type)
};

}  // namespace content
