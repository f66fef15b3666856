/*
 * Lets a thread wait for a transfer's end or ask for its cancellation.
 */
#include "engine/web/WebTransfer.h"

#include "engine/web/ClientCore.h"

namespace engine {
namespace detail {

bool WebTransfer::WaitDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return doneChanged.wait_for(lock, limit, [this] { return state.done; });
}

void WebTransfer::RequestCancel() {
    // Set before the wake, so the woken thread can find it.
    cancelRequested.store(true);
    if (auto c = core.lock()) c->Wake();
}

}  // namespace detail
}  // namespace engine
