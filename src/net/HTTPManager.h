#pragma once
// HTTPManager: where the framework and the game scripts build their HTTP
// requests to the game's servers, and the file transfers.
//
//   auto* http = HTTPManager::Instance();
//   HTTPManager::Table params;                      // insertion order is kept
//   params.Set("locale", "en");
//   HTTPManager::Table form;
//   form.Set("data", http->EncodeParams(params).value());
//   auto req = http->SendGet(url, HTTPManager::HEADERS(), form);   // not sent yet
//   req->SetTimeout(5);
//   req->Send();
//   ... co_await until req->isDone(), then
//   auto record = http->DecodeResult<ServerListData>(req);         // see net/JsonRecord.h
//
// Requests are engine::WebRequest objects on the engine's HTTP client
// (engine::WebClient::Default(), polled once per frame by the frame hook the
// framework installs; SetClient picks another). SendGet and SendPost return
// requests the caller sends itself. The routine-based operations (SendHttpRequest, Get,
// Post, TouchFile, DownloadFile, UploadFile, GetAssetBundle) return at once and
// run on the persistent routine runner Common::Utils::CoroutineController, so a
// request outlives the scene that asked for it; their callbacks run on the main
// thread. The layer never retries.
//
// A request that cannot be built (a header name or value holding CR/LF, a
// header name that is not an HTTP token, a download target outside the
// persistent-data folder) is handed back already done with a network error
// whose error() says why; nothing is sent.
//
// Logging: "params->" (the POST body) and "result->" (a decoded reply) lines
// are written only while debug logging is on (SetDebugLog; by default the
// version record's debug switch). Every line that carries a URL, a body or an
// error text is cut to a bounded length, and the values of query parameters
// that carry credentials ("code", "token", "key", "password", "secret", ...)
// are masked, so the build's access code never reaches the log.
//
// Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "common/Singleton.h"
#include "data/OrderedMap.h"
#include "engine/core/Routine.h"
#include "engine/web/UploadHandler.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "net/JsonRecord.h"

namespace content {
class AssetBundle;
class BundleCache;
}  // namespace content

// Called once when a request routine ends, whether it succeeded or not, with
// the finished request (error flags, code, body, headers, byte counts).
using HTTPResult = std::function<void(std::shared_ptr<engine::WebRequest> result)>;
// Progress of a transfer, once per frame: fraction 0..1, bytes done, expected total.
using HTTPProgress = std::function<void(float progress, uint64_t compBytes, uint64_t totalBytes)>;
// Success of a typed download, with the decoded payload.
template <typename T>
using HTTPSucceed = std::function<void(T obj)>;
// Failure of a typed download: the response code (0 when no reply came) and the error text.
using HTTPFailed = std::function<void(int64_t errCode, std::string errMsg)>;

class HTTPManager : public Common::Template::Singleton<HTTPManager> {
  public:
    // Header tables, parameter tables and script parameters: string maps that
    // keep insertion order.
    using Table = Common::Utils::OrderedMap<std::string, std::string>;
    using Request = std::shared_ptr<engine::WebRequest>;

    // Settings: the longest a blocking call (SendHttpRequestSync without a
    // timeout, LoadStreamingTextAsset over HTTP) waits for its transfer.
    static constexpr std::string_view kSyncWaitSetting = "net.sync_wait_seconds";
    static constexpr int kDefaultSyncWaitSeconds = 30;
    // Settings: the longest reply kept in memory (SendHttpRequest, Get, Post, the sync
    // and streaming reads), and the time limit of those requests when the caller
    // gives none.
    static constexpr std::string_view kMaxReplySetting = "net.max_reply_bytes";
    static constexpr uint64_t kDefaultMaxReplyBytes = 16ull << 20;
    static constexpr std::string_view kRequestTimeoutSetting = "net.request_timeout_seconds";
    static constexpr int kDefaultRequestTimeoutSeconds = 60;
    // Longest text a log line carries of a URL, body or reply.
    static constexpr size_t kMaxLoggedChars = 1024;

    HTTPManager();

    // The shared default header table, filled when the instance is created
    // (the version record must be applied before the first use). Scripts and
    // callers may change it; requests built from the defaults carry whatever it
    // holds at that moment.
    static Table& HEADERS();

    static Table MakeTable(std::initializer_list<std::pair<std::string, std::string>> entries);

