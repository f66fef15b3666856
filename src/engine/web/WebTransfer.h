#pragma once
// Internal: the part of a web request shared between the main thread and the
// client's transfer thread. Not for use outside src/engine/web.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/web/DownloadHandler.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"

namespace engine {

namespace detail {

class ClientCore;

// What the transfer thread has learnt so far; copied into the request by Publish().
struct TransferState {
    long code = 0;
    WebHeaders headers;        // of the final reply, once its head is complete
    uint64_t headersVersion = 0;
    uint64_t downloadTotal = 0;  // announced Content-Length, 0 when unknown
    bool done = false;
    WebResult result = WebResult::InProgress;
    std::string error;
};

class WebTransfer {
public:
    // Fixed before the transfer is handed to the client; read-only afterwards.
    std::string method;
    std::string url;
    WebHeaders headers;
    std::shared_ptr<const std::string> body;  // null: no body
    std::string bodyContentType;
    std::chrono::milliseconds timeout{0};  // 0: none
    uint64_t maxBodyBytes = 0;             // the request's own body limit; 0: the client's
    std::shared_ptr<DownloadHandler> handler;
    WebClientOptions options;
    std::weak_ptr<ClientCore> core;

    // Main thread -> transfer thread.
    std::atomic<bool> cancelRequested{false};
    void RequestCancel();

    // Transfer thread -> main thread.
    std::atomic<uint64_t> downloaded{0};
    std::atomic<uint64_t> uploaded{0};
    std::atomic<uint64_t> uploadTotal{0};

    std::mutex mutex;
    std::condition_variable doneChanged;
    TransferState state;  // guarded by mutex

    // Blocks until the transfer is done or `limit` has passed; true when done.
    bool WaitDone(std::chrono::milliseconds limit);
};

}  // namespace detail
}  // namespace engine
