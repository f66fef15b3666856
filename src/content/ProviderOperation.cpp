// ProviderOperation: provides one location through its provider, after its dependencies.
#include "content/Operations.h"

#include "engine/core/Log.h"

namespace content {

ProviderOperation::ProviderOperation(ResourceManager& manager, LocationPtr location, ResourceType type,
                                     IResourceProvider* provider, std::string cacheKey)
    : OperationBase(manager),
      location_(std::move(location)),
      type_(std::move(type)),
      provider_(provider),
      cacheKey_(std::move(cacheKey)) {}

// Without dependencies the provider is called at once. Otherwise the call is made from the
// completion of the dependency group, and a failed group fails this operation without the provider
// being asked.
void ProviderOperation::Execute() {
    if (location_->HasDependencies()) {
        deps_ = Manager().ProvideResources(location_->Dependencies());
        auto depOp = ResourceManager::OperationOf(deps_);
        std::weak_ptr<OperationBase> weak = weak_from_this();
        const uint32_t generation = Generation();
        // Runs inside the dependency's completion, not a frame later.
        depOp->OnCompletedInternal([weak, generation](OperationBase& group) {
            auto self = std::static_pointer_cast<ProviderOperation>(weak.lock());
            if (!self || self->Generation() != generation || self->IsDone()) return;
            if (group.Status() != AsyncOperationStatus::Succeeded) {
                self->Complete(std::any{}, false,
                               "Dependency failed for " + self->location_->PrimaryKey() + ": " + group.Error());
                return;
            }
            // Copied into the operation, where the provider reads them through
            // ProvideHandle::DependencyResults().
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
    // Catches only what is thrown during the Provide() call itself. An exception from a callback
    // that the provider runs later doesn't pass through here.
    try {
        provider_->Provide(ProvideHandle(std::static_pointer_cast<ProviderOperation>(shared_from_this()), Generation()));
    } catch (const std::exception& e) {
        Complete(std::any{}, false, std::string("Provider ") + provider_->ProviderId() + " failed: " + e.what());
    }
}

// Dependencies and own work count half each: dependencies at 1.0 and own progress at 0.5 give
// 0.75. Without dependencies the own progress is the whole value.
float ProviderOperation::Progress() const {
    if (IsDone()) return 1.0f;
    float own = progressFn ? progressFn() : 0.0f;
    if (!deps_.IsValid()) return own;
    return (deps_.PercentComplete() + own) / 2.0f;
}

// Adds the bytes of the dependencies to the operation's own. IsDone is set from this operation,
// since finished dependencies don't yet mean that the asset is ready.
DownloadStatus ProviderOperation::Download() const {
    DownloadStatus s;
    if (deps_.IsValid()) s = deps_.GetDownloadStatus();
    if (downloadFn) {
        DownloadStatus own = downloadFn();
        s.TotalBytes += own.TotalBytes;
        s.DownloadedBytes += own.DownloadedBytes;
    }
    s.IsDone = IsDone();
    return s;
}

std::string ProviderOperation::DebugName() const {
    return "Resource<" + type_.name() + ">(" + location_->PrimaryKey() + ")";
}

// Dependencies are driven first, because the provider isn't called, and so can't have set a wait
// step, until they are done.
void ProviderOperation::DriveOnce() {
    if (deps_.IsValid() && !deps_.IsDone()) {
        DriveHandle(deps_);
        return;
    }
    if (waitFn) waitFn();
    OperationBase::DriveOnce();
}

// Leaves the cache first, then lets the provider release the result, and only then gives up the
// dependencies, since the asset may have come out of them. The provider is called only after a
// success, as a failed operation has no asset to give back.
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

}  // namespace content
