// GroupOperation: done when all of its operations are done.
#include "content/Operations.h"

#include "base/Strings.h"

namespace content {

GroupOperation::GroupOperation(ResourceManager& manager, std::vector<AsyncOperationHandle> handles, std::string name)
    : OperationBase(manager), handles_(std::move(handles)), name_(std::move(name)) {}

// Counts every handle before subscribing, so a callback that runs during the loop cannot finish
// the group early: with three handles, one immediate completion leaves 2. Handles without an
// operation are counted off directly.
void GroupOperation::Execute() {
    remaining_ = handles_.size();
    if (remaining_ == 0) {
        Complete(std::vector<std::any>{}, true, {});
        return;
    }
    std::weak_ptr<OperationBase> weak = weak_from_this();
    // A callback acts only while the group still has the generation it started with, so a late one
    // cannot touch a later use of the object.
    const uint32_t generation = Generation();
    for (auto& h : handles_) {
        auto op = ResourceManager::OperationOf(h);
        if (!op) {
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
    // Needed when no handle had an operation, as then no callback will ever call Check.
    Check();
}

void GroupOperation::Check() {
    if (IsDone() || remaining_ > 0) return;
    std::vector<std::any> results;
    results.reserve(handles_.size());
    std::vector<std::string> errors;
    bool ok = true;
    // Results keep the order of the handles. A released handle adds an empty value, so later
    // positions do not shift.
    for (const auto& h : handles_) {
        if (!h.IsValid()) {
            ok = false;
            errors.push_back("an operation of the group was released early");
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
    // The mean over all handles, where a released one counts as finished: one at 0.5 and one
    // released give 0.75.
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
    // Comes from the group itself, not from its parts.
    s.IsDone = IsDone();
    return s;
}

// Drives only the first unfinished operation per call, so a waiting caller must call repeatedly.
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
    for (auto& h : handles_) h.Release();
    handles_.clear();
}

}  // namespace content
