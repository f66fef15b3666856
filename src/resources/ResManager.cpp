#include "resources/ResManager.h"

#include <exception>
#include <utility>

#include "base/Paths.h"
#include "base/Strings.h"
#include "define/GameDefine.h"
#include "common/CoroutineController.h"
#include "content/InternalIdResolver.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"

namespace {

// Scope flag for the pump (a nested OnUpdate from a callback does nothing).
class PumpScope {
  public:
    explicit PumpScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~PumpScope() { flag_ = false; }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

  private:
    bool& flag_;
};

// True when a bundle location names a file inside the application (the runtime path).
bool IsShipped(const content::IResourceLocation& location) {
    const std::string& id = location.InternalId();
    static const std::string kRuntimeFolder = "{" + std::string(content::kRuntimePathToken) + "}/";
    if (base::StartsWith(id, kRuntimeFolder)) return true;
    content::Package* package = content::Package::Current();
    if (!package) return false;
    const std::string resolved = package->ResolveInternalId(id);
    // A token nobody has registered yet (the content server address) is no local folder.
    if (content::Package::IsRemote(resolved) || resolved.find('{') != std::string::npos) return false;
    auto path = package->CheckLocalPath(resolved);
    return path && base::IsInside(package->RuntimePath(), path.value());
}

void ReleaseValid(const std::vector<content::AsyncOperationHandle>& handles) {
    for (const auto& h : handles)
        if (h.IsValid()) h.Release();
}

}  // namespace

std::string ResManager::ContentCacheDataFolder() {
    return "{" + std::string(content::kPersistentDataPathToken) + "}/" +
           std::string(Game::GameDefine::kContentCacheFolderName) + "/";
}

// Subscribing here (Init subscribes again) makes the atlas subscriber list, a function
// static, exist before this singleton's holder: statics go in reverse order, so the list
// is still there when the singleton unsubscribes at exit.
ResManager::ResManager() {
    atlasSubscription_ = content::SpriteAtlasManager::AddAtlasRequested(
        [this](const std::string& name, AtlasAction action) { OnAltasRequested(name, std::move(action)); });
}

ResManager::~ResManager() {
    if (atlasSubscription_) content::SpriteAtlasManager::RemoveAtlasRequested(atlasSubscription_);
    // Records may outlive the manager (a script holds one): they stop pointing at it.
    for (AddressedAssetInfo* r = heldHead_; r;) {
        AddressedAssetInfo* next = r->nextHeld_;
        r->heldBy_ = nullptr;
        r->prevHeld_ = r->nextHeld_ = nullptr;
        r = next;
    }
    heldHead_ = nullptr;
}

void ResManager::LinkHeld(AddressedAssetInfo& record) {
    if (record.heldBy_ == this) return;
    record.heldBy_ = this;
    record.prevHeld_ = nullptr;
    record.nextHeld_ = heldHead_;
    if (heldHead_) heldHead_->prevHeld_ = &record;
    heldHead_ = &record;
}

void ResManager::ForgetHeld(AddressedAssetInfo& record) {
    if (record.heldBy_ != this) return;
    if (record.prevHeld_)
        record.prevHeld_->nextHeld_ = record.nextHeld_;
    else
        heldHead_ = record.nextHeld_;
    if (record.nextHeld_) record.nextHeld_->prevHeld_ = record.prevHeld_;
    record.prevHeld_ = record.nextHeld_ = nullptr;
    record.heldBy_ = nullptr;
}

void ResManager::ReleaseRecordHandles(AddressedAssetInfo& record) {
    ForgetHeld(record);
    record.ForgetDone();
    std::vector<content::AsyncOperationHandle> handles = std::move(record.ownHandles_);
    record.ownHandles_.clear();
    ReleaseValid(handles);
}

void ResManager::Init() {
    _dicAssetInfo.clear();
    if (atlasSubscription_) content::SpriteAtlasManager::RemoveAtlasRequested(atlasSubscription_);
    atlasSubscription_ = content::SpriteAtlasManager::AddAtlasRequested(
        [this](const std::string& name, AtlasAction action) { OnAltasRequested(name, std::move(action)); });
}

// ---- life cycle and pump ----

void ResManager::Reset() {
    for (auto& record : WaitPool) record->queued = false;
    WaitPool.clear();
}

