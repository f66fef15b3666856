#pragma once
// ResManager: the one entry point through which the framework and the scripts
// load content.
//
// Three families of loading, all keyed by content address:
// 1. Queued shared loads (LuaAPI_*): one shared record (AddressedAssetInfo) per
//    address, started by the per-frame pump (OnUpdate, at most 100 records a
//    frame), held by owners and released when the last owner is unloaded.
// 2. Direct package loads that return the operation handle or run as a routine,
//    and blocking loads that finish inside the call (ALoadSyncEx,
//    AInstantiateSyncEx; see ContentLoadEx).
// 3. Legacy per-path records (AssetInfo) over the legacy bundles and the
//    built-in resources.
// It also answers the engine's requests for sprite atlases.
//
//     auto* res = ResManager::Instance();
//     res->LuaAPI_ALoadSync(address, this, [](const content::AsyncOperationHandle& h) { ... });
//     res->OnUpdate();     // the scheduler, once a frame
//     res->AUnload(this);  // everything this owner holds
//
// Owners (AssetOwner) are any value: nil, strings, numbers, booleans, native
// objects, script tables, records. Callbacks are native functions or script
// functions (the bridge wraps those, called protected).
//
// Re-entrancy: callbacks run inside requests (a finished record is served at
// once), inside the pump and from the package's completion events; they may
// request, unload or reset freely. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Result.h"
#include "common/Singleton.h"
#include "content/AsyncOperation.h"
#include "content/Package.h"
#include "content/SpriteAtlasManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "resources/AddressedAssetInfo.h"
#include "resources/AssetClone.h"
#include "resources/AssetInfo.h"
#include "resources/AssetOwner.h"
#include "resources/RecordIndex.h"
#include "resources/ContentLoadEx.h"
#include "resources/CustomBundleCache.h"

class ResManager : public Common::Template::Singleton<ResManager> {
  public:
    using HandleCallback = AddressedAssetInfo::HandleCallback;
    using ObjectCallback = AddressedAssetInfo::ObjectCallback;
    using AtlasAction = content::SpriteAtlasManager::AtlasAction;
    using ProgressCallback = AssetInfo::Progress;
    // Bundle name -> the bundle's location in the built-in catalog. Its nodes come
    // from one block the manager keeps with it (the map is built once and never changes).
    using AssetBundleMapType = std::pmr::unordered_map<std::string, content::LocationPtr>;

    // The owner under which LuaAPI_AInstantiateObjectSync registers its records.
    static constexpr const char* StrNoRefer = "NoRefer";
    // Queued records started per pump.
    static constexpr int kMaxLoadsPerUpdate = 100;
    // Address of a sprite atlas; {0} is its name (the folder is spelled "SpriteAltas").
    static constexpr const char* kSpriteAtlasAddress = "Assets/Res/SpriteAltas/{0}.spriteatlas";
    // The package's cache folder as a path template ("{content.PersistentDataPath}/ContentCache/").
    static std::string ContentCacheDataFolder();

    ResManager();
    ~ResManager() override;

    // When true, atlases the engine asks for load with a blocking load; else queued.
    bool Sync = true;

    // ---- life cycle and pump ----
    // Empties WaitPool. Queued records stay in the table with their callbacks; the
    // next request for one queues it again.
    void Reset();
    // The pump: starts up to kMaxLoadsPerUpdate queued records, in order.
    void OnUpdate();
    // Appends `asset` to WaitPool (once: a record already queued stays where it is).
    bool PushAddressedAssetInfo(const std::string& key, const AddressedAssetInfoPtr& asset);

