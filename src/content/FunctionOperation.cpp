// FunctionOperation: an operation whose work is a function that completes it.
#include "content/Operations.h"


namespace content {

void FunctionOperation::Execute() {
    if (!start_) {
        Complete(std::any{}, true, {});
        return;
    }
    try {
        auto start = std::move(start_);
        start(*this);
    } catch (const std::exception& e) {
        Complete(std::any{}, false, name_ + " failed: " + e.what());
    }
}

void FunctionOperation::Destroy() {
    if (onDestroy) {
        auto fn = std::move(onDestroy);
        fn();
    }
    for (auto& h : held_) h.Release();
    held_.clear();
}

}  // namespace content