    // The enciphered parameter block: the entries as a JSON object of strings
    // (in order; '"', '\' and control characters escaped), enciphered with the
    // payload cipher's defaults, Base64 with every "+" written as "%2B".
    // Fails only when the cipher is misconfigured.
    base::Result<std::string> EncodeParams(const Table& _params);

    // Decodes a finished request's reply into a record (see net/JsonRecord.h):
    //   - a network or HTTP error is logged and gives no record;
    //   - an empty body gives no record;
    //   - with `enableAES` the body is deciphered first (AES::Decrypt);
    //   - a body that does not decipher, or is not a JSON object (or null), is
    //     an error value.
    template <Common::Utils::JsonRecordType T>
    base::Result<std::optional<T>> DecodeResult(const Request& uwr, bool enableAES = true);
    // The text step of DecodeResult: the (deciphered) body, none, or the error.
    base::Result<std::optional<std::string>> DecodeResultText(const Request& uwr, bool enableAES = true);

    // A POST, not sent. The body: the form's "data" entry when `_headers` has
    // "content-type" exactly "application/json" and the form is not empty;
    // otherwise the form entries as key=value joined by "&" (entries whose value
    // is exactly "{}" skipped; "&", "#", CR and LF in keys and values
    // percent-encoded, nothing else). No body when it is empty. Every header is
    // set in order.
    Request SendPost(std::string_view _url, const std::optional<Table>& _headers,
                     const std::optional<Table>& _form);

    // A GET, not sent. With the form's "data" entry D (none: no query), the URL
    // gets "?data=D" when the "ENABLE_ENCRYPT" header is "1", "?D" otherwise,
    // unless the URL or the query already holds "?" (then the URL is unchanged).
    Request SendGet(std::string_view _url, const std::optional<Table>& _headers,
                    const std::optional<Table>& _form);

    // Builds with SendGet when `_method` is exactly "GET", else with SendPost
    // (no header table: HEADERS()), sets the timeout (seconds; 0: the setting
    // net.request_timeout_seconds), sends and calls `_cb` when done. Errors are
    // logged. Replies kept in memory are capped at net.max_reply_bytes.
    void SendHttpRequest(std::string _url, std::string _method, std::optional<Table> _form,
                         std::optional<Table> _header, HTTPResult _cb, int timeout);

    // The same without a routine: blocks (without spinning) until the request is
    // done and returns it. The wait is bounded by `timeout` when above 0, else by
    // the sync-wait setting; a request still running then is aborted.
    Request SendHttpRequestSync(std::string_view _url, std::string_view _method,
                                const std::optional<Table>& _form, const std::optional<Table>& _header,
                                int timeout);

    // A plain GET of the unchanged URL (no query, no default headers) / a
    // multipart form-data POST of the sections; `_cb` gets the finished request.
    // Both have the default time limit and reply limit of SendHttpRequest.
    void Get(std::string _url, std::optional<Table> _headers, HTTPResult _cb);
    void Post(std::string _url, std::optional<Table> _headers,
              std::vector<engine::MultipartFormSection> _form, HTTPResult _cb);

    // A GET whose reply is an asset bundle kept in the bundle cache
    // (bundleCache()) as version (file name of the URL, `_hash`), not sent; a
    // non-zero `_crc` must match the download. Once done, the bundle is
    // request->downloadHandlerAs<Common::Utils::BundleDownloadHandler>()->assetBundle().
    // A URL without a usable file name or a hash that is not hexadecimal gives a
    // request already done with a network error.
    Request CreateAssetBundleCache(std::string_view _url, uint32_t _crc, std::string_view _hash);

    // The cache of CreateAssetBundleCache: "AssetBundleCache" in the persistent-data folder.
    std::shared_ptr<content::BundleCache> bundleCache();

    // The text of a file in the streaming-assets folder, or of an http/https
    // URL (a bounded blocking GET). Paths outside the streaming-assets folder
    // and other URL schemes are refused. Empty text on any failure (logged).
    std::string LoadStreamingTextAsset(std::string_view filePath);

    // ---- transfers (no default headers) ----

    // A HEAD request; `_cb` gets it when done (an error is logged).
    void TouchFile(std::string _url, HTTPResult _cb);

