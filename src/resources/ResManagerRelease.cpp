// ResManager: releasing handles, an owner's loads, all loads and unused assets.
#include "resources/ResManager.h"

#include <utility>

#include "engine/core/Resources.h"

namespace {

void ReleaseValid(const std::vector<content::AsyncOperationHandle>& handles) {
    for (const auto& h : handles)
        if (h.IsValid()) h.Release();
}

}  // namespace

void ResManager::ReleaseRecordHandles(AddressedAssetInfo& record) {
    ForgetHeld(record);
    record.ForgetDone();
    std::vector<content::AsyncOperationHandle> handles = std::move(record.ownHandles_);
    record.ownHandles_.clear();
    ReleaseValid(handles);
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