void ResManager::OnUpdate() {
    if (WaitPool.empty() || pumping_) return;
    PumpScope scope(pumping_);
    // The length is read again before every take: records queued during the pass
    // are started in it while the limit allows.
    for (int started = 0; started < kMaxLoadsPerUpdate && !WaitPool.empty(); ++started) {
        AddressedAssetInfoPtr record = std::move(WaitPool.front());
        WaitPool.pop_front();
        record->queued = false;
        if (record->IsDone()) {
            record->ExecuteCallback();  // finished meanwhile: nothing to start
        } else if (!record->IsLoading()) {
            record->ExecuteLoad();
        }
    }
}

bool ResManager::PushAddressedAssetInfo(const std::string&, const AddressedAssetInfoPtr& asset) {
    if (!asset) return false;
    if (!asset->queued) {
        asset->queued = true;
        WaitPool.push_back(asset);
    }
    return true;
}

// ---- queued shared loads ----

void ResManager::Request(const std::string& path, const AssetOwner& owner, AddressedAssetLoadType type,
                         AddressedAssetInfo::CallBack callback) {
    AddressedAssetInfoPtr record;
    if (const AddressedAssetInfoPtr* found = m_dictAddressedAssetInfo.Find(path)) {
        record = *found;
        record->CallBacks.push_back(std::move(callback));
    } else {
        record = std::make_shared<AddressedAssetInfo>(path, std::move(callback));
        m_dictAddressedAssetInfo.Insert(record);
        ++pathGeneration_;
    }
    record->LoadType = type;
    CreateReference(record, owner);
    if (record->IsDone()) {
        record->ExecuteCallback();  // served before the request returns
        return;
    }
    // One operation per record: a record already queued or loading serves this
    // waiter with the others when its load completes.
    if (!record->IsLoading()) PushAddressedAssetInfo(path, record);
}

void ResManager::LuaAPI_ALoadSync(const std::string& _path, const AssetOwner& _refer,
                                  HandleCallback _action) {
    Request(_path, _refer, AddressedAssetLoadType::LoadAsset, std::move(_action));
}

void ResManager::LuaAPI_AInstantiateSync(const std::string& _path, const AssetOwner& _refer,
                                         HandleCallback _action) {
    Request(_path, _refer, AddressedAssetLoadType::LoadInstantiate, std::move(_action));
}

void ResManager::LuaAPI_AInstantiateObjectSync(const std::string& _path, ObjectCallback _action) {
    Request(_path, AssetOwner(StrNoRefer), AddressedAssetLoadType::LoadAssetInstantiate, std::move(_action));
}

void ResManager::LuaAPI_AInstantiateObjectASync(const std::string& _path, const AssetOwner& _refer,
                                                ObjectCallback _action) {
    Request(_path, _refer, AddressedAssetLoadType::LoadAssetInstantiate, std::move(_action));
}

void ResManager::ALoadAsync(const std::string& _path, const AssetOwner& refer, HandleCallback _action) {
    if (_path.empty()) return;
    LuaAPI_ALoadSync(_path, refer, std::move(_action));
}

void ResManager::AInstantiateAsync(const std::string& _path, const AssetOwner& refer,
                                   HandleCallback _action) {
    if (_path.empty()) return;
    LuaAPI_AInstantiateSync(_path, refer, std::move(_action));
}

void ResManager::AInstantiateObjectAsync(const std::string& _path, ObjectCallback _action) {
    LuaAPI_AInstantiateObjectSync(_path, std::move(_action));
}

// ---- registration ----

void ResManager::CreateReference(const content::AsyncOperationHandle& handle, const AssetOwner& refer) {
    if (refer.IsNil()) {
        m_listGlobalAssets.push_back(handle);
        return;
    }
    if (refer.IsRecord()) {
        if (AddressedAssetInfoPtr record = refer.LockRecord()) {
            record->ownHandles_.push_back(handle);
            LinkHeld(*record);
            return;
        }
    }
    OwnerEntry(refer).handles.push_back(handle);
}

ResManager::OwnerAssets& ResManager::OwnerEntry(const AssetOwner& refer) {
    if (auto it = m_dictOwnerAssets.find(refer); it != m_dictOwnerAssets.end()) return it->second;
    if (spareOwners_.empty()) return m_dictOwnerAssets[refer];
    OwnerNode node = std::move(spareOwners_.back());
    spareOwners_.pop_back();
    node.key() = refer;
    return m_dictOwnerAssets.insert(std::move(node)).position->second;
}

void ResManager::KeepSpare(OwnerNode node) {
    constexpr size_t kSpares = 64, kSpareCapacity = 4096;
    OwnerAssets& assets = node.mapped();
    if (spareOwners_.size() >= kSpares || assets.records.entries.capacity() > kSpareCapacity) return;
    node.key() = AssetOwner();  // lets go of a script table at once
    assets.records.entries.clear();
    assets.records.requests = 0;
    assets.handles.clear();
    spareOwners_.push_back(std::move(node));
}

