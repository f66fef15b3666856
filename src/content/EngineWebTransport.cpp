/*
 * Runs the package's transfers as GET requests on an engine web client. Start wires each request
 * to one shared TransferEvents: the download handler feeds it the reply head and body, and the
 * completion callback reports the end. The transport keeps a strong reference to each request
 * until it completes or fails to send, while the Transfer given to the caller holds a weak one.
 */
#include "content/EngineWebTransport.h"

#include "engine/web/DownloadHandler.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"

namespace content {

namespace {

// Forwards the reply to the package's events (transfer thread).
class EventsHandler final : public engine::DownloadHandler {
public:
    explicit EventsHandler(std::shared_ptr<const TransferEvents> events) : events_(std::move(events)) {}
    base::Status Begin(const engine::WebResponseHead& head) override {
        // The status is kept for the refusal text. A reply without headers is passed on with a
        // shared empty set, so the callback receives a valid reference either way.
        status_ = static_cast<int>(head.code);
        if (events_->onResponse) {
            static const engine::WebHeaders none;
            if (!events_->onResponse(status_, head.headers ? *head.headers : none))
                return base::Fail("reply refused (status " + std::to_string(status_) + ")");
        }
        return base::Ok();
    }
    base::Status Receive(std::string_view bytes) override {
        // A false return from onData becomes a failed Status, which is how the package stops a
        // body midway; without a callback the bytes are dropped.
        if (events_->onData && !events_->onData(bytes.data(), bytes.size())) return base::Fail("body refused");
        return base::Ok();
    }

private:
    std::shared_ptr<const TransferEvents> events_;
    int status_ = 0;
};

class WebTransfer final : public Transfer {
public:
    explicit WebTransfer(std::weak_ptr<engine::WebRequest> request) : request_(std::move(request)) {}
    void Abort() override {
        // Once the request is gone the lock fails, so aborting a finished transfer does nothing.
        if (auto r = request_.lock()) r->Abort();
    }

private:
    std::weak_ptr<engine::WebRequest> request_;
};

}  // namespace

EngineWebTransport::EngineWebTransport(engine::WebClient* client)
    : client_(client ? client : &engine::WebClient::Default()), alive_(std::make_shared<bool>(true)) {}

EngineWebTransport::~EngineWebTransport() {
    *alive_ = false;
    for (auto& [ptr, req] : inflight_) req->Abort();
    inflight_.clear();
}

std::shared_ptr<Transfer> EngineWebTransport::Start(TransferRequest request, TransferEvents events) {
    auto owned = std::make_shared<TransferEvents>(std::move(events));
    auto req = engine::WebRequest::Create(request.url, "GET");
    for (const auto& [name, value] : request.headers) (void)req->SetRequestHeader(name, value);
    req->SetTimeout(request.timeoutSeconds);
    req->SetMaxBodyBytes(request.maxBytes);
    req->SetDownloadHandler(std::make_shared<EventsHandler>(owned));
    std::weak_ptr<bool> alive = alive_;
    auto fired = std::make_shared<bool>(false);  // onDone runs once, however the end is reported
    // The request comes in as an argument and is not captured, because a callback stored in the
    // request that also owned it would keep it alive forever.
    req->SetOnCompleted([this, alive, owned, fired](const std::shared_ptr<engine::WebRequest>& done) {
        if (alive.expired() || *fired) return;
        *fired = true;
        std::shared_ptr<engine::WebRequest> keep = done;  // the map entry may be the last reference
        inflight_.erase(done.get());
        if (owned->onDone) {
            bool networkOk = !done->isNetworkError();
            owned->onDone(networkOk, static_cast<int>(done->responseCode()), done->error());
        }
    });
    // The entry must exist before Send, since a completion reported inside Send erases it.
    inflight_.emplace(req.get(), req);
    auto transfer = std::make_shared<WebTransfer>(req);
    base::Status sent = client_->Send(req);
    // Covers a send that failed without reporting completion. In that case onDone runs before
    // Start has returned the transfer to the caller.
    if (!sent && !*fired) {
        *fired = true;
        inflight_.erase(req.get());
        if (owned->onDone) owned->onDone(false, 0, sent.error());
    }
    return transfer;
}

void EngineWebTransport::Poll() { client_->Poll(); }

}  // namespace content