    // ---- queued shared loads ----
    // The callback receives the operation handle; its result is the asset.
    void LuaAPI_ALoadSync(const std::string& _path, const AssetOwner& _refer, HandleCallback _action);
    // The callback receives the operation handle; its result is the instance.
    void LuaAPI_AInstantiateSync(const std::string& _path, const AssetOwner& _refer, HandleCallback _action);
    // The callback receives a new clone of the asset; registered under StrNoRefer.
    void LuaAPI_AInstantiateObjectSync(const std::string& _path, ObjectCallback _action);
    // The callback receives a new clone of the asset.
    void LuaAPI_AInstantiateObjectASync(const std::string& _path, const AssetOwner& _refer,
                                        ObjectCallback _action);
    // Forwarders; the first two do nothing for an empty path.
    void ALoadAsync(const std::string& _path, const AssetOwner& refer, HandleCallback _action);
    void AInstantiateAsync(const std::string& _path, const AssetOwner& refer, HandleCallback _action);
    void AInstantiateObjectAsync(const std::string& _path, ObjectCallback _action);

    // ---- registration ----
    // Remembers a handle under an owner (nil: the global list), for AUnload / AUnloadAll.
    void CreateReference(const content::AsyncOperationHandle& handle, const AssetOwner& refer);
    // Registers an owner on a record (nothing when either is missing).
    void CreateReference(const AddressedAssetInfoPtr& assetInfo, const AssetOwner& refer);

    // ---- direct package loads ----
    // Begins the load and returns its handle at once (invalid for an empty path).
    content::AsyncOperationHandle ALoadAsync(const std::string& _path, const AssetOwner& refer);
    // Routines for a routine runner: load (or instantiate), hand the result to
    // `action`, wait one frame. The handle stays registered under `refer`.
    engine::Routine ALoadSync(std::string _path, ObjectCallback action, AssetOwner refer);
    engine::Routine AInstantiateSync(std::string _path, ObjectCallback action, AssetOwner refer);
    // Loads, hands a clone to `action` and releases the load at once. A material clone is
    // a new material owned by a shared pointer: the receiver keeps it with engine::SharedFrom.
    engine::Routine AInstantiateObjectSync(std::string _path, ObjectCallback action);
    content::AsyncOperationHandle ALoadSceneAsync(
        const std::string& _path, content::LoadSceneMode loadMode = content::LoadSceneMode::Single,
        bool activateOnLoad = true, int priority = 100);
    content::AsyncOperationHandle UnloadSceneAsync(const content::AsyncOperationHandle& handle,
                                                   bool autoReleaseHandle = true);

    // ---- blocking loads (throw Common::Extend::ContentLoadException) ----
    // The asset; the handle is registered under the key itself (AUnload(key) releases it).
    template <typename T>
    T* ALoadSyncEx(const std::string& key);
    // The handle of the finished load, registered under `_refer`.
    template <typename T>
    content::AsyncOperationHandle ALoadSyncEx(const std::string& _path, const AssetOwner& _refer);
    // A new instance (null when no locator knows the key); registered under the key.
    engine::GameObject* AInstantiateSyncEx(const std::string& key, engine::Transform* parent = nullptr,
                                           bool instantiateInWorldSpace = false);
    content::AsyncOperationHandle LuaAPI_LoadSpriteAltasSync(const std::string& path,
                                                             const AssetOwner& _refer);
    content::AsyncOperationHandle LuaAPI_LoadMaterialSync(const std::string& path, const AssetOwner& _refer);
    content::AsyncOperationHandle LuaAPI_LoadTextureSync(const std::string& path, const AssetOwner& _refer);

    // ---- sprite atlases ----
    // The engine's request (subscribed by Init).
    void OnAltasRequested(const std::string& _altasName, AtlasAction _action);
    void LoadSpriteAltas(AtlasAction _action, const std::string& _altasName);
    // Requests the atlas through the queued family (held by its name) and ends a frame later.
    engine::Routine PreloadSpriteAltas(std::string _altasName);

    // ---- release ----
    void Release(const content::AsyncOperationHandle& handle);
    // Releases everything `refer` holds: its records (one count per entry) and its handles.
    void AUnload(const AssetOwner& refer);
    // Releases every remembered handle. Records stay in the table and load again when asked.
    void AUnloadAll();
    void AUnloadUnused();

