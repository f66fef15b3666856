// ResManager: the owners' references to what they loaded, and the records a
// request may be served from.
#include "resources/ResManager.h"

#include <utility>

// ---- registration ----

void ResManager::CreateReference(const content::AsyncOperationHandle& handle, const AssetOwner& refer) {
    // Handles without an owner go to the global list, which AUnload does not touch; AUnloadAll
    // empties it.
    if (refer.IsNil()) {
        m_listGlobalAssets.push_back(handle);
        return;
    }
    if (refer.IsRecord()) {
        // A live record keeps the handle itself, and LinkHeld puts it on the list AUnloadAll
        // walks. If the record is already gone, the handle falls through to the owner table.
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
    // A spare map node is given the new key and put back, which saves allocating a node and keeps
    // the capacity of its lists.
    node.key() = refer;
    return m_dictOwnerAssets.insert(std::move(node)).position->second;
}

void ResManager::KeepSpare(OwnerNode node) {
    constexpr size_t kSpares = 64, kSpareCapacity = 4096;
    OwnerAssets& assets = node.mapped();
    // At most 64 nodes are kept, and one whose record list has grown past 4096 entries is dropped,
    // so a single large owner does not hold its memory for good.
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
        // AUnload looks in the owner table for a live record only when this flag is set; without
        // it the entry added below would stay there.
        if (AddressedAssetInfoPtr owner = refer.LockRecord()) owner->ownsRecords_ = true;
    }
    OwnerEntry(refer).records.Add(assetInfo);
    // Each registration adds one to the count, and AUnload takes off as many as the entry noted:
    // three under one owner raise it by 3, then lower it by 3.
    assetInfo->IncrRefCount();
}

bool ResManager::CreateReference(const AddressedAssetInfoPtr& assetInfo, const AssetOwnerProbe& refer) {
    OwnerRecords* list = nullptr;
    const bool table = refer.kind == AssetOwnerProbe::Kind::Table;
    // The remembered list is used only while the generation matches. AUnload and AUnloadAll raise
    // it whenever an entry leaves the table, so a pointer into a removed entry is not followed.
    if (table && ownerSlot_.generation == ownerGeneration_ && ownerSlot_.identity == refer.identity &&
        ownerSlot_.main == refer.main && refer.main != nullptr) {
        list = ownerSlot_.list;
    } else {
        auto it = m_dictOwnerAssets.find(refer);
        // False means the owner has no entry yet and nothing was counted.
        if (it == m_dictOwnerAssets.end()) return false;
        list = &it->second.records;
        if (table) ownerSlot_ = OwnerSlot{refer.identity, refer.main, ownerGeneration_, list};
    }
    list->Add(assetInfo);
    assetInfo->IncrRefCount();
    return true;
}

const AddressedAssetInfoPtr* ResManager::ServableRecord(std::string_view path) {
    // The slot is picked by the address of the text, not its content. The shift drops the low four
    // bits, so 0x1000 to 0x100F share a slot.
    PathSlot& slot = pathSlots_[(reinterpret_cast<uintptr_t>(path.data()) >> 4) % pathSlots_.size()];
    const AddressedAssetInfoPtr* record = nullptr;
    // The generation is tested first, because slot.record may dangle once a record has left the
    // index. The path is compared last, as other text may now lie at the same address.
    if (slot.generation == pathGeneration_ && slot.text == path.data() && slot.length == path.size() &&
        (*slot.record)->Path() == path) {
        record = slot.record;
    } else {
        record = m_dictAddressedAssetInfo.Find(path);
        if (!record) return nullptr;
        slot = PathSlot{path.data(), path.size(), pathGeneration_, record};
    }
    // A record still loading, or with callbacks waiting, is not served from here.
    return (*record)->IsDone() && (*record)->CallBacks.empty() ? record : nullptr;
}
