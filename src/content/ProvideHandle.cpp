// ProvideHandle: what a provider sees of the operation it provides for.
#include "content/ResourceManager.h"

#include "content/Operations.h"

namespace content {

// The other methods reach the operation through this. A handle goes stale when its operation is
// destroyed or when the generation has moved on, which means that the object now serves another
// request.
std::shared_ptr<ProviderOperation> ProvideHandle::Lock() const {
    auto op = op_.lock();
    if (!op || op->Generation() != generation_) return nullptr;
    return op;
}

bool ProvideHandle::IsValid() const { return Lock() != nullptr; }

const IResourceLocation& ProvideHandle::Location() const { return *LocationPointer(); }

const LocationPtr& ProvideHandle::LocationPointer() const {
    // Static, so the returned reference stays valid, and not null, so Location() can dereference
    // it even on a stale handle.
    static const LocationPtr none = std::make_shared<ResourceLocationBase>("", "", "", types::Object);
    auto op = Lock();
    return op ? op->location() : none;
}

const ResourceType& ProvideHandle::Type() const {
    auto op = Lock();
    return op ? op->type() : types::Object;
}

// Has no fallback, unlike the other accessors: call it only on a handle that is known to be valid.
ResourceManager& ProvideHandle::Manager() const {
    auto op = Lock();
    return op->Manager();
}

const std::vector<std::any>& ProvideHandle::DependencyResults() const {
    static const std::vector<std::any> none;
    auto op = Lock();
    return op ? op->dependencyResults() : none;
}

// On a stale handle the result is dropped, so a provider may answer after its request was
// released.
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

}  // namespace content