    // ---- legacy per-path records ----
    std::shared_ptr<AssetInfo> GetAssetInfo(const std::string& _path);
    // `_loaded` receives nothing when the path is empty.
    std::shared_ptr<AssetInfo> GetAssetInfo(const std::string& _path, const ObjectCallback& _loaded);
    engine::Object* Load(const std::string& _path);
    engine::Object* Load(const std::string& _path, std::shared_ptr<AssetInfo>& _outAssetInfo);
    void LoadCoroutine(const std::string& _path, ObjectCallback _loaded);
    void LoadCoroutine(const std::string& _path, ObjectCallback _loaded,
                       std::shared_ptr<AssetInfo>& _outAssetInfo);
    void LoadAsync(const std::string& _path, ObjectCallback _loaded);
    void LoadAsync(const std::string& _path, ObjectCallback _loaded, ProgressCallback _progress);
    void LoadAsync(const std::string& _path, ObjectCallback _loaded, ProgressCallback _progress,
                   std::shared_ptr<AssetInfo>& _outAssetInfo);
    // A clone of `_obj` as T; `_loaded` (when given) receives it. Null on error (logged).
    template <typename T = engine::Object>
    static T* Instantiate(engine::Object* _obj, const std::function<void(T*)>& _loaded = {});
    engine::Object* LoadInstantiate(const std::string& _path);
    template <typename T>
    T* LoadInstantiate(const std::string& _path);
    template <typename T>
    void LoadCoroutineInstantiate(const std::string& _path, std::function<void(T*)> _loaded);
    template <typename T>
    void LoadAsyncInstantiate(const std::string& _path, std::function<void(T*)> _loaded,
                              ProgressCallback _progress = {});

    // ---- views ----
    // Bundles shipped inside the application (name -> built-in location), built
    // once from the first registered catalog locator.
    const AssetBundleMapType& AssetBundleMap();
    // Created empty; native code never fills it.
    const std::map<std::string, uint32_t>& AssetBundleCrcMap() const { return m_assetBundleCrcMap; }
    // The shared record of an address, or null.
    AddressedAssetInfoPtr GetAddressedAssetInfo(const std::string& path) const;
    size_t AddressedAssetInfoCount() const { return m_dictAddressedAssetInfo.size(); }
    size_t WaitPoolCount() const { return WaitPool.size(); }
    // What an owner holds: record entries and handles.
    size_t ReferAssetInfoCount(const AssetOwner& refer) const;
    size_t ObjectAssetCount(const AssetOwner& refer) const;
    size_t GlobalAssetCount() const { return m_listGlobalAssets.size(); }

    // ---- for the Lua binding's fast path ----
    // The table's record at `path` when a repeat request can be served at once (done,
    // no callbacks waiting), else null. The pointer is good until the table changes.
    // `path` may be a script string: its address is remembered to skip the lookup
    // next time (checked against the record's path before use).
    const AddressedAssetInfoPtr* ServableRecord(std::string_view path);
    // CreateReference(record, owner) for an owner that already holds entries, given
    // as a probe; false (nothing done) when the owner holds nothing yet.
    bool CreateReference(const AddressedAssetInfoPtr& assetInfo, const AssetOwnerProbe& refer);

    // ---- slots filled by other modules ----
    void SetCustomDownloader(std::shared_ptr<Common::Extend::ICustomBundleCache> downloader) {
        customDownloader_ = std::move(downloader);
    }
    Common::Extend::ICustomBundleCache* CustomDownloader() const { return customDownloader_.get(); }
    // The legacy asset bundles: the asset-bundle manager (AssetsBundleManager), or
    // the source set here (tools, tests); setting none goes back to the manager.
    void SetAssetBundleSource(std::shared_ptr<IAssetBundleSource> source) {
        assetBundleSource_ = std::move(source);
    }
    IAssetBundleSource* AssetBundleSource() const;

  protected:
    void Init() override;

  private:
    friend class AddressedAssetInfo;
    template <typename V>
    using OwnerMap = std::unordered_map<AssetOwner, V, AssetOwnerHash, AssetOwnerEqual>;

