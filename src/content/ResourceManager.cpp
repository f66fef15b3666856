/*
 * Runs each load as a reference-counted operation. ProvideResource looks in cache_, and on a miss
 * builds a ProviderOperation that StartOperation records in live_ and executes. Dependencies load
 * first as a group, then the provider gets a ProvideHandle through which it reports the result, at
 * once or later. live_ owns running and held operations, while cache_ only points at them weakly.
 * When the last reference goes, ReleaseOperation raises the generation, which makes old handles
 * stale, and Destroy then gives up the result and the dependencies. Update runs the pollers and
 * then delivers queued completions.
 */
#include "content/ResourceManager.h"

#include "base/Strings.h"
#include "content/Operations.h"
#include "engine/core/Log.h"

namespace content {

// Moves an unfinished operation on by one step; a stale handle or a finished operation is left
// alone.
void DriveHandle(const AsyncOperationHandle& handle) {
    if (auto op = handle.Lock()) {
        if (!op->IsDone()) op->DriveOnce();
    }
}

// ---- ProvideHandle ----

std::shared_ptr<ProviderOperation> ProvideHandle::Lock() const {
    // The object can outlive its release while someone still holds a shared pointer, so being
    // alive is not enough: the generation must also match the one this handle was made with.
    auto op = op_.lock();
    if (!op || op->Generation() != generation_) return nullptr;
    return op;
}

bool ProvideHandle::IsValid() const { return Lock() != nullptr; }

const IResourceLocation& ProvideHandle::Location() const { return *LocationPointer(); }

const LocationPtr& ProvideHandle::LocationPointer() const {
    // A stale handle yields this empty location instead of null, which lets Location() dereference
    // the pointer without a check.
    static const LocationPtr none = std::make_shared<ResourceLocationBase>("", "", "", types::Object);
    auto op = Lock();
    return op ? op->location() : none;
}

const ResourceType& ProvideHandle::Type() const {
    auto op = Lock();
    return op ? op->type() : types::Object;
}

ResourceManager& ProvideHandle::Manager() const {
    auto op = Lock();
    return op->Manager();
}

const std::vector<std::any>& ProvideHandle::DependencyResults() const {
    static const std::vector<std::any> none;
    auto op = Lock();
    return op ? op->dependencyResults() : none;
}

// A result that arrives after the operation was released is dropped here, because Lock() then
// returns null.
void ProvideHandle::Complete(std::any result, bool success, std::string error, engine::Object* object) const {
    if (auto op = Lock()) op->Complete(std::move(result), success, std::move(error), object);
}

void ProvideHandle::SetProgressCallback(std::function<float()> progress) const {
    if (auto op = Lock()) op->progressFn = std::move(progress);
}

void ProvideHandle::SetDownloadProgressCallback(std::function<DownloadStatus()> download) const {
    if (auto op = Lock()) op->downloadFn = std::move(download);
}

void ProvideHandle::SetWaitForCompletionCallback(std::function<void()> step) const {
    if (auto op = Lock()) op->waitFn = std::move(step);
}

// ---- ProviderOperation ----

ProviderOperation::ProviderOperation(ResourceManager& manager, LocationPtr location, ResourceType type,
                                     IResourceProvider* provider, std::string cacheKey)
    : OperationBase(manager),
      location_(std::move(location)),
      type_(std::move(type)),
      provider_(provider),
      cacheKey_(std::move(cacheKey)) {}

// Without dependencies the provider is called right away; otherwise the call waits in the group's
// completion callback.
void ProviderOperation::Execute() {
    if (location_->HasDependencies()) {
        deps_ = Manager().ProvideResources(location_->Dependencies());
        auto depOp = ResourceManager::OperationOf(deps_);
        std::weak_ptr<OperationBase> weak = weak_from_this();
        const uint32_t generation = Generation();
        // Runs inside the dependency's completion, not a frame later.
        depOp->OnCompletedInternal([weak, generation](OperationBase& group) {
            // The callback holds only a weak pointer and a generation, so it neither keeps a
            // released operation alive nor acts on one that was released or completed in the
            // meantime.
            auto self = std::static_pointer_cast<ProviderOperation>(weak.lock());
            if (!self || self->Generation() != generation || self->IsDone()) return;
            if (group.Status() != AsyncOperationStatus::Succeeded) {
                self->Complete(std::any{}, false,
                               "Dependency failed for " + self->location_->PrimaryKey() + ": " + group.Error());
                return;
            }
            // The results are copied so that DependencyResults() can hand out a reference that
            // stays good until Destroy clears them.
            if (auto results = std::any_cast<std::vector<std::any>>(&group.Result())) self->depResults_ = *results;
            self->CallProvider();
        });
        return;
    }
    CallProvider();
}

void ProviderOperation::CallProvider() {
    if (!provider_) {
        Complete(std::any{}, false, "No provider for location " + location_->ToString());
        return;
    }
    // A provider that throws ends as a failed operation, so whoever waits on it still gets a
    // completion.
    try {
        provider_->Provide(ProvideHandle(std::static_pointer_cast<ProviderOperation>(shared_from_this()), Generation()));
    } catch (const std::exception& e) {
        Complete(std::any{}, false, std::string("Provider ") + provider_->ProviderId() + " failed: " + e.what());
    }
}

float ProviderOperation::Progress() const {
    if (IsDone()) return 1.0f;
    float own = progressFn ? progressFn() : 0.0f;
    if (!deps_.IsValid()) return own;
    // Dependencies and own work each count for half: dependencies at 1.0 and own progress at 0.5
    // give 0.75. An operation without dependencies reports its own progress alone.
    return (deps_.PercentComplete() + own) / 2.0f;
}

DownloadStatus ProviderOperation::Download() const {
    DownloadStatus s;
    if (deps_.IsValid()) s = deps_.GetDownloadStatus();
    if (downloadFn) {
        DownloadStatus own = downloadFn();
        s.TotalBytes += own.TotalBytes;
        s.DownloadedBytes += own.DownloadedBytes;
    }
    // Overwrites the flag taken from the dependencies, which may be done while this operation is
    // still loading.
    s.IsDone = IsDone();
    return s;
}

std::string ProviderOperation::DebugName() const {
    return "Resource<" + type_.name() + ">(" + location_->PrimaryKey() + ")";
}

// Unfinished dependencies are driven first, since the provider is not called, and so cannot have
// set waitFn, until they complete.
void ProviderOperation::DriveOnce() {
    if (deps_.IsValid() && !deps_.IsDone()) {
        DriveHandle(deps_);
        return;
    }
    if (waitFn) waitFn();
    OperationBase::DriveOnce();
}

// The order matters: the provider releases the result while the dependencies it may rest on are
// still held, and only then are those let go. A failed operation has no result to hand back, so
// Release is skipped for it.
void ProviderOperation::Destroy() {
    Manager().RemoveFromCache(cacheKey_, this);
    if (provider_ && Status() == AsyncOperationStatus::Succeeded) {
        try {
            provider_->Release(*location_, Result());
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Error, "Release failed for {0}: {1}", location_->ToString(), e.what());
        }
    }
    deps_.Release();
    deps_ = {};
    depResults_.clear();
}

