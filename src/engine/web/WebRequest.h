#pragma once
// engine::WebRequest: one HTTP request and everything its caller reads back.
//
//   auto req = engine::WebRequest::Get("https://cdn.example/catalog.json");
//   req->SetRequestHeader("User-Agent", "Norvik client");
//   req->SetTimeout(10);
//   req->Send();                       // WebClient::Default(); returns at once
//   ... once per frame: WebClient::PollDefault(), then
//   if (req->isDone()) { if (!req->isNetworkError() && !req->isHttpError()) use(req->text()); }
//
// Requests are shared objects used from the main thread. The client holds them
// weakly: dropping the last reference while the transfer runs aborts it.
// Everything read below changes only in WebClient::Poll() or Wait(), never in
// between, so a routine sees one consistent state per frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/web/DownloadHandler.h"
#include "engine/web/UploadHandler.h"

namespace engine {

class WebClient;

namespace detail {
class WebTransfer;
}

enum class WebResult {
    InProgress,           // not sent, or in flight
    Success,              // a whole reply arrived (any status code; see isHttpError)
    ConnectionError,      // no connection, name resolution, TLS, timeout, abort, refused redirect
    ProtocolError,        // a whole reply with a status code of 400 or more
    DataProcessingError,  // the download handler failed or the body exceeded its limit
};

const char* WebResultName(WebResult result);

class WebRequest : public std::enable_shared_from_this<WebRequest> {
    struct Private {};

public:
    using CompletedCallback = std::function<void(const std::shared_ptr<WebRequest>&)>;

    // A request with no handlers. `method` is any HTTP method token ("GET", "PUT", "PURGE" ...).
    static std::shared_ptr<WebRequest> Create(std::string url, std::string method = "GET");
    // Ready-made requests with an in-memory download buffer.
    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Head(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType = {});
    static std::shared_ptr<WebRequest> Put(std::string url, std::string body, std::string contentType = {});
    static std::shared_ptr<WebRequest> PostForm(std::string url, const std::vector<MultipartFormSection>& sections);

    WebRequest(Private, std::string url, std::string method);
    ~WebRequest();  // aborts a transfer in flight
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // ---- set up (before Send; later changes are refused) ----
    const std::string& url() const { return url_; }
    base::Status SetUrl(std::string url);
    const std::string& method() const { return method_; }
    base::Status SetMethod(std::string method);

    // Request headers are sent in the order they were first set. Setting a name
    // again (any letter case) replaces its value in place. Names must be HTTP
    // tokens and values must not hold CR, LF or NUL: a header can never smuggle
    // another header or a second request into the stream.
    base::Status SetRequestHeader(std::string_view name, std::string_view value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    const WebHeaders& requestHeaders() const { return requestHeaders_; }

    void SetUploadHandler(std::optional<UploadHandler> upload);
    const std::optional<UploadHandler>& uploadHandler() const { return upload_; }

    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
    const std::shared_ptr<DownloadHandler>& downloadHandler() const { return download_; }
    template <typename T>
    T* downloadHandlerAs() const {
        return dynamic_cast<T*>(download_.get());
    }

    // Whole-request limit in seconds, redirects included; 0 means none.
    void SetTimeout(int seconds);
    int timeout() const { return timeoutSeconds_; }

    // Largest reply body this request accepts, in bytes; 0 (the default) leaves the
    // client's limit for its kind of handler. A reply past the limit (announced or
    // received) ends the request with a network error. The client's limit still
    // applies when it is the smaller one.
    void SetMaxBodyBytes(uint64_t bytes);
    uint64_t maxBodyBytes() const { return maxBodyBytes_; }

    // Runs on the main thread (in Poll() or Wait()) once the request is done,
    // after its final state is published. Cleared after the call.
    void SetOnCompleted(CompletedCallback callback);

    // ---- run ----
    base::Status Send();                   // on WebClient::Default()
    base::Status Send(WebClient& client);  // same as client.Send(shared_from_this())

    // Ends a request that was never sent as done with a network error and
    // `error`, for callers that refuse a request before it goes out (a bad
    // target, a refused header). Its completion callback runs at once. Returns
    // false, changing nothing, when the request was already sent or is done.
    bool FailUnsent(std::string error);

    // Stops the transfer. The request is done, with a network error
    // "Request aborted", once the transfer thread has let go of it (next Poll()
    // or Wait()); a request never sent is done at once. No-op when done.
    void Abort();

    // Blocks the calling thread until the request is done or `limit` has passed
    // (the transfer thread keeps moving bytes; nothing spins), then publishes the
    // request's state. Returns isDone(). A request never sent returns at once.
    bool Wait(std::chrono::milliseconds limit);

    // ---- read back (published state) ----
    bool isSent() const { return sent_; }
    bool isDone() const { return done_; }
    WebResult result() const { return result_; }
    // The transfer did not complete: no connection, name resolution, TLS,
    // timeout, abort, refused redirect, handler failure or size limit.
    bool isNetworkError() const { return result_ == WebResult::ConnectionError || result_ == WebResult::DataProcessingError; }
    // The reply's status code is 400 or more.
    bool isHttpError() const { return responseCode_ >= 400; }
    long responseCode() const { return responseCode_; }
    const std::string& error() const { return error_; }

    // Body from the download handler, once done (empty before, or when the handler keeps none).
    std::string_view data() const;
    std::string text() const { return std::string(data()); }

    // Headers of the final reply, available as soon as its head has arrived
    // (callers read "Content-Length" while the body is still coming).
    const WebHeaders& responseHeaders() const { return responseHeaders_; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;

    uint64_t uploadedBytes() const { return uploaded_; }
    uint64_t downloadedBytes() const { return downloaded_; }
    // 0..1; 1 once done successfully. The download fraction uses the announced
    // Content-Length and stays 0 while none is known.
    float uploadProgress() const;
    float downloadProgress() const;

private:
    friend class WebClient;

    base::Status CheckEditable(const char* what) const;
    base::Status StartOn(WebClient& client, std::shared_ptr<detail::WebTransfer> transfer);
    void FinishUnsent(WebResult result, std::string error);
    // Copies the transfer thread's state in. True when this call saw the request become done.
    bool Publish();
    void RunCompletion();

    std::string url_;
    std::string method_;
    WebHeaders requestHeaders_;
    std::optional<UploadHandler> upload_;
    std::shared_ptr<DownloadHandler> download_;
    int timeoutSeconds_ = 0;
    uint64_t maxBodyBytes_ = 0;
    CompletedCallback onCompleted_;

    std::shared_ptr<detail::WebTransfer> transfer_;
    uint64_t seenHeadersVersion_ = 0;
    bool sent_ = false;
    bool done_ = false;
    WebResult result_ = WebResult::InProgress;
    long responseCode_ = 0;
    std::string error_;
    WebHeaders responseHeaders_;
    uint64_t uploaded_ = 0;
    uint64_t uploadTotal_ = 0;
    uint64_t downloaded_ = 0;
    uint64_t downloadTotal_ = 0;
};

}  // namespace engine