    // Records holding handles (registered under them), for AUnloadAll.
    void LinkHeld(AddressedAssetInfo& record);
    void ForgetHeld(AddressedAssetInfo& record);
    void ReleaseRecordHandles(AddressedAssetInfo& record);

    // One queued shared request: find or make the record, register the owner,
    // serve at once when done, otherwise queue it (once).
    void Request(const std::string& path, const AssetOwner& owner, AddressedAssetLoadType type,
                 AddressedAssetInfo::CallBack callback);
    static void StartOnRunner(engine::Routine routine);
    // `takeFrom`: the source itself, when it is a locator made for the map alone: its
    // locations move into the map instead of being shared with it.
    void BuildAssetBundleMap(const content::ResourceLocationMap* source,
                             content::ResourceLocationMap* takeFrom = nullptr);

    std::unordered_map<std::string, std::shared_ptr<AssetInfo>> _dicAssetInfo;
    // What one owner holds, found with one look-up: the records it registered on
    // (each request one entry; repeated requests for the record registered last are
    // counted on its entry, so a script asking for the same thing every frame neither
    // grows the list nor pays a shared-pointer copy per request) and the handles
    // remembered under it. (A record keeps the handles registered under it itself.)
    struct RecordEntry {
        AddressedAssetInfoPtr record;
        uint32_t times = 1;  // requests of the owner this entry stands for
    };
    struct OwnerRecords {
        std::vector<RecordEntry> entries;
        size_t requests = 0;  // the sum of the entries' times
        void Add(const AddressedAssetInfoPtr& record) {
            if (!entries.empty() && entries.back().record == record && entries.back().times < UINT32_MAX)
                ++entries.back().times;
            else
                entries.push_back({record, 1});
            ++requests;
        }
        bool empty() const { return entries.empty(); }
    };
    struct OwnerAssets {
        OwnerRecords records;
        std::vector<content::AsyncOperationHandle> handles;
    };
    OwnerMap<OwnerAssets> m_dictOwnerAssets;
    // Entries of unloaded owners, emptied (their lists keep their room), for the next new
    // owners: owners come and go all the time, and allocating and freeing an entry and
    // its list in a heap of many records costs more than the rest of an unload.
    using OwnerNode = OwnerMap<OwnerAssets>::node_type;
    std::vector<OwnerNode> spareOwners_;
    // The owner's entry, made (from a spare when there is one) when it has none.
    OwnerAssets& OwnerEntry(const AssetOwner& refer);
    void KeepSpare(OwnerNode node);
    std::vector<content::AsyncOperationHandle> m_listGlobalAssets;
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_assetBundleMapMemory;  // before the map it serves
    std::optional<AssetBundleMapType> m_assetBundleMap;
    std::map<std::string, uint32_t> m_assetBundleCrcMap;
    RecordIndex m_dictAddressedAssetInfo;
    std::deque<AddressedAssetInfoPtr> WaitPool;

    std::shared_ptr<Common::Extend::ICustomBundleCache> customDownloader_;
    std::shared_ptr<IAssetBundleSource> assetBundleSource_;
    uint64_t atlasSubscription_ = 0;
    bool pumping_ = false;
    AddressedAssetInfo* heldHead_ = nullptr;

