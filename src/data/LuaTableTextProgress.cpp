/*
 * Carries a worker's counts and final outcome to callers that poll or wait: the worker stores the
 * counts as it goes, then publishes the outcome by setting done last, which readers check first.
 */
#include "data/LuaTableTextProgress.h"

#include <utility>

namespace Common::Utils {

namespace detail {

void AsyncProgress::Report(double count) {
    current.store(static_cast<float>(count), std::memory_order_relaxed);
    float t = total.load(std::memory_order_relaxed);
    if (t != 0.0f) {
        float p = static_cast<float>(count / t);
        progress.store(p > 1.0f ? 1.0f : p, std::memory_order_relaxed);
    }
}

void AsyncProgress::Finish(double count, base::Status status) {
    Report(count);
    ok = status.ok();
    if (!ok) {
        error = status.error();
    } else {
        // With a total of 0, Report leaves progress at 0, so a successful empty run reaches 1 only
        // here.
        progress.store(1.0f, std::memory_order_relaxed);
    }
    done.store(true, std::memory_order_release);
    done.notify_all();
}

void AsyncProgress::Wait() const {
    while (!done.load(std::memory_order_acquire)) done.wait(false, std::memory_order_acquire);
}

}  // namespace detail

ParseResult::ParseResult(std::shared_ptr<detail::AsyncProgress> progress, std::shared_ptr<LuaTableText> root)
    : progress_(std::move(progress)), root_(std::move(root)) {}

std::shared_ptr<LuaTableText> ParseResult::Obj() const {
    // IsDone must come first: ok is a plain field that the worker may still be writing.
    if (!IsDone() || !progress_->ok) return nullptr;
    return root_;
}

WriteResult::WriteResult(std::shared_ptr<detail::AsyncProgress> progress) : progress_(std::move(progress)) {}

}  // namespace Common::Utils