void ResManager::CreateReference(const AddressedAssetInfoPtr& assetInfo, const AssetOwner& refer) {
    if (!assetInfo || refer.IsNil()) return;
    if (refer.IsRecord()) {
        if (AddressedAssetInfoPtr owner = refer.LockRecord()) owner->ownsRecords_ = true;
    }
    OwnerEntry(refer).records.Add(assetInfo);
    assetInfo->IncrRefCount();
}

bool ResManager::CreateReference(const AddressedAssetInfoPtr& assetInfo, const AssetOwnerProbe& refer) {
    OwnerRecords* list = nullptr;
    const bool table = refer.kind == AssetOwnerProbe::Kind::Table;
    if (table && ownerSlot_.generation == ownerGeneration_ && ownerSlot_.identity == refer.identity &&
        ownerSlot_.main == refer.main && refer.main != nullptr) {
        list = ownerSlot_.list;
    } else {
        auto it = m_dictOwnerAssets.find(refer);
        if (it == m_dictOwnerAssets.end()) return false;
        list = &it->second.records;
        if (table) ownerSlot_ = OwnerSlot{refer.identity, refer.main, ownerGeneration_, list};
    }
    list->Add(assetInfo);
    assetInfo->IncrRefCount();
    return true;
}

const AddressedAssetInfoPtr* ResManager::ServableRecord(std::string_view path) {
    PathSlot& slot = pathSlots_[(reinterpret_cast<uintptr_t>(path.data()) >> 4) % pathSlots_.size()];
    const AddressedAssetInfoPtr* record = nullptr;
    if (slot.generation == pathGeneration_ && slot.text == path.data() && slot.length == path.size() &&
        (*slot.record)->Path() == path) {
        record = slot.record;
    } else {
        record = m_dictAddressedAssetInfo.Find(path);
        if (!record) return nullptr;
        slot = PathSlot{path.data(), path.size(), pathGeneration_, record};
    }
    return (*record)->IsDone() && (*record)->CallBacks.empty() ? record : nullptr;
}

// ---- direct package loads ----

content::AsyncOperationHandle ResManager::ALoadAsync(const std::string& _path, const AssetOwner& refer) {
    if (_path.empty()) return {};
    content::Package* package = content::Package::Current();
    if (!package) {
        engine::Log::Format(engine::LogLevel::Error, "Load {0} failed: no content package", _path);
        return {};
    }
    content::AsyncOperationHandle handle = package->LoadAssetAsync(_path, content::types::Object);
    CreateReference(handle, refer);
    return handle;
}

namespace {

// Awaitable: done, or released before it finished (an owner unloaded meanwhile).
// Awaited as a named local: GCC 12 destroys the captures of a temporary lambda
// inside a co_await expression twice.
struct Settled {
    content::AsyncOperationHandle handle;
    bool IsDone() const { return handle.IsDone() || !handle.IsValid(); }
};

void CallObject(const ResManager::ObjectCallback& action, engine::Object* object) {
    if (!action) return;
    try {
        action(object);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Exception, "Load callback failed: {0}", e.what());
    }
}

}  // namespace

engine::Routine ResManager::ALoadSync(std::string _path, ObjectCallback action, AssetOwner refer) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current()) {
        handle = package->LoadAssetAsync(_path, content::types::Object);
        ResManager::Instance()->CreateReference(handle, refer);
    }
    Settled settled{handle};
    co_await settled;
    CallObject(action, handle.ResultObject());
    co_await engine::NextFrame();
}

engine::Routine ResManager::AInstantiateSync(std::string _path, ObjectCallback action, AssetOwner refer) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current()) {
        handle = package->InstantiateAsync(_path, content::InstantiationParameters{}, true);
        ResManager::Instance()->CreateReference(handle, refer);
    }
    Settled settled{handle};
    co_await settled;
    CallObject(action, handle.ResultObject());
    co_await engine::NextFrame();
}

