#pragma once
// Internal to src/engine/web: the web client's transfer thread. It runs a libcurl
// multi handle; transfers arrive through Submit and leave, finished, through their
// WebTransfer record, which the main thread reads in WebClient::Poll.
#include <curl/curl.h>

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Result.h"
#include "engine/web/TransferJob.h"
#include "engine/web/WebTransfer.h"

namespace engine {
namespace detail {

class ClientCore : public std::enable_shared_from_this<ClientCore> {
public:
    ClientCore();
    ~ClientCore() { Stop(); }

    // Hands a transfer to the transfer thread. Any thread.
    void Submit(std::shared_ptr<WebTransfer> transfer);
    // Wakes the transfer thread (new work, a cancel). Any thread.
    void Wake();
    // Ends every transfer as aborted and joins the transfer thread. Main thread.
    void Stop();

private:
    void Run();
    void Start(std::shared_ptr<WebTransfer> transfer);
    base::Status Configure(TransferJob& job);
    void OnMessage(TransferJob& job, CURLcode code);
    // Follows the redirect the reply asked for, or finishes the job when it is refused.
    void FollowRedirect(TransferJob& job);
    // Why a reply that libcurl saw end is still incomplete (its length), or none.
    static std::optional<std::string> CutShort(const TransferJob& job, long status);
    void Finish(TransferJob& job, WebResult result, std::string error, bool aborted = false);
    void RemoveFromMulti(TransferJob& job);

    // Whether a reply with this status is a redirect the client follows itself.
    static bool IsFollowedRedirect(long code);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

    CURLM* multi_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebTransfer>> incoming_;  // guarded by mutex_
    bool stopping_ = false;                                // guarded by mutex_
    std::list<TransferJob> jobs_;                          // transfer thread only
};

}  // namespace detail
}  // namespace engine