// ---- GroupOperation ----

GroupOperation::GroupOperation(ResourceManager& manager, std::vector<AsyncOperationHandle> handles, std::string name)
    : OperationBase(manager), handles_(std::move(handles)), name_(std::move(name)) {}

void GroupOperation::Execute() {
    // The full count is set before any callback is registered, so an early completion cannot bring
    // it to zero while other handles are still uncounted.
    remaining_ = handles_.size();
    if (remaining_ == 0) {
        Complete(std::vector<std::any>{}, true, {});
        return;
    }
    std::weak_ptr<OperationBase> weak = weak_from_this();
    const uint32_t generation = Generation();
    for (auto& h : handles_) {
        auto op = ResourceManager::OperationOf(h);
        if (!op) {
            // A stale handle will never complete, so it is counted off now; Check() later records
            // it as a failure.
            --remaining_;
            continue;
        }
        op->OnCompletedInternal([weak, generation](OperationBase&) {
            auto self = std::static_pointer_cast<GroupOperation>(weak.lock());
            if (!self || self->Generation() != generation || self->IsDone()) return;
            if (self->remaining_ > 0) --self->remaining_;
            self->Check();
        });
    }
    // Covers the case where no callback will come, such as a group of stale handles only. If a
    // callback has already finished the group, Check() returns at once.
    Check();
}