engine::Routine ResManager::AInstantiateObjectSync(std::string _path, ObjectCallback action) {
    content::AsyncOperationHandle handle;
    if (content::Package* package = content::Package::Current())
        handle = package->LoadAssetAsync(_path, content::types::Object);
    Settled settled{handle};
    co_await settled;
    // An asset copy (a material) is held here while the callback runs; the receiver
    // keeps it with engine::SharedFrom.
    const std::shared_ptr<engine::Asset> assetCopy = resources_detail::CloneAsset(handle.ResultObject());
    engine::Object* clone = assetCopy ? assetCopy.get() : resources_detail::CloneObject(handle.ResultObject());
    CallObject(action, clone);
    handle.Release();  // never registered: the clone does not need the load
    co_await engine::NextFrame();
}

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
    return Common::Extend::ContentLoadEx::Instantiate(
        key, parent, instantiateInWorldSpace,
        [this](const content::AsyncOperationHandle& handle, const std::string& k) {
            CreateReference(handle, AssetOwner(k));
        });
}

content::AsyncOperationHandle ResManager::LuaAPI_LoadSpriteAltasSync(const std::string& path,
                                                                     const AssetOwner& _refer) {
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

// ---- sprite atlases ----

void ResManager::OnAltasRequested(const std::string& _altasName, AtlasAction _action) {
    engine::Log::Info("Resources Request Load Altas Name :" + _altasName);
    LoadSpriteAltas(std::move(_action), _altasName);
}

void ResManager::LoadSpriteAltas(AtlasAction _action, const std::string& _altasName) {
    const std::string address = engine::Log::Render(kSpriteAtlasAddress, _altasName);
    if (Sync) {
        content::SpriteAtlas* atlas = nullptr;
        try {
            atlas = ALoadSyncEx<content::SpriteAtlas>(address);
        } catch (const std::exception& e) {
            // The engine's request has no way to take an error: it gets no atlas.
            engine::Log::Format(engine::LogLevel::Error, "Load sprite atlas {0} failed: {1}", _altasName,
                                e.what());
            return;
        }
        if (_action) _action(atlas);
        return;
    }
    LuaAPI_ALoadSync(address, AssetOwner(_altasName),
                     [action = std::move(_action)](const content::AsyncOperationHandle& h) {
                         if (action) action(h.ResultObjectAs<content::SpriteAtlas>());
                     });
}

engine::Routine ResManager::PreloadSpriteAltas(std::string _altasName) {
    ResManager::Instance()->LuaAPI_ALoadSync(engine::Log::Render(kSpriteAtlasAddress, _altasName),
                                             AssetOwner(_altasName), nullptr);
    co_await engine::NextFrame();
}

// ---- release ----

void ResManager::Release(const content::AsyncOperationHandle& handle) {
    handle.Release();
}

void ResManager::AUnload(const AssetOwner& refer) {
    // A record keeps what is registered under it; the owner table is asked only
    // when records were registered under the record too.
    AddressedAssetInfoPtr recordOwner = refer.IsRecord() ? refer.LockRecord() : nullptr;
    OwnerNode node;
    if (!recordOwner || recordOwner->ownsRecords_) {
        if (recordOwner) recordOwner->ownsRecords_ = false;
        // The owner's entry leaves the table before anything is released: a release
        // may reach back into the manager (records release their own handles).
        if (auto it = m_dictOwnerAssets.find(refer); it != m_dictOwnerAssets.end()) {
            node = m_dictOwnerAssets.extract(it);
            ++ownerGeneration_;
        }
    }
    std::vector<RecordEntry> none;
    std::vector<RecordEntry>& entries = node ? node.mapped().records.entries : none;
    // Records and their index slots are scattered: the next ones are asked for while this
    // one is done, the records first, then the slots of those about to leave the index.
    constexpr size_t kAhead = 8, kSlotAhead = 4;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + kAhead < entries.size()) {
            const char* next = reinterpret_cast<const char*>(entries[i + kAhead].record.get());
            __builtin_prefetch(next - 8, 1);   // the shared count just before the record
            __builtin_prefetch(next + 16, 1);  // its owner count and index place
        }
        if (i + kSlotAhead < entries.size()) {
            const RecordEntry& soon = entries[i + kSlotAhead];
            if (soon.record->RefCount() <= static_cast<int64_t>(soon.times)) m_dictAddressedAssetInfo.Prefetch(*soon.record);
        }
        AddressedAssetInfoPtr record = std::move(entries[i].record);
        for (uint32_t n = entries[i].times; n > 0; --n) record->DecrRefCount();
        if (record->RefCount() > 0) continue;
        // Only this record leaves the index, never a newer one at the same address.
        if (m_dictAddressedAssetInfo.Erase(*record)) ++pathGeneration_;
    }
    if (recordOwner) ReleaseRecordHandles(*recordOwner);
    if (!node) return;
    std::vector<content::AsyncOperationHandle> handles = std::move(node.mapped().handles);
    KeepSpare(std::move(node));
    ReleaseValid(handles);
}