    // The fast path's memory: recent paths (by the address of their text) and the
    // last table owner. Each is valid while its generation matches: the path table's
    // changes with every insert and erase, the owner table's with every erase.
    struct PathSlot {
        const char* text = nullptr;
        size_t length = 0;
        uint64_t generation = 0;
        const AddressedAssetInfoPtr* record = nullptr;
    };
    std::array<PathSlot, 64> pathSlots_{};
    uint64_t pathGeneration_ = 1;
    // The last table owner: the table's identity and environment are kept here, so a
    // hit compares two words without reaching the key.
    struct OwnerSlot {
        const void* identity = nullptr;
        lua_State* main = nullptr;
        uint64_t generation = 0;
        OwnerRecords* list = nullptr;
    };
    OwnerSlot ownerSlot_;
    uint64_t ownerGeneration_ = 1;

public:
    // ---- catalogs, runtime data and downloads (ResManagerCatalogs.cpp) ----
    //
    // The resource side of the hot update. Each asynchronous operation begins a
    // package operation, registers its handle under `refer` (AUnload(refer)
    // releases it), calls `cb` with the handle on completion when `cb` is given,
    // and returns the handle at once. A failed operation completes with a failed
    // status; `cb` still receives it. Without a content package the handle is
    // invalid (an error line is logged). Main thread only.
    //
    //     auto data = res->ALoadRuntimeData(this);              // wait, then:
    //     auto url = res->AGetRemoteCatalogUrl(*data.ResultAs<content::RuntimeData>());
    //     auto hash = res->CheckCatalog(*url, this);             // remote hash text
    //     auto path = res->AGetCachedCatalogUrl(*url);           // local copy of the catalog
    //     auto load = res->UpdateCatalogs(path.value(), this);   // result: content::LocatorPtr
    //     auto* map = dynamic_cast<content::ResourceLocationMap*>(load.ResultAs<content::LocatorPtr>()->get());
    //     content::LocationList keyList;                          // the bundles (custom downloader)
    //     auto keys = res->CullAndConvertValidKeyList(*map, keyList);
    //     auto size = res->GetDownloadSizeAsync(keys, this);     // int64_t bytes
    //     auto download = res->DownloadDependenciesAsync(keys, this);

    // Keys of the package's size, download and cache-clearing operations.
    using KeyList = std::vector<content::ContentKey>;
    // The resolver property catalog locations use for the content server address.
    static constexpr const char* kCdnUrlProperty = "Game.GameDefine.ASSETS_CDN_URL";
    // Name and primary key of the download carrier CullAndConvertValidKeyList returns.
    static constexpr const char* kUpdateResName = "Update Res";
    // The longest remote hash text CheckCatalog reads (a hash is 32 hex digits).
    static constexpr uint64_t kMaxCatalogHashBytes = 256;

    // Publishes the content server address to the package's resolver under
    // kCdnUrlProperty, so "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash" resolves
    // against it. Call it whenever the address changes. False without a package.
    static bool PublishContentServerAddress(const std::string& url);
    // The same with the current GameDefine::ASSETS_CDN_URL().
    static bool PublishContentServerAddress();