// Completes the group once nothing is outstanding. Results follow the order of the handles, not
// the order in which they finished, and one failure fails the whole group with the messages
// joined.
void GroupOperation::Check() {
    if (IsDone() || remaining_ > 0) return;
    std::vector<std::any> results;
    results.reserve(handles_.size());
    std::vector<std::string> errors;
    bool ok = true;
    for (const auto& h : handles_) {
        if (!h.IsValid()) {
            ok = false;
            errors.push_back("an operation of the group was released early");
            // An empty placeholder keeps later results at the index of their handle.
            results.emplace_back();
            continue;
        }
        results.push_back(h.Result());
        if (h.Status() != AsyncOperationStatus::Succeeded) {
            ok = false;
            errors.push_back(h.OperationException());
        }
    }
    Complete(std::move(results), ok, base::Join(errors, "; "));
}

float GroupOperation::Progress() const {
    if (IsDone() || handles_.empty()) return 1.0f;
    float sum = 0;
    // A stale handle counts as finished: values of 1.0, 0.5 and one stale handle average to about
    // 0.83.
    for (const auto& h : handles_) sum += h.IsValid() ? h.PercentComplete() : 1.0f;
    return sum / static_cast<float>(handles_.size());
}

DownloadStatus GroupOperation::Download() const {
    DownloadStatus s;
    for (const auto& h : handles_) {
        if (!h.IsValid()) continue;
        auto d = h.GetDownloadStatus();
        s.TotalBytes += d.TotalBytes;
        s.DownloadedBytes += d.DownloadedBytes;
    }
    s.IsDone = IsDone();
    return s;
}

// Each call drives just the first unfinished handle; the base step is reached once none is left to
// drive.
void GroupOperation::DriveOnce() {
    for (const auto& h : handles_) {
        if (h.IsValid() && !h.IsDone()) {
            DriveHandle(h);
            return;
        }
    }
    OperationBase::DriveOnce();
}

void GroupOperation::Destroy() {
    // The group took over one reference of each handle when it was created, and gives them back
    // here.
    for (auto& h : handles_) h.Release();
    handles_.clear();
}

// ---- FunctionOperation ----

void FunctionOperation::Execute() {
    // With no start function the operation succeeds at once with an empty result.
    if (!start_) {
        Complete(std::any{}, true, {});
        return;
    }
    try {
        // Moving the function into a local frees whatever it captured when this call ends. Nothing
        // completes the operation after a normal return, so the function has to do that itself,
        // now or later.
        auto start = std::move(start_);
        start(*this);
    } catch (const std::exception& e) {
        Complete(std::any{}, false, name_ + " failed: " + e.what());
    }
}

void FunctionOperation::Destroy() {
    // Runs before the held handles are released, so the callback can still use what they keep
    // loaded.
    if (onDestroy) {
        auto fn = std::move(onDestroy);
        fn();
    }
    for (auto& h : held_) h.Release();
    held_.clear();
}

