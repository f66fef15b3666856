#pragma once
// The progress of LuaTableText's asynchronous forms: the record a worker updates
// and the ParseResult and WriteResult views its caller polls.
#include <atomic>
#include <memory>
#include <string>

#include "base/Result.h"

namespace Common::Utils {

class LuaTableText;

namespace detail {
// Progress shared by a worker and the record its caller polls. Every field the
// caller reads while the worker runs is atomic; `ok` and `error` are written
// before `done` is released and read only after `done` is seen.
struct AsyncProgress {
    explicit AsyncProgress(double total) : total(static_cast<float>(total)) {}
    std::atomic<float> total;
    std::atomic<float> current{0.0f};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    bool ok = false;
    std::string error;

    // Called by the worker while it runs: moves current and progress, never done.
    void Report(double count);
    // Called once by the worker as its last act (or at once for a call that fails up front).
    void Finish(double count, base::Status status);
    void Wait() const;
};
}  // namespace detail

// Progress of one asynchronous parse. Total is the length of the text left
// after comment and whitespace removal; Current counts the characters scanned.
// IsDone turns true when the worker has ended, whatever the counts say; only
// then are Succeeded, Error and Obj meaningful.
class ParseResult {
public:
    ParseResult(std::shared_ptr<detail::AsyncProgress> progress, std::shared_ptr<LuaTableText> root);

    float Total() const { return progress_->total.load(std::memory_order_relaxed); }
    float Current() const { return progress_->current.load(std::memory_order_relaxed); }
    float Progress() const { return progress_->progress.load(std::memory_order_relaxed); }
    bool IsDone() const { return progress_->done.load(std::memory_order_acquire); }
    bool Succeeded() const { return IsDone() && progress_->ok; }
    // The failure text once done (empty on success or while running).
    std::string Error() const { return IsDone() ? progress_->error : std::string(); }
    // The parsed root; none until the worker has ended (the worker owns the tree
    // while it runs) and none after a failure.
    std::shared_ptr<LuaTableText> Obj() const;
    // Blocks until the worker has ended.
    void Wait() const { progress_->Wait(); }

private:
    std::shared_ptr<detail::AsyncProgress> progress_;
    std::shared_ptr<LuaTableText> root_;
};

// Progress of one asynchronous write. Total is the node's TotalWrite when the
// write started; Current counts the value lines written.
class WriteResult {
public:
    explicit WriteResult(std::shared_ptr<detail::AsyncProgress> progress);

    float Total() const { return progress_->total.load(std::memory_order_relaxed); }
    float Current() const { return progress_->current.load(std::memory_order_relaxed); }
    float Progress() const { return progress_->progress.load(std::memory_order_relaxed); }
    bool IsDone() const { return progress_->done.load(std::memory_order_acquire); }
    bool Succeeded() const { return IsDone() && progress_->ok; }
    std::string Error() const { return IsDone() ? progress_->error : std::string(); }
    void Wait() const { progress_->Wait(); }

private:
    std::shared_ptr<detail::AsyncProgress> progress_;
};

}  // namespace Common::Utils
