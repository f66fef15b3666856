#pragma once
// Operation handles.
//
// Every asynchronous thing the package does (a load, an instantiate, a catalog
// load, a size query, a download) is an operation. Callers hold it through an
// AsyncOperationHandle: a small value (a weak reference plus a generation).
// Copies are cheap; once the operation is released for the last time its
// generation moves on, so every copy still around reports IsValid() == false
// and reads as empty instead of touching a freed operation.
//
// Completion events run on the main thread: from the package's per-frame
// Update(), or at once when a callback subscribes to an operation that is
// already done. Operations are reference counted: each request that returned
// the handle holds one reference; Release() gives it back.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace content {

enum class AsyncOperationStatus { None, Succeeded, Failed };
const char* StatusName(AsyncOperationStatus status);

struct DownloadStatus {
    int64_t TotalBytes = 0;
    int64_t DownloadedBytes = 0;
    bool IsDone = false;
    float Percent() const {
        if (TotalBytes <= 0) return IsDone ? 1.0f : 0.0f;
        return static_cast<float>(static_cast<double>(DownloadedBytes) / static_cast<double>(TotalBytes));
    }
};

class OperationBase;
class ResourceManager;
class AsyncOperationHandle;
// One step of a blocking wait on `handle` (for operations that wait on others).
void DriveHandle(const AsyncOperationHandle& handle);

class AsyncOperationHandle {
public:
    AsyncOperationHandle() = default;

    bool IsValid() const;
    bool IsDone() const;  // false for an invalid handle
    AsyncOperationStatus Status() const;
    // The result value (empty for an invalid handle or a failed operation).
    const std::any& Result() const;
    template <typename T>
    const T* ResultAs() const {
        return std::any_cast<T>(&Result());
    }
    // The result as an engine object (assets, instances), or null.
    engine::Object* ResultObject() const;
    template <typename T>
    T* ResultObjectAs() const {
        return dynamic_cast<T*>(ResultObject());
    }
    float PercentComplete() const;
    DownloadStatus GetDownloadStatus() const;
    // Text of the failure ("" when none).
    std::string OperationException() const;
    std::string DebugName() const;
    int ReferenceCount() const;

    // Calls `callback` once when the operation completes; at once when it already has.
    void Completed(std::function<void(AsyncOperationHandle)> callback) const;
    // Blocks until the operation is done (driving the package meanwhile) or `limitSeconds`
    // pass. Completion callbacks of the operation run before it returns. True when done.
    bool WaitForCompletion(double limitSeconds = 60.0) const;

    // Adds a reference (a second holder); each Acquire needs its own Release.
    AsyncOperationHandle Acquire() const;
    // Gives back one reference. At zero the operation and its result are freed and
    // every copy of the handle becomes invalid. Releasing an invalid handle does nothing.
    void Release() const;

    friend bool operator==(const AsyncOperationHandle& a, const AsyncOperationHandle& b) {
        return a.generation_ == b.generation_ && !a.op_.owner_before(b.op_) && !b.op_.owner_before(a.op_);
    }

private:
    friend class OperationBase;
    friend class ResourceManager;
    friend void DriveHandle(const AsyncOperationHandle& handle);
    AsyncOperationHandle(std::weak_ptr<OperationBase> op, uint32_t generation)
        : op_(std::move(op)), generation_(generation) {}
    std::shared_ptr<OperationBase> Lock() const;

    std::weak_ptr<OperationBase> op_;
    uint32_t generation_ = 0;
};

// Base of all operations. Providers and the framework never derive from it
// directly: they complete a ProvideHandle. Main thread only.
class OperationBase : public std::enable_shared_from_this<OperationBase> {
public:
    explicit OperationBase(ResourceManager& manager) : manager_(&manager) {}
    virtual ~OperationBase() = default;
    OperationBase(const OperationBase&) = delete;
    OperationBase& operator=(const OperationBase&) = delete;

    bool IsDone() const { return done_; }
    AsyncOperationStatus Status() const { return status_; }
    const std::any& Result() const { return result_; }
    engine::Object* ResultObject() const { return resultObject_.get(); }
    const std::string& Error() const { return error_; }
    uint32_t Generation() const { return generation_; }
    int RefCount() const { return refCount_; }

    virtual float Progress() const { return done_ ? 1.0f : 0.0f; }
    virtual DownloadStatus Download() const { return {0, 0, done_}; }
    virtual std::string DebugName() const { return "Operation"; }

    // One step of a blocking wait: try to finish. Default: pump the package once.
    virtual void DriveOnce();

    AsyncOperationHandle Handle() { return AsyncOperationHandle(weak_from_this(), generation_); }

    // Completes the operation. A second call is ignored.
    void Complete(std::any result, bool success, std::string error, engine::Object* object = nullptr);
    // Runs `continuation` right when the operation completes (at once when it is done).
    // For chaining operations inside the package; user callbacks use Completed().
    void OnCompletedInternal(std::function<void(OperationBase&)> continuation);

    void AddCompletedCallback(std::function<void(AsyncOperationHandle)> callback);
    // Delivers the queued completion callbacks (from Update or a blocking wait).
    void DeliverCompleted();

    bool autoRelease = false;  // release the creator's reference after the completion callbacks ran

protected:
    friend class ResourceManager;
    friend class AsyncOperationHandle;
    virtual void Execute() = 0;   // starts the work; called once by ResourceManager::Start
    virtual void Destroy() {}     // frees what the operation holds when its last reference goes

public:
    ResourceManager& Manager() const { return *manager_; }

private:
    ResourceManager* manager_;
    bool done_ = false;
    bool notifyQueued_ = false;
    AsyncOperationStatus status_ = AsyncOperationStatus::None;
    std::any result_;
    engine::Handle<engine::Object> resultObject_;
    std::shared_ptr<engine::Object> resultKeepAlive_;
    std::string error_;
    uint32_t generation_ = 1;
    int refCount_ = 1;
    std::vector<std::function<void(AsyncOperationHandle)>> completed_;
    std::vector<std::function<void(OperationBase&)>> continuations_;
};

}  // namespace content
