#pragma once
// The resource manager: turns a location into an operation through the
// location's provider, shares operations per location (reference counted), runs
// dependencies first, applies the internal-id transform hook, and raises
// completion events from Update() on the main thread.
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/AsyncOperation.h"
#include "content/InternalIdResolver.h"
#include "content/ResourceLocation.h"

namespace content {

class IResourceProvider;
class ProviderOperation;

// What a provider gets for one provide call.
class ProvideHandle {
public:
    ProvideHandle() = default;

    bool IsValid() const;
    const IResourceLocation& Location() const;
    const LocationPtr& LocationPointer() const;
    const ResourceType& Type() const;
    ResourceManager& Manager() const;
    // Results of the location's dependencies, in order (empty without dependencies).
    const std::vector<std::any>& DependencyResults() const;

    // Finishes the provide. `object` is the result as an engine object, when it is one.
    void Complete(std::any result, bool success, std::string error = {}, engine::Object* object = nullptr) const;
    template <typename T>
    void CompleteAsset(const std::shared_ptr<T>& asset, std::string errorIfNull = {}) const {
        if (asset) {
            Complete(asset, true, {}, asset.get());
        } else {
            Complete(std::any{}, false, std::move(errorIfNull));
        }
    }

    // Optional hooks: progress (0..1), download bytes, and a blocking-wait step
    // (called repeatedly by WaitForCompletion; should move the work on).
    void SetProgressCallback(std::function<float()> progress) const;
    void SetDownloadProgressCallback(std::function<DownloadStatus()> download) const;
    void SetWaitForCompletionCallback(std::function<void()> step) const;

private:
    friend class ProviderOperation;
    explicit ProvideHandle(std::weak_ptr<ProviderOperation> op, uint32_t generation)
        : op_(std::move(op)), generation_(generation) {}
    std::shared_ptr<ProviderOperation> Lock() const;
    std::weak_ptr<ProviderOperation> op_;
    uint32_t generation_ = 0;
};

class IResourceProvider {
public:
    virtual ~IResourceProvider() = default;
    virtual const std::string& ProviderId() const = 0;
    virtual bool CanProvide(const ResourceType& type, const IResourceLocation& location) const = 0;
    virtual void Provide(ProvideHandle handle) = 0;
    // Called when the last reference to a provided result goes.
    virtual void Release(const IResourceLocation& location, const std::any& asset) = 0;
};

// Convenience base: the id is "<namespace>.<ClassName>"; accepts any type.
class ResourceProviderBase : public IResourceProvider {
public:
    explicit ResourceProviderBase(std::string providerId) : id_(std::move(providerId)) {}
    const std::string& ProviderId() const override { return id_; }
    bool CanProvide(const ResourceType&, const IResourceLocation&) const override { return true; }
    void Release(const IResourceLocation&, const std::any&) override {}

private:
    std::string id_;
};

using ProviderPtr = std::shared_ptr<IResourceProvider>;
using InternalIdTransform = std::function<std::string(const IResourceLocation&)>;

class ResourceManager {
public:
    ResourceManager();
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Providers, matched to a location by its provider id (exact id first, then the
    // first provider whose id the location's id starts with: catalogs may add suffixes).
    void AddProvider(ProviderPtr provider);
    const std::vector<ProviderPtr>& ResourceProviders() const { return providers_; }
    IResourceProvider* GetResourceProvider(const ResourceType& type, const IResourceLocation& location) const;

    // The internal-id transform hook; every provider reads ids through TransformInternalId.
    void SetInternalIdTransformFunc(InternalIdTransform transform) { transform_ = std::move(transform); }
    const InternalIdTransform& InternalIdTransformFunc() const { return transform_; }
    // The hook's result (or the raw id) with {tokens} resolved.
    std::string TransformInternalId(const IResourceLocation& location) const;
    // Optional: the CRC a bundle file read from the device must have, given its location,
    // the resolved id and the location's own CRC (0: no check). An application whose
    // transform sends a bundle to the copy shipped inside it checks that copy against
    // the built-in catalog's CRC. Without a hook the location's CRC is used.
    using LocalBundleCrcFunc = std::function<uint32_t(const IResourceLocation&, const std::string& id, uint32_t crc)>;
    void SetLocalBundleCrcFunc(LocalBundleCrcFunc func) { localBundleCrc_ = std::move(func); }
    uint32_t LocalBundleCrc(const IResourceLocation& location, const std::string& id, uint32_t crc) const {
        return localBundleCrc_ ? localBundleCrc_(location, id, crc) : crc;
    }
    InternalIdResolver& Resolver() { return resolver_; }
    const InternalIdResolver& Resolver() const { return resolver_; }

    // Provides one location as `type`. Shares the operation of a location that is
    // already being provided or held (one more reference). Never returns an invalid
    // handle: a missing provider gives a failed operation.
    AsyncOperationHandle ProvideResource(const LocationPtr& location, const ResourceType& type);
    AsyncOperationHandle ProvideResource(const LocationPtr& location) {
        return ProvideResource(location, location ? location->ResourceType() : types::Object);
    }
    // Provides every location; done when all are done (failed when any failed), result:
    // std::vector<std::any> of the results in order.
    AsyncOperationHandle ProvideResources(const LocationList& locations);
    // Groups existing handles (the group takes over one reference of each).
    AsyncOperationHandle CreateGroupOperation(std::vector<AsyncOperationHandle> handles, std::string name = "Group");
    // A finished operation (for failures found before any work starts, or ready values).
    AsyncOperationHandle CreateCompletedOperation(std::any result, std::string error, engine::Object* object = nullptr);
    // Starts a custom operation and returns its handle (the handle owns the first reference).
    AsyncOperationHandle StartOperation(std::shared_ptr<OperationBase> op);

    // Per-frame work: raises queued completion events, runs pollers. Main thread.
    void Update();
    // Work that must be moved on each frame and during blocking waits (transfers,
    // worker results). Returns an id for RemovePoller.
    using Poller = std::function<void()>;
    uint64_t AddPoller(Poller poller);
    void RemovePoller(uint64_t id);
    void RunPollers();

    size_t OperationCacheCount() const { return cache_.size(); }
    size_t LiveOperationCount() const { return live_.size(); }

    // Internal: bookkeeping used by operations and handles.
    static std::shared_ptr<OperationBase> OperationOf(const AsyncOperationHandle& handle) { return handle.Lock(); }
    void QueueNotify(const std::shared_ptr<OperationBase>& op);
    void ReleaseOperation(OperationBase& op);
    void RemoveFromCache(const std::string& key, const OperationBase* op);

private:
    std::vector<ProviderPtr> providers_;
    InternalIdTransform transform_;
    LocalBundleCrcFunc localBundleCrc_;
    InternalIdResolver resolver_;
    std::unordered_map<std::string, std::weak_ptr<OperationBase>> cache_;
    std::unordered_map<const OperationBase*, std::shared_ptr<OperationBase>> live_;
    std::vector<std::shared_ptr<OperationBase>> notify_;
    std::vector<std::pair<uint64_t, Poller>> pollers_;
    uint64_t nextPoller_ = 1;
    bool updating_ = false;
};

}  // namespace content
