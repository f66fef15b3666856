/*
 * Takes one HTTP request from editable set-up through running to done. StartOn() copies the set-up
 * into a transfer object shared with the transfer thread; from then on the setters guarded by
 * CheckEditable() refuse changes, and Publish() brings results back, under the transfer's mutex
 * except for the atomic byte counts. FinishUnsent() is the other way to done, for requests that
 * never got a transfer. Both ways end in RunCompletion(), which must come after the final state is
 * set.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>

#include "base/Strings.h"
#include "engine/core/Log.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebTransfer.h"

namespace engine {

namespace {

// RFC 9110 token characters.
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

bool IsToken(std::string_view text) {
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool IsSafeHeaderValue(std::string_view value) {
    // The length 3 is spelled out because a view made from the bare literal would end at the NUL
    // and never look for it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && base::ToLower(a) == base::ToLower(b);
}

}  // namespace

const char* WebResultName(WebResult result) {
    switch (result) {
        case WebResult::InProgress: return "InProgress";
        case WebResult::Success: return "Success";
        case WebResult::ConnectionError: return "ConnectionError";
        case WebResult::ProtocolError: return "ProtocolError";
        case WebResult::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

// ---------------------------------------------------------------------------
// Creation

WebRequest::WebRequest(Private, std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

WebRequest::~WebRequest() {
    if (transfer_) transfer_->RequestCancel();
}

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
    // make_shared needs a public constructor, so the Private tag is what keeps other code from
    // building a request directly. Shared ownership matters: Send() and RunCompletion() call
    // shared_from_this().
    return std::make_shared<WebRequest>(Private{}, std::move(url), std::move(method));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto request = Create(std::move(url), "GET");
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    auto request = Create(std::move(url), "HEAD");
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto request = Create(std::move(url), "POST");
    request->SetUploadHandler(UploadHandler(std::move(body), std::move(contentType)));
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string url, std::string body, std::string contentType) {
    auto request = Create(std::move(url), "PUT");
    request->SetUploadHandler(UploadHandler(std::move(body), std::move(contentType)));
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
    return request;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const std::vector<MultipartFormSection>& sections) {
    auto request = Create(std::move(url), "POST");
    request->SetUploadHandler(BuildMultipartForm(sections));
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
    return request;
}

// ---------------------------------------------------------------------------
// Set-up

base::Status WebRequest::CheckEditable(const char* what) const {
    if (sent_ || done_) return base::Fail(std::string("cannot change the ") + what + " of a request already sent");
    return base::Ok();
}

base::Status WebRequest::SetUrl(std::string url) {
    if (auto st = CheckEditable("URL"); !st) return st;
    url_ = std::move(url);
    return base::Ok();
}

base::Status WebRequest::SetMethod(std::string method) {
    if (auto st = CheckEditable("method"); !st) return st;
    if (!IsToken(method)) return base::Fail("invalid HTTP method");
    method_ = std::move(method);
    return base::Ok();
}

base::Status WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (auto st = CheckEditable("headers"); !st) return st;
    if (!IsToken(name)) {
        Log::Warning("Refused a request header with an invalid name");
        return base::Fail("invalid header name");
    }
    if (!IsSafeHeaderValue(value)) {
        // The value may be a secret: only the name goes to the log.
        Log::Format(LogLevel::Warning, "Refused request header {0}: its value holds a line break or NUL", name);
        return base::Fail("invalid value for header " + std::string(name));
    }
    // A repeated name keeps its first position and spelling: setting "Accept" and then "accept"
    // leaves one "Accept" entry with the second value.
    for (auto& [key, existing] : requestHeaders_) {
        if (SameName(key, name)) {
            existing = std::string(value);
            return base::Ok();
        }
    }
    requestHeaders_.emplace_back(std::string(name), std::string(value));
    return base::Ok();
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    return FindHeader(requestHeaders_, name);
}

void WebRequest::SetUploadHandler(std::optional<UploadHandler> upload) {
    if (CheckEditable("upload handler")) upload_ = std::move(upload);
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    if (CheckEditable("download handler")) download_ = std::move(handler);
}

void WebRequest::SetTimeout(int seconds) {
    // Negative values become 0, which means no limit: SetTimeout(-5) acts like SetTimeout(0).
    if (CheckEditable("timeout")) timeoutSeconds_ = std::max(0, seconds);
}

void WebRequest::SetMaxBodyBytes(uint64_t bytes) {
    if (CheckEditable("body limit")) maxBodyBytes_ = bytes;
}

// Not guarded by CheckEditable(), so a callback may still be set or replaced while the request is
// in flight.
void WebRequest::SetOnCompleted(CompletedCallback callback) { onCompleted_ = std::move(callback); }

// ---------------------------------------------------------------------------
// Running

base::Status WebRequest::Send() { return Send(WebClient::Default()); }

base::Status WebRequest::Send(WebClient& client) { return client.Send(shared_from_this()); }

base::Status WebRequest::StartOn(WebClient& client, std::shared_ptr<detail::WebTransfer> transfer) {
    (void)client;
    if (sent_ || done_) return base::Fail("request already sent: " + url_);
    // Set before the checks below, so a request they refuse also counts as sent and cannot be sent
    // again.
    sent_ = true;
    if (!IsToken(method_)) {
        FinishUnsent(WebResult::ConnectionError, "invalid HTTP method");
        return base::Fail(error_);
    }
    std::string lower = base::ToLower(url_);
    if (!base::StartsWith(lower, "http://") && !base::StartsWith(lower, "https://")) {
        FinishUnsent(WebResult::ConnectionError, "unsupported protocol (http and https only): " + url_);
        return base::Fail(error_);
    }
    transfer->method = method_;
    transfer->url = url_;
    transfer->headers = requestHeaders_;
    if (upload_) {
        // Shares the bytes instead of copying them, so the body stays alive for the transfer even
        // if the request is dropped first.
        transfer->body = upload_->shared();
        transfer->bodyContentType = upload_->contentType();
        transfer->uploadTotal = upload_->size();
        uploadTotal_ = upload_->size();
    }
    transfer->timeout = std::chrono::seconds(timeoutSeconds_);
    transfer->maxBodyBytes = maxBodyBytes_;
    transfer->handler = download_;
    // From here a non-null transfer_ is what tells Abort(), Wait() and Publish() that the request
    // really went out.
    transfer_ = std::move(transfer);
    return base::Ok();
}

// The download handler is completed as aborted first, then the final state is set, and the
// callback runs last so that it reads the finished result and error.
void WebRequest::FinishUnsent(WebResult result, std::string error) {
    sent_ = true;
    if (download_) {
        WebTransferEnd end;
        end.aborted = true;
        (void)download_->Complete(end);
    }
    done_ = true;
    result_ = result;
    error_ = std::move(error);
    RunCompletion();
}

bool WebRequest::FailUnsent(std::string error) {
    if (sent_ || done_) return false;
    FinishUnsent(WebResult::ConnectionError, std::move(error));
    return true;
}

void WebRequest::Abort() {
    if (done_) return;
    // Without a transfer there is no thread to wait for, so the request ends here. Otherwise this
    // only asks for a stop, and done_ changes in a later Publish().
    if (!transfer_) {
        FinishUnsent(WebResult::ConnectionError, "Request aborted");
        return;
    }
    transfer_->RequestCancel();
}

bool WebRequest::Wait(std::chrono::milliseconds limit) {
    if (done_ || !transfer_) return done_;
    transfer_->WaitDone(limit);
    // The wait's own result is not needed, as Publish() reads the done flag again under the lock.
    // After a timeout it still refreshes headers and counts.
    if (Publish()) RunCompletion();
    return done_;
}

// Returns true at most once per request: once done_ is set, this check turns later calls away.
// That is why a Poll() after a successful Wait() does not run completion again.
bool WebRequest::Publish() {
    if (!transfer_ || done_) return false;
    auto& t = *transfer_;
    {
        std::lock_guard lock(t.mutex);
        responseCode_ = t.state.code;
        // Poll() comes here every frame, so the headers are copied only when their version has
        // moved.
        if (t.state.headersVersion != seenHeadersVersion_) {
            responseHeaders_ = t.state.headers;
            seenHeadersVersion_ = t.state.headersVersion;
        }
        downloadTotal_ = t.state.downloadTotal;
        // Result and error are taken under the same lock as the done flag, so the three always
        // belong together.
        if (t.state.done) {
            done_ = true;
            result_ = t.state.result;
            error_ = t.state.error;
        }
    }
    // These counts only report progress and guard no other data, so relaxed loads are enough.
    downloaded_ = t.downloaded.load(std::memory_order_relaxed);
    uploaded_ = t.uploaded.load(std::memory_order_relaxed);
    uploadTotal_ = t.uploadTotal.load(std::memory_order_relaxed);
    return done_;
}

void WebRequest::RunCompletion() {
    if (!onCompleted_) return;
    // The callback is moved out and the member cleared before the call. It may therefore set a new
    // callback while running, and a reference to the request that it captured is released on
    // return instead of keeping the request alive.
    auto callback = std::move(onCompleted_);
    onCompleted_ = nullptr;
    callback(shared_from_this());
}

// ---------------------------------------------------------------------------
// Reading

std::string_view WebRequest::data() const {
    // The transfer holds the same handler while it runs, so its data is not read until the request
    // is done.
    if (!done_ || !download_) return {};
    return download_->data();
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return FindHeader(responseHeaders_, name);
}

float WebRequest::uploadProgress() const {
    // Success counts as complete even when there was no body to send and the total is 0.
    if (done_ && result_ == WebResult::Success) return 1.0f;
    if (uploadTotal_ == 0) return 0.0f;
    return static_cast<float>(std::min(1.0, static_cast<double>(uploaded_) / static_cast<double>(uploadTotal_)));
}

float WebRequest::downloadProgress() const {
    if (done_ && result_ == WebResult::Success) return 1.0f;
    if (downloadTotal_ == 0) return 0.0f;
    // With 512 of 2048 bytes this gives 0.25. The cap keeps the range when more bytes are counted
    // than were announced: 3000 of 2000 gives 1.0, not 1.5.
    return static_cast<float>(std::min(1.0, static_cast<double>(downloaded_) / static_cast<double>(downloadTotal_)));
}

}  // namespace engine
