// ResManager: the queued loads that share one record per path, and their Lua faces.
#include "resources/ResManager.h"

#include <utility>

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
