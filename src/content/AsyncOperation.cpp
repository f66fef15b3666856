/*
 * Gives handles their reading, waiting and releasing, and operations their path to completion.
 * Handle calls go through Lock(), which turns a stale handle into an empty answer. Complete()
 * stores the outcome, runs the internal continuations on the spot and queues the operation with
 * the manager when user callbacks or an automatic release are due; DeliverCompleted() then does
 * both. A blocking wait pumps the package until the operation is done and delivers the callbacks
 * itself instead of waiting for the queue.
 */
#include "content/AsyncOperation.h"

#include <chrono>
#include <thread>

#include "content/ResourceManager.h"
#include "engine/core/Log.h"

namespace content {

const char* StatusName(AsyncOperationStatus status) {
    switch (status) {
        case AsyncOperationStatus::None: return "None";
        case AsyncOperationStatus::Succeeded: return "Succeeded";
        case AsyncOperationStatus::Failed: return "Failed";
    }
    return "None";
}

namespace {
// Result() returns a reference, so the empty value needs static storage to stay valid after the
// call.
const std::any& EmptyAny() {
    static const std::any empty;
    return empty;
}
}  // namespace

// A live pointer is not enough: the operation may still exist after its last release, and only an
// unchanged generation shows that this handle still refers to it.
std::shared_ptr<OperationBase> AsyncOperationHandle::Lock() const {
    auto op = op_.lock();
    if (!op || op->Generation() != generation_) return nullptr;
    return op;
}

bool AsyncOperationHandle::IsValid() const { return Lock() != nullptr; }

bool AsyncOperationHandle::IsDone() const {
    auto op = Lock();
    return op && op->IsDone();
}

AsyncOperationStatus AsyncOperationHandle::Status() const {
    auto op = Lock();
    return op ? op->Status() : AsyncOperationStatus::None;
}

const std::any& AsyncOperationHandle::Result() const {
    auto op = Lock();
    return op ? op->Result() : EmptyAny();  // the operation outlives the call: the manager holds it
}

engine::Object* AsyncOperationHandle::ResultObject() const {
    auto op = Lock();
    return op ? op->ResultObject() : nullptr;
}

float AsyncOperationHandle::PercentComplete() const {
    auto op = Lock();
    return op ? op->Progress() : 0.0f;
}

DownloadStatus AsyncOperationHandle::GetDownloadStatus() const {
    auto op = Lock();
    return op ? op->Download() : DownloadStatus{};
}

std::string AsyncOperationHandle::OperationException() const {
    auto op = Lock();
    return op ? op->Error() : std::string();
}

std::string AsyncOperationHandle::DebugName() const {
    auto op = Lock();
    return op ? op->DebugName() : std::string("InvalidHandle");
}

int AsyncOperationHandle::ReferenceCount() const {
    auto op = Lock();
    return op ? op->RefCount() : 0;
}

void AsyncOperationHandle::Completed(std::function<void(AsyncOperationHandle)> callback) const {
    if (!callback) return;
    auto op = Lock();
    if (!op) {
        engine::Log::Warning("Completed subscribed on an invalid operation handle");
        return;
    }
    op->AddCompletedCallback(std::move(callback));
}

bool AsyncOperationHandle::WaitForCompletion(double limitSeconds) const {
    auto op = Lock();
    if (!op) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    // Counts rounds for the back-off: the first 100 sleep 50 microseconds each, about 5 ms in all,
    // later ones 1 ms.
    int idle = 0;
    while (!op->IsDone()) {
        // Pumping comes before the clock check, so a limit of 0 still gets one step and returns
        // true if that step finishes the work.
        op->DriveOnce();
        if (op->IsDone()) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        // Transfers and file reads run elsewhere; back off gently instead of spinning.
        std::this_thread::sleep_for(std::chrono::microseconds(idle < 100 ? 50 : 1000));
        ++idle;
    }
    if (!op->IsDone()) return false;
    // This empties the callback list, so a notice already queued by Complete() finds no callback
    // to run twice.
    op->DeliverCompleted();
    return true;
}

// The count lives in the operation, not in the handle: the returned copy has the same generation
// and compares equal to this one.
AsyncOperationHandle AsyncOperationHandle::Acquire() const {
    auto op = Lock();
    if (!op) return {};
    ++op->refCount_;
    return *this;
}

void AsyncOperationHandle::Release() const {
    auto op = Lock();
    if (!op) return;
    op->Manager().ReleaseOperation(*op);
}

void OperationBase::DriveOnce() { manager_->RunPollers(); }

void OperationBase::Complete(std::any result, bool success, std::string error, engine::Object* object) {
    if (done_) return;
    // Set before the continuations run, so a nested Complete() returns at once and a continuation
    // added meanwhile runs directly instead of joining a list being walked.
    done_ = true;
    status_ = success ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
    result_ = std::move(result);
    resultObject_ = engine::Handle<engine::Object>(object);
    error_ = std::move(error);
    auto continuations = std::move(continuations_);
    continuations_.clear();
    auto self = shared_from_this();  // a continuation may release the last reference
    for (auto& c : continuations) c(*this);
    if (!completed_.empty() || autoRelease) manager_->QueueNotify(self);
}

void OperationBase::OnCompletedInternal(std::function<void(OperationBase&)> continuation) {
    if (done_) {
        continuation(*this);
        return;
    }
    continuations_.push_back(std::move(continuation));
}

// A subscriber arriving after completion runs inside this call, and so before earlier callbacks
// that still wait for delivery.
void OperationBase::AddCompletedCallback(std::function<void(AsyncOperationHandle)> callback) {
    if (done_) {
        try {
            callback(Handle());
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Exception, "Completed callback failed: {0}", e.what());
        }
        return;
    }
    completed_.push_back(std::move(callback));
}

void OperationBase::DeliverCompleted() {
    notifyQueued_ = false;
    auto self = shared_from_this();
    auto callbacks = std::move(completed_);
    completed_.clear();
    // Remembered because a callback may release the operation; the callbacks after it are then
    // dropped, and the automatic release is skipped.
    const uint32_t generation = generation_;
    for (auto& cb : callbacks) {
        if (generation_ != generation) break;  // released by an earlier callback
        try {
            cb(Handle());
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Exception, "Completed callback failed: {0}", e.what());
        }
    }
    if (autoRelease && generation_ == generation) {
        // Cleared first, so a second delivery cannot give back the same reference again.
        autoRelease = false;
        manager_->ReleaseOperation(*this);
    }
}

void DriveHandle(const AsyncOperationHandle& handle) {
    if (auto op = handle.Lock()) {
        if (!op->IsDone()) op->DriveOnce();
    }
}

}  // namespace content