    // The package's runtime data (settings.json in its runtime path). Result: content::RuntimeData.
    content::AsyncOperationHandle ALoadRuntimeData(const AssetOwner& refer, HandleCallback cb = {});
    // The remote catalog URL: the first catalog location's internal id with every
    // ".hash" replaced by ".json", tokens resolved. Nothing without catalog locations.
    std::optional<std::string> AGetRemoteCatalogUrl(const content::RuntimeData& runTimeData) const;
    // The local path of the cached copy of the catalog (or other file) at `urlRemoteCatalog`:
    // the package cache folder + the URL's file name (query and fragment dropped). Fails
    // for a name that is empty, ".", "..", not a plain file name, or without a package.
    base::Result<std::string> AGetCachedCatalogUrl(const std::string& urlRemoteCatalog) const;
    // Reads the remote hash file (every ".json" in the URL replaced by ".hash").
    // Result: std::string.
    content::AsyncOperationHandle CheckCatalog(const std::string& urlRemoteCatalog, const AssetOwner& refer,
                                               HandleCallback cb = {});
    // Loads the catalog at `cachePath`. Once it has loaded it becomes the package's
    // only locator; a failed load leaves the locators as they were. Result: content::LocatorPtr
    // (a content::ResourceLocationMap).
    content::AsyncOperationHandle UpdateCatalogs(const std::string& cachePath, const AssetOwner& refer,
                                                 HandleCallback cb = {});
    // The download list. Walks every location of the map once, in map order, and
    // keeps each bundle (by name, the first location met decides) that must be
    // fetched: with the custom downloader off, bundles with bytes still to fetch
    // (every complete cached version of those is dropped; a partial download of
    // the wanted version is kept for resuming); with it on, bundles the redirect
    // rule sends to the server that the custom downloader does not hold. `keyList`
    // receives those bundle locations; the result holds one carrier location
    // ("Update Res") whose dependencies they are.
    KeyList CullAndConvertValidKeyList(const std::vector<content::ResourceLocationMap::Entry>& locations,
                                       content::LocationList& keyList);
    KeyList CullAndConvertValidKeyList(const content::ResourceLocationMap& locations, content::LocationList& keyList);
    // Bytes still to fetch for the keys. Result: int64_t.
    content::AsyncOperationHandle GetDownloadSizeAsync(const KeyList& keys, const AssetOwner& refer,
                                                       HandleCallback cb = {});
    // Fetches the bundles the keys need (the handle is not released automatically).
    // Result: bool. Download status gives the bytes.
    content::AsyncOperationHandle DownloadDependenciesAsync(const KeyList& keys, const AssetOwner& refer,
                                                            HandleCallback cb = {});
    // Drops every cached version of the bundles the keys need. Result: bool.
    content::AsyncOperationHandle ClearDependencyCacheAsync(const KeyList& keys, const AssetOwner& refer,
                                                            HandleCallback cb);
    // The same for bundle locations; the handle releases itself once done and is
    // registered nowhere.
    content::AsyncOperationHandle ClearDependencyCacheAsync(const content::LocationList& keyList);
    // The package's initialisation. Result: content::RuntimeData.
    content::AsyncOperationHandle AutoUpdateInitializeAsync(const AssetOwner& refer, HandleCallback cb = {});
    // The bundle-name map (bundles shipped inside the application, by file name),
    // built on the first call (or first AssetBundleMap()) and never again: from
    // `catalogText` when given and not empty (a malformed text gives an empty map
    // and an error line), else from the first registered catalog locator.
    const AssetBundleMapType& GetAssetBundleMap(std::optional<std::string_view> catalogText = std::nullopt);

private:
    // The common tail of the asynchronous catalog operations: register, subscribe, return.
    content::AsyncOperationHandle Track(content::AsyncOperationHandle handle, const AssetOwner& refer,
                                        HandleCallback cb);
};

// ---- template definitions ----

template <typename T>
T* ResManager::ALoadSyncEx(const std::string& key) {
    return Common::Extend::ContentLoadEx::LoadAsset<T>(
        key, [this](const content::AsyncOperationHandle& handle, const std::string& k) {
            CreateReference(handle, AssetOwner(k));
        });
}

template <typename T>
content::AsyncOperationHandle ResManager::ALoadSyncEx(const std::string& _path, const AssetOwner& _refer) {
    content::AsyncOperationHandle handle = Common::Extend::ContentLoadEx::LoadAsset<T>(_path);
    CreateReference(handle, _refer);
    return handle;
}

template <typename T>
T* ResManager::Instantiate(engine::Object* _obj, const std::function<void(T*)>& _loaded) {
    if (!_obj) {
        engine::Log::Error("Error: null Instantiate _obj");
        return nullptr;
    }
    engine::Object* made = resources_detail::CloneObject(_obj);
    T* clone = dynamic_cast<T*>(made);
    if (!clone) {
        if (made) engine::Destroy(made);  // a copy of the wrong kind is not left in the scene
        engine::Log::Error("Error: null Instantiate _retObj");
        return nullptr;
    }
    if (_loaded) _loaded(clone);
    return clone;
}

template <typename T>
T* ResManager::LoadInstantiate(const std::string& _path) {
    return Instantiate<T>(Load(_path));
}

template <typename T>
void ResManager::LoadCoroutineInstantiate(const std::string& _path, std::function<void(T*)> _loaded) {
    LoadCoroutine(
        _path, [_loaded = std::move(_loaded)](engine::Object* object) { Instantiate<T>(object, _loaded); });
}

template <typename T>
void ResManager::LoadAsyncInstantiate(const std::string& _path, std::function<void(T*)> _loaded,
                                      ProgressCallback _progress) {
    LoadAsync(
        _path, [_loaded = std::move(_loaded)](engine::Object* object) { Instantiate<T>(object, _loaded); },
        std::move(_progress));
}
