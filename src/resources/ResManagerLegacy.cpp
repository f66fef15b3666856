// ResManager: the legacy per-path loads (AssetInfo records).
#include "resources/ResManager.h"

#include "resources/AssetsBundleManager.h"

// Serves the per-path loads through one AssetInfo record per path, kept in _dicAssetInfo.
// GetAssetInfo finds or makes the record and counts the request. Load then asks the record for its
// object at once, while LoadCoroutine and LoadAsync start one of its routines on the runner. The
// shorter overloads forward with a local record pointer. Bundles come from the manager's own
// source when one is set, otherwise from the one AssetsBundleManager gives.
IAssetBundleSource* ResManager::AssetBundleSource() const {
    return assetBundleSource_ ? assetBundleSource_.get() : &AssetsBundleManager::Source();
}

std::shared_ptr<AssetInfo> ResManager::GetAssetInfo(const std::string& _path) {
    return GetAssetInfo(_path, nullptr);
}

std::shared_ptr<AssetInfo> ResManager::GetAssetInfo(const std::string& _path, const ObjectCallback& _loaded) {
    if (_path.empty()) {
        engine::Log::Error("[GetAssetInfo Error]null _path name!!!");
        // The callback hears of an empty path here and only once: LoadCoroutine and LoadAsync get
        // no record back and start nothing.
        if (_loaded) _loaded(nullptr);
        return nullptr;
    }
    // A new path puts an empty pointer in the map; the reference lets the record made below fill
    // that slot.
    std::shared_ptr<AssetInfo>& record = _dicAssetInfo[_path];
    if (!record) {
        record = std::make_shared<AssetInfo>();
        record->SetPath(_path);
    }
    // Counts requests, not finished loads: three calls for one path leave 3.
    record->SetRefCount(record->RefCount() + 1);
    return record;
}

engine::Object* ResManager::Load(const std::string& _path) {
    std::shared_ptr<AssetInfo> record;
    return Load(_path, record);
}

engine::Object* ResManager::Load(const std::string& _path, std::shared_ptr<AssetInfo>& _outAssetInfo) {
    _outAssetInfo = GetAssetInfo(_path);
    return _outAssetInfo ? _outAssetInfo->AssetObject() : nullptr;
}

void ResManager::LoadCoroutine(const std::string& _path, ObjectCallback _loaded) {
    std::shared_ptr<AssetInfo> record;
    LoadCoroutine(_path, std::move(_loaded), record);
}

void ResManager::LoadCoroutine(const std::string& _path, ObjectCallback _loaded,
                               std::shared_ptr<AssetInfo>& _outAssetInfo) {
    _outAssetInfo = GetAssetInfo(_path, _loaded);
    if (_outAssetInfo) StartOnRunner(_outAssetInfo->GetCoroutineObject(std::move(_loaded)));
}

void ResManager::LoadAsync(const std::string& _path, ObjectCallback _loaded) {
    std::shared_ptr<AssetInfo> record;
    LoadAsync(_path, std::move(_loaded), nullptr, record);
}

void ResManager::LoadAsync(const std::string& _path, ObjectCallback _loaded, ProgressCallback _progress) {
    std::shared_ptr<AssetInfo> record;
    LoadAsync(_path, std::move(_loaded), std::move(_progress), record);
}

void ResManager::LoadAsync(const std::string& _path, ObjectCallback _loaded, ProgressCallback _progress,
                           std::shared_ptr<AssetInfo>& _outAssetInfo) {
    _outAssetInfo = GetAssetInfo(_path, _loaded);
    if (_outAssetInfo) StartOnRunner(_outAssetInfo->GetAsyncObject(std::move(_loaded), std::move(_progress)));
}

engine::Object* ResManager::LoadInstantiate(const std::string& _path) {
    return Instantiate<engine::Object>(Load(_path));
}
