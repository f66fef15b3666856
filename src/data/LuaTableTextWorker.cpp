// Worker threads: each node runs at most one asynchronous operation at a time on a
// thread of its own, and tells whether it or a node above it is busy.
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "data/LuaTableText.h"

namespace Common::Utils {

void LuaTableText::RunWorker(std::shared_ptr<detail::AsyncProgress> progress, std::function<WorkerOutcome()> job) {
    // One worker per node at a time: a new operation first waits for the last.
    WaitForWorker();
    workerRunning_.store(true, std::memory_order_release);
    try {
        thread_ = std::thread([this, progress, job = std::move(job)] {
            auto [ticks, status] = job();
            // The tree is released before the record turns done, so whoever sees
            // IsDone also sees this node free (IsWorkerRunning false). After
            // Finish the worker touches nothing of the node.
            workerRunning_.store(false, std::memory_order_release);
            progress->Finish(ticks, std::move(status));
        });
    } catch (const std::system_error& e) {
        workerRunning_.store(false, std::memory_order_release);
        progress->Finish(0, base::Fail(std::string("cannot start a worker thread: ") + e.what()));
    }
}

bool LuaTableText::IsWorkerRunning() const { return workerRunning_.load(std::memory_order_acquire); }

LuaTableText::WorkerState LuaTableText::Thread() const {
    if (IsWorkerRunning()) return WorkerState::Running;
    return thread_.joinable() ? WorkerState::Finished : WorkerState::None;
}

bool LuaTableText::IsBusy() const {
    if (IsWorkerRunning()) return true;
    for (auto n = Updater(); n; n = n->Updater()) {
        if (n->IsWorkerRunning()) return true;
    }
    return false;
}

void LuaTableText::WaitForWorker() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace Common::Utils