// ---- ResourceManager ----

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() {
    // Free what is still held: providers release their results (bundles close).
    auto live = std::move(live_);
    // The loop works on a local map, so a Destroy that leads back into ReleaseOperation erases
    // from live_ without disturbing the iteration.
    live_.clear();
    for (auto& [ptr, op] : live) {
        // An operation already released through another one's Destroy has a count of zero and is
        // skipped.
        if (op->refCount_ > 0) {
            // Zeroing the count first turns a nested release of the same operation into a no-op.
            op->refCount_ = 0;
            // An exception leaving a destructor would end the program, and one failed cleanup must
            // not stop the others.
            try {
                op->Destroy();
            } catch (...) {
            }
            ++op->generation_;
        }
    }
    notify_.clear();
}

void ResourceManager::AddProvider(ProviderPtr provider) {
    if (provider) providers_.push_back(std::move(provider));
}

// The exact pass comes first so that a shorter id added earlier cannot win: for "A.BundleV2", a
// provider "A.BundleV2" beats "A.Bundle" whatever their order. In the prefix pass the first one
// added wins, not the longest match. The pointer is owned by providers_.
IResourceProvider* ResourceManager::GetResourceProvider(const ResourceType& type, const IResourceLocation& location) const {
    const std::string& id = location.ProviderId();
    for (const auto& p : providers_)
        if (p->ProviderId() == id && p->CanProvide(type, location)) return p.get();
    for (const auto& p : providers_)
        if (base::StartsWith(id, p->ProviderId()) && p->CanProvide(type, location)) return p.get();
    return nullptr;
}

// If the hook or the evaluation of its result throws, the error is logged and the location's raw
// id is used. An exception from that last evaluation reaches the caller.
std::string ResourceManager::TransformInternalId(const IResourceLocation& location) const {
    if (transform_) {
        try {
            return resolver_.Evaluate(transform_(location));
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Error, "Internal id transform failed for {0}: {1}",
                                location.InternalId(), e.what());
        }
    }
    return resolver_.Evaluate(location.InternalId());
}

AsyncOperationHandle ResourceManager::StartOperation(std::shared_ptr<OperationBase> op) {
    // Ownership is recorded before Execute, which may complete the operation, so the returned
    // handle can already be done.
    live_.emplace(op.get(), op);
    AsyncOperationHandle handle = op->Handle();
    op->Execute();
    return handle;
}

AsyncOperationHandle ResourceManager::ProvideResource(const LocationPtr& location, const ResourceType& type) {
    if (!location) return CreateCompletedOperation(std::any{}, "ProvideResource called with no location");
    // The key joins hash, primary key and type name, so two locations whose hashes collide still
    // get separate entries unless the other parts match too. The same location asked for as two
    // types gives two operations.
    std::string key = std::to_string(location->Hash(type));
    key += '\x1f';
    key += location->PrimaryKey();
    key += '\x1f';
    key += type.name();
    if (auto it = cache_.find(key); it != cache_.end()) {
        // A released operation can still be alive through another shared pointer, so a count of
        // zero is a miss as well.
        if (auto op = it->second.lock(); op && op->refCount_ > 0) {
            ++op->refCount_;
            return op->Handle();
        }
        cache_.erase(it);
    }
    IResourceProvider* provider = GetResourceProvider(type, *location);
    if (!provider) {
        // This failure is not put in cache_, so a provider added later is found on the next
        // request.
        return CreateCompletedOperation(std::any{}, "Unable to find a provider for location " + location->ToString() +
                                                        " (provider id " + location->ProviderId() + ", type " +
                                                        type.name() + ")");
    }
    auto op = std::make_shared<ProviderOperation>(*this, location, type, provider, key);
    // Cached before it starts, so a request for the same key made during Execute shares this
    // operation.
    cache_[key] = op;
    // A failed provide leaves the cache at once, so asking again starts afresh
    // (a retried download must not get the old failed operation back).
    op->OnCompletedInternal([this, key](OperationBase& done) {
        if (done.Status() != AsyncOperationStatus::Succeeded) RemoveFromCache(key, &done);
    });
    // Started only after the callback above is registered, so a failure inside Execute also clears
    // the cache entry.
    return StartOperation(op);
}

