#pragma once
// The package's HTTP transport on the engine's HTTP client (engine::WebClient):
// each transfer is a GET whose download handler forwards the reply head and the
// body to the package as they arrive (on the client's transfer thread), and
// whose end is reported from Poll() on the main thread.
#include <memory>
#include <unordered_map>

#include "content/Transport.h"

namespace engine {
class WebClient;
class WebRequest;
}  // namespace engine

namespace content {

class EngineWebTransport : public Transport {
public:
    // Uses `client`, or the engine's process-wide client when null.
    explicit EngineWebTransport(engine::WebClient* client = nullptr);
    ~EngineWebTransport() override;

    std::shared_ptr<Transfer> Start(TransferRequest request, TransferEvents events) override;
    void Poll() override;
    size_t InFlight() const { return inflight_.size(); }

private:
    engine::WebClient* client_;
    // The client holds requests weakly: the transport keeps each one until it is done.
    std::unordered_map<const engine::WebRequest*, std::shared_ptr<engine::WebRequest>> inflight_;
    std::shared_ptr<bool> alive_;
};

}  // namespace content
