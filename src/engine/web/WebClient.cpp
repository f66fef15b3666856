/*
 * Pairs each request with a new transfer object holding a copy of the client's options, then
 * submits that transfer to the core. Poll() later copies results back into the requests and runs
 * their callbacks on the calling thread. The list of active requests has no lock, so Send() and
 * Poll() must stay on one thread.
 */
#include "engine/web/WebClient.h"

#include <algorithm>

#include "engine/core/BuildSettings.h"
#include "engine/web/ClientCore.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebTransfer.h"

namespace engine {

WebClient::WebClient(WebClientOptions options)
    : core_(std::make_shared<detail::ClientCore>()), options_(std::move(options)) {}

WebClient::~WebClient() {
    core_->Stop();
    // Requests still held elsewhere are done now; let them see it.
    Poll();
}

namespace {
std::unique_ptr<WebClient>& DefaultSlot() {
    static std::unique_ptr<WebClient> client;
    return client;
}
}  // namespace

WebClient& WebClient::Default() {
    auto& slot = DefaultSlot();
    if (!slot) slot = std::make_unique<WebClient>(WebClientOptions::FromSettings(BuildSettings{}));
    return *slot;
}

void WebClient::PollDefault() {
    // Looks at the slot without filling it, so polling alone never creates a client.
    if (auto& slot = DefaultSlot()) slot->Poll();
}

void WebClient::SetOptions(WebClientOptions options) { options_ = std::move(options); }

base::Status WebClient::Send(const std::shared_ptr<WebRequest>& request) {
    if (!request) return base::Fail("no request to send");
    auto transfer = std::make_shared<detail::WebTransfer>();
    transfer->options = options_;
    transfer->core = core_;
    // A request refused here was either sent earlier or has been finished by StartOn(), so it must
    // not enter active_.
    if (auto st = request->StartOn(*this, transfer); !st) return st;
    active_.push_back(request);
    core_->Submit(std::move(transfer));
    return base::Ok();
}

void WebClient::Poll() {
    std::vector<std::shared_ptr<WebRequest>> finished;
    for (auto& weak : active_) {
        auto request = weak.lock();
        if (request && request->Publish()) finished.push_back(std::move(request));
    }
    std::erase_if(active_, [](const std::weak_ptr<WebRequest>& weak) {
        auto request = weak.lock();
        return !request || request->isDone();
    });
    // Callbacks run last because one may call Send(), which grows active_ and would invalidate the
    // loop above.
    for (auto& request : finished) request->RunCompletion();
}

size_t WebClient::activeCount() const {
    return static_cast<size_t>(std::count_if(active_.begin(), active_.end(),
                                             [](const std::weak_ptr<WebRequest>& weak) { return !weak.expired(); }));
}

}  // namespace engine
