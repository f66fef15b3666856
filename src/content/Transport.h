#pragma once
// How the package moves bytes over HTTP. The package talks to this small
// interface; the engine's HTTP client implements it (EngineWebTransport), so
// there is one HTTP layer in the program.
//
// Threading: OnResponse and OnData may run on the client's transfer thread;
// OnDone runs on the main thread (from Poll, which the package calls each frame
// and during blocking waits). A transport keeps the events (and what their
// functions hold) alive until its transfer thread has let go of them, so a caller
// may drop a transfer, or go away itself, while bytes are still arriving.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace content {

struct TransferRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    int timeoutSeconds = 0;  // 0: none
    uint64_t maxBytes = 0;   // largest body accepted; 0: the client's limit
};

struct TransferEvents {
    // Status line and headers (lower-case names). Return false to abort.
    std::function<bool(int status, const std::vector<std::pair<std::string, std::string>>& headers)> onResponse;
    // A piece of the body. Return false to abort.
    std::function<bool(const char* data, size_t size)> onData;
    // The end: `networkOk` false for connection errors, timeouts and aborts.
    std::function<void(bool networkOk, int status, std::string error)> onDone;
};

class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void Abort() = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Only http:// and https:// URLs are accepted; others fail at once through onDone.
    virtual std::shared_ptr<Transfer> Start(TransferRequest request, TransferEvents events) = 0;
    // Moves transfers on and delivers finished ones (main thread).
    virtual void Poll() = 0;
};

}  // namespace content
