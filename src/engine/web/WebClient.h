#pragma once
// engine::WebClient: the engine's HTTP client.
//
// One transfer thread per client runs a libcurl multi handle, so several
// transfers are in flight at once and connections to a host are reused. The
// main thread calls Poll() once per frame; that is where every request in
// flight is brought up to date (code, headers, byte counts, done) and where
// completion callbacks run, so code on the main thread always sees a request
// that changes only between frames.
//
// What every transfer gets:
//   - http and https only, also for redirects; redirects are followed by the
//     client itself (at most maxRedirects), never from https to http, and the
//     request's own headers go on only while the host stays the same;
//   - TLS verification always on, against the system CA store or `caFile`;
//   - compressed replies (gzip, deflate, br, zstd) inflated;
//   - reply bodies capped: maxBodyBytes for handlers that keep the body in
//     memory, maxFileBytes for the others;
//   - no signals (safe in a threaded process).
//
// The process-wide client (Default()) is what WebRequest::Send() uses. The
// engine's frame calls WebClient::PollDefault() once per frame.
//
// The transfer thread is detail::ClientCore (ClientCore.h, internal): its loop in
// ClientCore.cpp, the handle setup in TransferSetup.cpp, libcurl's callbacks in
// TransferCallbacks.cpp and redirects in TransferRedirects.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/web/WebClientOptions.h"

namespace engine {

class WebRequest;

namespace detail {
class ClientCore;
}


class WebClient {
public:
    explicit WebClient(WebClientOptions options = {});
    ~WebClient();  // aborts every transfer still in flight and joins the transfer thread
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The process-wide client, created on first use with the options of
    // FromSettings(BuildSettings{}) (environment and defaults); the boot code
    // hands it the loaded settings with SetOptions(FromSettings(settings)).
    // Like the rest of the client: main thread only.
    static WebClient& Default();
    // Poll() on the process-wide client when it exists; for the frame loop.
    static void PollDefault();

    // Options for transfers sent from now on. Main thread.
    void SetOptions(WebClientOptions options);
    const WebClientOptions& options() const { return options_; }

    // Hands the request to the transfer thread. The client holds the request
    // weakly: dropping the last reference aborts the transfer. A request that
    // cannot be sent (bad URL, unsupported scheme) is done at once with a
    // network error, and the error is returned as well; sending a request twice
    // is an error that leaves it unchanged.
    base::Status Send(const std::shared_ptr<WebRequest>& request);

    // Main thread, once per frame: publishes the state of every request in
    // flight and runs completion callbacks of those that finished.
    void Poll();

    // Requests sent and not yet seen done by Poll() (dropped ones excluded).
    size_t activeCount() const;

private:
    std::shared_ptr<detail::ClientCore> core_;
    WebClientOptions options_;
    std::vector<std::weak_ptr<WebRequest>> active_;
};

}  // namespace engine
