#pragma once
// AddressedAssetInfo: the shared record of one load of one content address.
//
// The resource manager keeps at most one record per address and lets any
// number of owners hold it. The record starts its content operation when the
// manager's frame pump tells it to, collects the callbacks of every request
// that arrives before the operation completes, serves them all when it
// completes, counts its owners, and releases its operation handles when the
// last owner lets go.
//
// Its own operation handles are registered with the manager under the record
// itself as owner (AssetOwner(record)), so Release() is AUnload(record). The
// manager keeps what is registered under a record in the record, so releasing
// a record never searches the manager's tables; a record that goes away
// releases whatever is still registered under it.
//
// Each waiting callback is served in the form of the request that added it:
// a handle callback receives the operation handle (the asset, or the one
// instance of an instantiate load), an object callback receives a new clone of
// the operation's result (nothing when the load failed). Every callback is
// called once; one that throws is logged and the others are still served.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "content/AsyncOperation.h"
#include "engine/core/Object.h"
#include "scripting/LuaRef.h"
#include "resources/AssetOwner.h"

class ResManager;

enum class AddressedAssetLoadType : int32_t {
    LoadAsset = 0,             // load the asset; callbacks get the handle
    LoadInstantiate = 1,       // instantiate the template; callbacks get the handle (one instance)
    LoadAssetInstantiate = 2,  // load the asset; callbacks get a new clone each
};

class AddressedAssetInfo : public std::enable_shared_from_this<AddressedAssetInfo> {
  public:
    using HandleCallback = std::function<void(const content::AsyncOperationHandle&)>;
    using ObjectCallback = std::function<void(engine::Object*)>;
    // One waiting request.
    using CallBack = std::variant<HandleCallback, ObjectCallback>;

    AddressedAssetInfo(std::string path, CallBack cb, AssetOwner refer = {}, bool synchronization = false);
    ~AddressedAssetInfo();
    AddressedAssetInfo(const AddressedAssetInfo&) = delete;
    AddressedAssetInfo& operator=(const AddressedAssetInfo&) = delete;

    // Never reused within the process: the key of the record as an owner.
    uint64_t Id() const { return id_; }

    const std::string& Path() const { return path_; }
    // A record the manager has filed stays filed under the path it had then.
    void SetPath(std::string path) {
        if (indexed_ && !filedKey_) filedKey_ = std::make_unique<std::string>(path_);
        path_ = std::move(path);
    }
    // The address the manager's index files the record under (see RecordIndex).
    const std::string& IndexKey() const { return filedKey_ ? *filedKey_ : path_; }
    // Kept for callers; neither the record nor the manager reads it.
    const AssetOwner& Refer() const { return refer_; }
    void SetRefer(AssetOwner refer) { refer_ = std::move(refer); }

    // First, beside the shared count in front of the record: releasing an owner's
    // entries touches both and nothing else in records that stay.
    int32_t refCount = 0;

  private:
    friend class RecordIndex;
    bool indexed_ = false;  // filed in the manager's index, under indexHash_
    size_t indexHash_ = 0;
    std::unique_ptr<std::string> filedKey_;  // the path it was filed under, once the path changed

  public:
    AddressedAssetLoadType LoadType = AddressedAssetLoadType::LoadAsset;
    std::vector<CallBack> CallBacks;
    content::AsyncOperationHandle handler;  // the current operation
    bool synchronization = false;           // a started load blocks and serves before returning

    // The current operation is valid and done.
    bool IsDone() const {
        // A finished operation is remembered, so asking again needs no look-up; once it
        // is released (its generation moves on) it is let go of.
        if (doneOp_) {
            if (doneOp_->Generation() == doneGeneration_) return true;
            doneOp_.reset();
        }
        return handler.IsDone();
    }
    // The current operation is valid and still running.
    bool IsLoading() const { return handler.IsValid() && !handler.IsDone(); }
    int32_t RefCount() const { return refCount; }

    void IncrRefCount();
    // One owner fewer. At 0 a done record releases its handles; a record whose
    // load has not finished is released once its callbacks have been served.
    void DecrRefCount();

    // Starts the content operation for the current LoadType.
    void ExecuteLoad();
    // Serves and clears the waiting callbacks if the operation is done; nothing otherwise.
    void ExecuteCallback();
    // Releases the record's handles: AUnload(this) on the resource manager.
    void Release();

    // Bookkeeping of the manager's queue: the record is in WaitPool.
    bool queued = false;
    // The count reached 0 before the load finished: release after serving.
    bool releaseWhenDone = false;

    // Handles registered under this record (kept by the manager, see ResManager).
    const std::vector<content::AsyncOperationHandle>& OwnHandles() const { return ownHandles_; }

    // The binding's cached script value of `handler` (one per record and environment).
    Framework::Lua::LuaRef luaHandle;
    content::AsyncOperationHandle luaHandleOf;

  private:
    friend class ResManager;
    void LoadAssetAsync();
    void LoadInstantiateAsync();
    void LoadAssetInstantiateAsync();
    void Begin(content::AsyncOperationHandle handle);
    void OnCompleted(const content::AsyncOperationHandle& handle);

    uint64_t id_;
    std::string path_;
    AssetOwner refer_;

    // Kept by the manager: handles registered under the record, its place in the
    // manager's list of records holding handles, and whether records are registered
    // under it (then AUnload(record) also looks in the owner table).
    std::vector<content::AsyncOperationHandle> ownHandles_;
    ResManager* heldBy_ = nullptr;
    AddressedAssetInfo* prevHeld_ = nullptr;
    AddressedAssetInfo* nextHeld_ = nullptr;
    bool ownsRecords_ = false;
    mutable std::shared_ptr<content::OperationBase> doneOp_;
    mutable uint32_t doneGeneration_ = 0;
    void RememberDone();
    void ForgetDone() { doneOp_.reset(); }
};

using AddressedAssetInfoPtr = std::shared_ptr<AddressedAssetInfo>;
