#include "resources/AddressedAssetInfo.h"

#include <exception>

#include "content/Package.h"
#include "content/ResourceManager.h"
#include "engine/core/Log.h"
#include "resources/AssetClone.h"
#include "resources/ResManager.h"

namespace {

uint64_t NextRecordId() {
    static uint64_t next = 0;
    return ++next;
}

// Calls one waiting callback; a throwing callback is logged and the pass goes on.
template <typename Fn, typename Arg>
void CallSafely(const Fn& fn, Arg&& arg, const std::string& path) {
    if (!fn) return;
    try {
        fn(std::forward<Arg>(arg));
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Exception, "Load callback for {0} failed: {1}", path, e.what());
    } catch (...) {
        engine::Log::Format(engine::LogLevel::Exception, "Load callback for {0} failed", path);
    }
}

}  // namespace

AddressedAssetInfo::AddressedAssetInfo(std::string path, CallBack cb, AssetOwner refer, bool synchronization)
    : synchronization(synchronization),
      id_(NextRecordId()),
      path_(std::move(path)),
      refer_(std::move(refer)) {
    CallBacks.push_back(std::move(cb));
}

AddressedAssetInfo::~AddressedAssetInfo() {
    // Nothing else can release what is registered under a record that goes away.
    if (heldBy_) heldBy_->ForgetHeld(*this);
    for (const auto& h : ownHandles_)
        if (h.IsValid()) h.Release();
}

void AddressedAssetInfo::IncrRefCount() {
    ++refCount;
    releaseWhenDone = false;  // an owner holds it again
}

void AddressedAssetInfo::DecrRefCount() {
    if (refCount > 0) {
        --refCount;
        if (refCount > 0) return;
    }
    if (IsDone()) {
        Release();
        return;
    }
    // Still queued or loading: its waiters are served first, then it is released.
    releaseWhenDone = true;
}

void AddressedAssetInfo::ExecuteLoad() {
    switch (LoadType) {
        case AddressedAssetLoadType::LoadInstantiate:
            LoadInstantiateAsync();
            break;
        case AddressedAssetLoadType::LoadAssetInstantiate:
            LoadAssetInstantiateAsync();
            break;
        default:
            LoadAssetAsync();
            break;
    }
}

void AddressedAssetInfo::LoadAssetAsync() {
    content::Package* package = content::Package::Current();
    if (!package) {
        engine::Log::Format(engine::LogLevel::Error, "Load {0} failed: no content package", path_);
        return;
    }
    Begin(package->LoadAssetAsync(path_, content::types::Object));
}

void AddressedAssetInfo::LoadInstantiateAsync() {
    content::Package* package = content::Package::Current();
    if (!package) {
        engine::Log::Format(engine::LogLevel::Error, "Instantiate {0} failed: no content package", path_);
        return;
    }
    Begin(package->InstantiateAsync(path_, content::InstantiationParameters{}, true));
}

void AddressedAssetInfo::LoadAssetInstantiateAsync() {
    LoadAssetAsync();
}

void AddressedAssetInfo::RememberDone() {
    doneOp_.reset();
    if (!handler.IsDone()) return;
    doneOp_ = content::ResourceManager::OperationOf(handler);
    if (doneOp_) doneGeneration_ = doneOp_->Generation();
}

void AddressedAssetInfo::Begin(content::AsyncOperationHandle handle) {
    ForgetDone();
    // An earlier handle is not released here: it stays registered under the
    // record and goes with the others in Release().
    handler = handle;
    // Registered before anything can complete, so a callback that unloads its
    // owner at once finds the handle and releases it.
    ResManager::Instance()->CreateReference(handler, AssetOwner(this));
    if (synchronization) {
        handler.WaitForCompletion();
        OnCompleted(handler);
        return;
    }
    // The subscription keeps the record until its load completes, so a record
    // whose owners all left meanwhile is still served and then released.
    // (Records are made with std::make_shared; one that is not is followed weakly.)
    if (auto self = weak_from_this().lock()) {
        handler.Completed([self](const content::AsyncOperationHandle& done) { self->OnCompleted(done); });
    } else {
        handler.Completed([weak = weak_from_this()](const content::AsyncOperationHandle& done) {
            if (auto me = weak.lock()) me->OnCompleted(done);
        });
    }
}

void AddressedAssetInfo::OnCompleted(const content::AsyncOperationHandle& done) {
    if (!(done == handler)) return;       // an operation this record no longer follows
    auto keep = weak_from_this().lock();  // a callback may drop the manager's references
    RememberDone();
    ExecuteCallback();
    if (releaseWhenDone && refCount <= 0) {
        releaseWhenDone = false;
        Release();
    }
}

void AddressedAssetInfo::ExecuteCallback() {
    if (!IsDone()) return;
    std::vector<CallBack> pass;
    pass.swap(CallBacks);
    if (pass.empty()) return;
    // Keep the operation alive for the whole pass: a callback may unload the last
    // owner, and the waiters after it must still get the result.
    const content::AsyncOperationHandle served = handler;
    const content::AsyncOperationHandle hold = served.Acquire();
    bool reportedMissing = false;
    for (const CallBack& cb : pass) {
        if (const auto* onHandle = std::get_if<HandleCallback>(&cb)) {
            CallSafely(*onHandle, served, path_);
            continue;
        }
        const auto& onObject = std::get<ObjectCallback>(cb);
        engine::Object* clone = resources_detail::CloneObject(served.ResultObject());
        if (!clone && !reportedMissing) {
            reportedMissing = true;
            engine::Log::Format(engine::LogLevel::Error, "Instantiate {0} failed: {1}", path_,
                                served.OperationException().empty() ? std::string("no object to copy")
                                                                    : served.OperationException());
        }
        CallSafely(onObject, clone, path_);
    }
    hold.Release();
}

void AddressedAssetInfo::Release() {
    ResManager::Instance()->AUnload(AssetOwner(this));
}