void ResManager::AUnloadAll() {
    // Every owner's handles (their record entries and the records' counts stay).
    std::vector<content::AsyncOperationHandle> handles;
    for (auto it = m_dictOwnerAssets.begin(); it != m_dictOwnerAssets.end();) {
        for (auto& h : it->second.handles) handles.push_back(std::move(h));
        it->second.handles.clear();
        if (it->second.records.empty()) {
            it = m_dictOwnerAssets.erase(it);
            ++ownerGeneration_;
        } else {
            ++it;
        }
    }
    ReleaseValid(handles);
    auto globals = std::move(m_listGlobalAssets);
    m_listGlobalAssets.clear();
    ReleaseValid(globals);
    // The records' own handles.
    std::vector<AddressedAssetInfoPtr> held;
    for (AddressedAssetInfo* r = heldHead_; r; r = r->nextHeld_)
        if (auto record = r->weak_from_this().lock()) held.push_back(std::move(record));
    for (const auto& record : held) ReleaseRecordHandles(*record);
}

void ResManager::AUnloadUnused() {
    engine::Resources::UnloadUnusedAssets();
}

// ---- views ----

const ResManager::AssetBundleMapType& ResManager::AssetBundleMap() {
    if (!m_assetBundleMap) {
        const content::ResourceLocationMap* source = nullptr;
        if (content::Package* package = content::Package::Current()) {
            for (const auto& locator : package->ResourceLocators()) {
                if ((source = dynamic_cast<const content::ResourceLocationMap*>(locator.get()))) break;
            }
        }
        BuildAssetBundleMap(source);
    }
    return *m_assetBundleMap;
}

void ResManager::BuildAssetBundleMap(const content::ResourceLocationMap* source,
                                     content::ResourceLocationMap* takeFrom) {
    size_t bundles = 0;
    if (source)
        for (const auto& entry : source->Locations()) bundles += base::EndsWith(entry.key, ".bundle") ? 1 : 0;
    // One block for every node and the buckets (a node: the name, the pointer, the
    // hash and the link, about 80 bytes); more come from the heap if names repeat.
    m_assetBundleMap.reset();
    m_assetBundleMapMemory = std::make_unique<std::pmr::monotonic_buffer_resource>(bundles * 96 + 1024);
    m_assetBundleMap.emplace(m_assetBundleMapMemory.get());
    if (!source) return;
    m_assetBundleMap->reserve(bundles);
    for (const auto& entry : source->Locations()) {
        if (!base::EndsWith(entry.key, ".bundle")) continue;
        for (const auto& location : entry.locations) {
            if (!location) continue;
            const content::AssetBundleRequestOptions* options = content::BundleOptions(*location);
            // A view of the hash: the conditional with a temporary text would copy it.
            const std::string_view hash = options ? std::string_view(options->Hash) : std::string_view();
            std::string name = content::BundleKeyWithoutHash(entry.key, hash);
            // The name is joined to the runtime path by the redirect rule: plain file names only.
            if (!base::IsPlainFileName(name)) continue;
            // The map tells the redirect rule which bundles ship inside the application;
            // a catalog also lists bundles that only the content server holds.
            if (!IsShipped(*location)) continue;
            m_assetBundleMap->insert_or_assign(std::move(name), takeFrom ? takeFrom->Take(location) : location);
        }
    }
}

AddressedAssetInfoPtr ResManager::GetAddressedAssetInfo(const std::string& path) const {
    const AddressedAssetInfoPtr* found = m_dictAddressedAssetInfo.Find(path);
    return found ? *found : nullptr;
}

size_t ResManager::ReferAssetInfoCount(const AssetOwner& refer) const {
    auto it = m_dictOwnerAssets.find(refer);
    return it == m_dictOwnerAssets.end() ? 0 : it->second.records.requests;
}

size_t ResManager::ObjectAssetCount(const AssetOwner& refer) const {
    if (refer.IsRecord()) {
        if (AddressedAssetInfoPtr record = refer.LockRecord()) return record->ownHandles_.size();
    }
    auto it = m_dictOwnerAssets.find(refer);
    return it == m_dictOwnerAssets.end() ? 0 : it->second.handles.size();
}

void ResManager::StartOnRunner(engine::Routine routine) {
    if (!engine::Engine::Current()) {
        engine::Log::Error("No engine to run the load routine on");
        return;
    }
    Common::Utils::CoroutineController::Instance()->StartCoroutine(std::move(routine));
}