    // Downloads `_url` into `_fullName`, which must lie inside the persistent-data
    // folder (a relative name is taken inside it); missing folders are created.
    // The body goes to a temporary file that replaces the target only when the
    // whole reply arrived with a 2xx status: a failed, aborted or refused
    // transfer leaves no new file and an older copy untouched. `_progress` and
    // the log get (fraction, bytes, Content-Length or 0) every frame and once
    // more when done; then `_cb` gets the request, in both outcomes. A reply longer
    // than `maxBytes` (0: the client's file limit) fails and leaves nothing. Only a
    // request for which Completed() holds delivered the file.
    void DownloadFile(std::string _url, std::string _fullName, HTTPResult _cb = {},
                      HTTPProgress _progress = {}, int timeout = 0, uint64_t maxBytes = 0);

    // True when the request's transfer finished whole (no network error: not cut,
    // not stopped by its time limit or size limit) and the reply's status is 200.
    // The status code alone says nothing about the body: a reply can begin with
    // 200 and then stall or break off.
    static bool Completed(const Request& request);

    // Uploads a picture given as Base64 text as a multipart form: file section
    // "picture" ("avatar.png", "image/png"), then "user_id" and "server" when not
    // empty. `_progress` gets the upload fraction, bytes sent and the character
    // count of `_strBuffer`. Invalid Base64 is logged and nothing is sent (no
    // callback). `_name` is not used.
    void UploadFile(std::string _url, std::string _strBuffer, std::string _name, std::string _userID,
                    std::string _server, HTTPResult _cb, HTTPProgress _progress);

    // The client the operations here send on; null (the default) is
    // engine::WebClient::Default(). It must outlive the transfers started on it.
    void SetClient(engine::WebClient* client) { client_ = client; }
    engine::WebClient& client() const;

    // Downloads `_url` as an asset bundle kept in memory (no cache, no checksum)
    // and hands it to `_succeed`; a network or HTTP error, or a reply that is not
    // a bundle, goes to `_failed` (when given) with the response code and the
    // error text.
    void GetAssetBundle(std::string _url, HTTPSucceed<std::shared_ptr<content::AssetBundle>> _succeed,
                        HTTPFailed _failed = {});

    // ---- logging ----
    void SetDebugLog(bool on) { debugLog_ = on; }
    bool debugLog() const { return debugLog_; }
    void SetSyncWaitLimit(std::chrono::milliseconds limit) { syncWaitLimit_ = limit; }
    std::chrono::milliseconds syncWaitLimit() const { return syncWaitLimit_; }

    // A text as log lines carry it: credentials in query strings masked, cut to
    // kMaxLoggedChars (on a UTF-8 boundary) with the full size noted.
    static std::string ForLog(std::string_view text);

  private:
    // Starts a routine on the persistent runner; false (logged) when there is none.
    static bool StartRoutine(engine::Routine routine);
    // Ends a request that could not run with `error` and hands it to `cb`.
    static void FailNow(const Request& request, const std::string& error, const HTTPResult& cb);
    // Blocks until `request` is done or `limit` passed; aborts it then.
    static void WaitBounded(const Request& request, std::chrono::milliseconds limit);

    Table headers_;
    engine::WebClient* client_ = nullptr;
    std::shared_ptr<content::BundleCache> bundleCache_;
    bool debugLog_ = true;
    std::chrono::milliseconds syncWaitLimit_{std::chrono::seconds(kDefaultSyncWaitSeconds)};
    uint64_t maxReplyBytes_ = kDefaultMaxReplyBytes;
    int requestTimeout_ = kDefaultRequestTimeoutSeconds;

    // The reply limit, and the time limit where the caller set none.
    void Bound(const Request& request, int timeout) const;
    // Get and Post: bounds `request`, applies the caller's headers and starts it; a
    // refused header or a missing runner ends it at once and hands it to `cb`.
    void Send(const Request& request, const std::optional<Table>& headers, const HTTPResult& cb);
};

template <Common::Utils::JsonRecordType T>
base::Result<std::optional<T>> HTTPManager::DecodeResult(const Request& uwr, bool enableAES) {
    auto text = DecodeResultText(uwr, enableAES);
    if (!text) return base::Fail(text.error());
    if (!*text) return std::optional<T>();
    return Common::Utils::ParseJsonRecord<T>(**text);
}
