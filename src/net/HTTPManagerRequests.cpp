// HTTPManager: building GET and POST requests (form or JSON bodies, headers) and
// sending them, asynchronously or waiting for the reply.
#include "net/HTTPManager.h"

#include <algorithm>

#include "base/Strings.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "net/HTTPRequestDone.h"

using engine::Log;
using engine::WebRequest;
using httpdetail::HasError;
using httpdetail::RequestDone;

namespace {
const std::string* Entry(const std::optional<HTTPManager::Table>& table, std::string_view key) {
    return table ? table->Find(key) : nullptr;
}

// A form key or value: only the characters that would end the entry ("&"),
// cut the body short ("#") or break the line (CR, LF) are percent-encoded.
void AppendFormEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "%26";
                break;
            case '#':
                out += "%23";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
}

// Sets every header in order; the first one refused ends the request (its
// error() says why) before anything is sent.
bool ApplyHeaders(const std::shared_ptr<WebRequest>& request,
                  const std::optional<HTTPManager::Table>& headers) {
    if (!headers) return true;
    for (const auto& [name, value] : *headers) {
        if (auto status = request->SetRequestHeader(name, value); !status) {
            request->FailUnsent("request refused: " + status.error());
            return false;
        }
    }
    return true;
}

// The requests answered and failed, for the run's summary line.
void ReportRequest(const WebRequest& request) {
    struct Counts {
        int answered = 0;
        int failed = 0;
    };
    static engine::EngineLocal<Counts> state;
    Counts& c = state.get();
    (HasError(request) ? c.failed : c.answered) += 1;
    engine::RunReport::Summary("http", "HTTP requests: " + std::to_string(c.answered) + " answered, " +
                                           std::to_string(c.failed) + " failed");
}

engine::Routine RequestRoutine(engine::WebClient* client, std::shared_ptr<WebRequest> request, HTTPResult cb,
                               bool logError) {
    if (!request->isDone()) (void)request->Send(*client);
    RequestDone done{request};  // a named waiter: GCC 12 mishandles braced temporaries in co_await
    co_await done;
    ReportRequest(*request);
    if (logError && HasError(*request)) Log::Error(HTTPManager::ForLog(request->error()));
    if (cb) cb(request);
}
}  // namespace

HTTPManager::Request HTTPManager::SendPost(std::string_view _url, const std::optional<Table>& _headers,
                                           const std::optional<Table>& _form) {
    const std::string* contentType = Entry(_headers, "content-type");
    const bool json = contentType && *contentType == "application/json" && _form && !_form->empty();
    std::string body;
    if (json) {
        if (const std::string* data = Entry(_form, "data")) body = *data;
    } else if (_form) {
        bool first = true;
        for (const auto& [key, value] : *_form) {
            if (value == "{}") continue;
            if (!first) body += '&';
            first = false;
            AppendFormEscaped(body, key);
            body += '=';
            AppendFormEscaped(body, value);
        }
    }
    if (debugLog_)
        Log::Info(ForLog("Send Http Request Post url->" + std::string(_url) + ", params->" + body));

    auto request = WebRequest::Create(std::string(_url), "POST");
    if (_form && !_form->empty() && !body.empty())
        request->SetUploadHandler(engine::UploadHandler(std::move(body)));
    request->SetDownloadHandler(std::make_shared<engine::DownloadHandlerBuffer>());
    ApplyHeaders(request, _headers);
    return request;
}

HTTPManager::Request HTTPManager::SendGet(std::string_view _url, const std::optional<Table>& _headers,
                                          const std::optional<Table>& _form) {
    const std::string* data = Entry(_form, "data");
    const std::string* encrypt = Entry(_headers, "ENABLE_ENCRYPT");
    std::string query;
    if (data && !data->empty()) query = (encrypt && *encrypt == "1") ? "data=" + *data : *data;
    std::string url(_url);
    if (!query.empty() && !base::Contains(query, "?") && !base::Contains(url, "?")) url += "?" + query;
    Log::Info(ForLog("Send Http Request Get url->" + url));

    auto request = WebRequest::Get(url);
    ApplyHeaders(request, _headers);
    return request;
}

void HTTPManager::SendHttpRequest(std::string _url, std::string _method, std::optional<Table> _form,
                                  std::optional<Table> _header, HTTPResult _cb, int timeout) {
    const std::optional<Table> headers = _header ? std::move(_header) : std::optional<Table>(HEADERS());
    Request request = _method == "GET" ? SendGet(_url, headers, _form) : SendPost(_url, headers, _form);
    Bound(request, timeout);
    if (!StartRoutine(RequestRoutine(&client(), request, _cb, true)))
        FailNow(request, "there is no routine runner", _cb);
}

HTTPManager::Request HTTPManager::SendHttpRequestSync(std::string_view _url, std::string_view _method,
                                                      const std::optional<Table>& _form,
                                                      const std::optional<Table>& _header, int timeout) {
    const std::optional<Table> headers = _header ? _header : std::optional<Table>(HEADERS());
    Request request = _method == "GET" ? SendGet(_url, headers, _form) : SendPost(_url, headers, _form);
    if (request->isDone()) return request;  // refused while being built (logged)
    const auto limit =
        timeout > 0 ? std::chrono::milliseconds(std::chrono::seconds(timeout)) : syncWaitLimit_;
    request->SetMaxBodyBytes(maxReplyBytes_);
    // The transfer itself stops at the limit: the request's timeout is whole seconds.
    request->SetTimeout(timeout > 0
                            ? timeout
                            : static_cast<int>(std::max<int64_t>(
                                  1, std::chrono::duration_cast<std::chrono::seconds>(limit).count())));
    (void)request->Send(client());
    WaitBounded(request, limit);
    if (HasError(*request)) Log::Error(ForLog(request->error()));
    return request;
}

void HTTPManager::Send(const Request& request, const std::optional<Table>& headers, const HTTPResult& cb) {
    Bound(request, 0);
    if (!ApplyHeaders(request, headers)) {
        if (cb) cb(request);
        return;
    }
    if (!StartRoutine(RequestRoutine(&client(), request, cb, false)))
        FailNow(request, "there is no routine runner", cb);
}

void HTTPManager::Get(std::string _url, std::optional<Table> _headers, HTTPResult _cb) {
    Send(WebRequest::Get(std::move(_url)), _headers, _cb);
}

void HTTPManager::Post(std::string _url, std::optional<Table> _headers,
                       std::vector<engine::MultipartFormSection> _form, HTTPResult _cb) {
    Send(WebRequest::PostForm(std::move(_url), _form), _headers, _cb);
}
