#include "content/ResourceManager.h"

#include "base/Strings.h"
#include "content/Operations.h"
#include "engine/core/Log.h"

namespace content {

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
