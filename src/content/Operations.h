/*
 * Defines the operations that run behind the package's handles, which differ in where the result
 * comes from: a provider, a set of other operations, a value known in advance, or a function. The
 * last two show the common shape: Execute begins the work, and a call to Complete settles result,
 * status and error, either at once or later. Operations that depend on others keep handles to
 * them, so what they depend on stays held for as long as they need it.
 */
#pragma once
// The package's built-in operation kinds (internal to src/content).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/AsyncOperation.h"
#include "content/ResourceManager.h"

namespace content {

// Provides one location through its provider, after its dependencies.
class ProviderOperation : public OperationBase {
public:
    ProviderOperation(ResourceManager& manager, LocationPtr location, ResourceType type, IResourceProvider* provider,
                      std::string cacheKey);
    float Progress() const override;
    DownloadStatus Download() const override;
    std::string DebugName() const override;
    void DriveOnce() override;

    const LocationPtr& location() const { return location_; }
    const ResourceType& type() const { return type_; }
    // A reference into the operation, valid only while the operation lives.
    const std::vector<std::any>& dependencyResults() const { return depResults_; }

    std::function<float()> progressFn;
    std::function<DownloadStatus()> downloadFn;
    std::function<void()> waitFn;

protected:
    void Execute() override;
    void Destroy() override;

private:
    void CallProvider();
    LocationPtr location_;
    ResourceType type_;
    IResourceProvider* provider_;
    std::string cacheKey_;
    AsyncOperationHandle deps_;
    std::vector<std::any> depResults_;
};

// Done when all of its operations are done.
class GroupOperation : public OperationBase {
public:
    GroupOperation(ResourceManager& manager, std::vector<AsyncOperationHandle> handles, std::string name);
    float Progress() const override;
    DownloadStatus Download() const override;
    std::string DebugName() const override { return name_; }
    void DriveOnce() override;
    const std::vector<AsyncOperationHandle>& handles() const { return handles_; }

protected:
    void Execute() override;
    void Destroy() override;

private:
    void Check();
    std::vector<AsyncOperationHandle> handles_;
    std::string name_;
    size_t remaining_ = 0;
};

// Wraps a result or an error known at creation, so a caller gets a handle even when there is
// nothing to wait for.
class CompletedOperation : public OperationBase {
public:
    CompletedOperation(ResourceManager& manager, std::any result, std::string error, engine::Object* object)
        : OperationBase(manager), value_(std::move(result)), errorText_(std::move(error)), object_(object) {}
    std::string DebugName() const override { return "CompletedOperation"; }

protected:
    void Execute() override {
        // An empty error text means success. It has to be tested before the line below moves the
        // string away.
        bool ok = errorText_.empty();
        Complete(std::move(value_), ok, std::move(errorText_), object_);
    }

private:
    std::any value_;
    std::string errorText_;
    engine::Object* object_;
};

// An operation whose work is a function: it starts `start` and completes itself
// when the function (or something it started) calls Complete. Used for chains.
class FunctionOperation : public OperationBase {
public:
    FunctionOperation(ResourceManager& manager, std::string name, std::function<void(FunctionOperation&)> start)
        : OperationBase(manager), name_(std::move(name)), start_(std::move(start)) {}
    std::string DebugName() const override { return name_; }
    // A finished operation reports 1 even when it failed; before that the hook decides, and
    // without a hook the answer is 0.
    float Progress() const override { return IsDone() ? 1.0f : (progressFn ? progressFn() : 0.0f); }
    DownloadStatus Download() const override {
        // Unlike Progress, this asks the hook even after completion.
        if (downloadFn) return downloadFn();
        return OperationBase::Download();
    }
    void DriveOnce() override {
        if (driveFn) driveFn();
        OperationBase::DriveOnce();
    }
    // Handles the operation holds while it lives (released with it).
    void Hold(AsyncOperationHandle handle) { held_.push_back(std::move(handle)); }

    // The hooks are stored in the operation itself, so one that captured a shared_ptr to it would
    // keep it alive for ever; capture a weak_ptr instead.
    std::function<float()> progressFn;
    std::function<DownloadStatus()> downloadFn;
    std::function<void()> driveFn;
    // InstantiateAsync puts the release of its instance here.
    std::function<void()> onDestroy;

protected:
    void Execute() override;
    void Destroy() override;

private:
    std::string name_;
    std::function<void(FunctionOperation&)> start_;
    std::vector<AsyncOperationHandle> held_;
};

}  // namespace content