// A null location becomes a failed operation in its slot, which fails the group but keeps the
// results aligned. An empty list succeeds with an empty result.
AsyncOperationHandle ResourceManager::ProvideResources(const LocationList& locations) {
    std::vector<AsyncOperationHandle> handles;
    handles.reserve(locations.size());
    for (const auto& l : locations) handles.push_back(ProvideResource(l));
    return CreateGroupOperation(std::move(handles), "ProvideResources");
}

AsyncOperationHandle ResourceManager::CreateGroupOperation(std::vector<AsyncOperationHandle> handles, std::string name) {
    return StartOperation(std::make_shared<GroupOperation>(*this, std::move(handles), std::move(name)));
}

AsyncOperationHandle ResourceManager::CreateCompletedOperation(std::any result, std::string error, engine::Object* object) {
    return StartOperation(std::make_shared<CompletedOperation>(*this, std::move(result), std::move(error), object));
}

// The flag keeps an operation from being queued twice, and the queue's shared pointer keeps it
// alive until Update.
void ResourceManager::QueueNotify(const std::shared_ptr<OperationBase>& op) {
    if (op->notifyQueued_) return;
    op->notifyQueued_ = true;
    notify_.push_back(op);
}

void ResourceManager::ReleaseOperation(OperationBase& op) {
    // A release beyond the last reference does nothing.
    if (op.refCount_ <= 0) return;
    if (--op.refCount_ > 0) return;
    // live_ may hold the last owning pointer, so this one keeps op valid through Destroy, the log
    // call and the erase below.
    std::shared_ptr<OperationBase> keep = op.shared_from_this();
    ++op.generation_;  // every copy of its handle is stale from here on
    try {
        op.Destroy();
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Error, "Releasing {0} failed: {1}", op.DebugName(), e.what());
    }
    live_.erase(&op);
}

// Erases the entry only if it is expired or belongs to op. If A failed and B now sits under the
// same key, destroying A later leaves B cached.
void ResourceManager::RemoveFromCache(const std::string& key, const OperationBase* op) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return;
    auto cached = it->second.lock();
    if (!cached || cached.get() == op) cache_.erase(it);
}

uint64_t ResourceManager::AddPoller(Poller poller) {
    // Ids count up and are not reused, so an old id cannot remove a later poller.
    uint64_t id = nextPoller_++;
    pollers_.emplace_back(id, std::move(poller));
    return id;
}

void ResourceManager::RemovePoller(uint64_t id) {
    for (auto it = pollers_.begin(); it != pollers_.end(); ++it) {
        if (it->first == id) {
            it->second = nullptr;  // removed in RunPollers (may be running now)
            return;
        }
    }
}

void ResourceManager::RunPollers() {
    // Indexing with a fresh size check copes with the vector growing during the loop; a poller
    // added by another one runs in the same pass.
    for (size_t i = 0; i < pollers_.size(); ++i) {
        if (pollers_[i].second) {
            auto fn = pollers_[i].second;  // a poller may add or remove pollers
            fn();
        }
    }
    // Erasing waits until after the loop, since doing it earlier would shift the positions still
    // to be visited.
    std::erase_if(pollers_, [](const auto& p) { return !p.second; });
}

void ResourceManager::Update() {
    // Pollers go first so that completions they queue are delivered in this same call.
    RunPollers();
    if (notify_.empty()) return;
    // The queue is taken out before delivery, so operations queued by completion handlers wait for
    // the next Update instead of changing the list being walked.
    auto batch = std::move(notify_);
    notify_.clear();
    for (auto& op : batch) {
        if (op->notifyQueued_) op->DeliverCompleted();
    }
}

}  // namespace content
