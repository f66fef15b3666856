#include "net/HTTPManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "common/CoroutineController.h"
#include "data/TimeHelper.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/web/DownloadHandler.h"
#include "net/AES.h"
#include "net/Base64.h"
#include "net/BundleDownloadHandler.h"
#include "platform/DeviceInfo.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::WebRequest;

namespace {

// A routine waits on this until its request is done.
struct RequestDone {
    std::shared_ptr<WebRequest> request;
    bool IsDone() const { return request->isDone(); }
};

bool HasError(const WebRequest& request) {
    return request.isNetworkError() || request.isHttpError();
}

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

uint64_t ContentLength(const WebRequest& request) {
    auto header = request.GetResponseHeader("Content-Length");
    if (!header) return 0;
    auto value = base::ParseInt(base::TrimView(*header));
    return value && *value > 0 ? static_cast<uint64_t>(*value) : 0;
}

bool IsCredentialName(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kNames = {
        "code",    "token",    "access_token", "accesstoken", "key", "apikey",
        "api_key", "password", "passwd",       "secret",      "auth"};
    const std::string lower = base::ToLower(name);
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// Masks the values of credential query parameters ("?code=...&", "&token=...").
std::string MaskCredentials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        out += c;
        ++i;
        if (c != '?' && c != '&') continue;
        size_t eq = i;
        while (eq < text.size() && text[eq] != '=' && text[eq] != '&' && text[eq] != '#' && text[eq] != ' ' &&
               text[eq] != '?')
            ++eq;
        if (eq >= text.size() || text[eq] != '=' || !IsCredentialName(text.substr(i, eq - i))) continue;
        out.append(text.substr(i, eq - i + 1));
        size_t end = eq + 1;
        while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != ' ' &&
               text[end] != '\n')
            ++end;
        if (end > eq + 1) out += "****";
        i = end;
    }
    return out;
}

// Where a download may write: inside the persistent-data folder, also after
// symbolic links are followed.
base::Result<fs::path> DownloadTarget(std::string_view fullName) {
    const std::string root = engine::Application::persistentDataPath();
    if (root.empty()) return base::Fail("there is no persistent-data folder");
    if (fullName.empty()) return base::Fail("the target path is empty");
    fs::path target(fullName);
    if (target.is_relative()) {
        auto joined = base::JoinInside(root, fullName);
        if (!joined)
            return base::Fail("the target path leaves the persistent-data folder: " + std::string(fullName));
        target = *joined;
    }
    target = base::NormalAbsolute(target);
    if (!base::IsInside(root, target) || target == base::NormalAbsolute(root))
        return base::Fail("the target path is outside the persistent-data folder: " + std::string(fullName));
    std::error_code ecRoot, ecTarget;
    const fs::path realRoot = fs::weakly_canonical(root, ecRoot);
    const fs::path realTarget = fs::weakly_canonical(target, ecTarget);
    if (ecRoot || ecTarget || !base::IsInside(realRoot, realTarget) || realTarget == realRoot)
        return base::Fail("the target path resolves outside the persistent-data folder: " +
                          std::string(fullName));
    return target;
}

// A file the streaming text may come from: inside the streaming-assets folder.
base::Result<fs::path> StreamingFile(std::string_view path) {
    const std::string root = engine::Application::streamingAssetsPath();
    if (root.empty()) return base::Fail("there is no streaming-assets folder");
    if (path.empty()) return base::Fail("the path is empty");
    fs::path file(path);
    if (file.is_relative()) {
        auto joined = base::JoinInside(root, path);
        if (!joined) return base::Fail("the path leaves the streaming-assets folder: " + std::string(path));
        file = *joined;
    }
    std::error_code ecRoot, ecFile;
    const fs::path realRoot = fs::weakly_canonical(root, ecRoot);
    const fs::path realFile = fs::weakly_canonical(file, ecFile);
    if (!base::IsInside(root, file) || ecRoot || ecFile || !base::IsInside(realRoot, realFile))
        return base::Fail("the path is outside the streaming-assets folder: " + std::string(path));
    return file;
}

void ReportProgress(const WebRequest& request, uint64_t length, const HTTPProgress& progress) {
    const float fraction = request.downloadProgress();
    const uint64_t bytes = request.downloadedBytes();
    if (progress) progress(fraction, bytes, length);
    Log::Format(LogLevel::Log, "Download progress->{0} downloadedBytes->{1} length->{2}", fraction, bytes,
                length);
}

// ---- routines ----------------------------------------------------------------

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

engine::Routine TouchRoutine(engine::WebClient* client, std::shared_ptr<WebRequest> request, HTTPResult cb) {
    (void)request->Send(*client);
    RequestDone done{request};  // a named waiter: GCC 12 mishandles braced temporaries in co_await
    co_await done;
    if (HasError(*request)) Log::Info(HTTPManager::ForLog(request->error()));
    if (cb) cb(request);
}

engine::Routine DownloadRoutine(engine::WebClient* client, std::string url, std::string fullName,
                                HTTPResult cb, HTTPProgress progress, int timeout, uint64_t maxBytes) {
    auto request = WebRequest::Create(url, "GET");
    auto target = DownloadTarget(fullName);
    if (!target) {
        const std::string error = "DownloadFile refused: " + target.error();
        Log::Error(HTTPManager::ForLog(error));
        request->FailUnsent(error);
        co_await engine::NextFrame();
        if (cb) cb(request);
        co_return;
    }
    auto handler = std::make_shared<engine::DownloadHandlerFile>(
        *target, engine::DownloadHandlerFile::Mode::ReplaceOnSuccess);
    handler->SetRemoveFileOnAbort(true);
    request->SetDownloadHandler(std::move(handler));
    if (timeout > 0) request->SetTimeout(timeout);
    request->SetMaxBodyBytes(maxBytes);
    co_await engine::NextFrame();

    Log::Format(LogLevel::Log, "Start download file _url-->{0} to file-->{1}", HTTPManager::ForLog(url),
                HTTPManager::ForLog(fullName));
    (void)request->Send(*client);
    uint64_t length = 0;
    // A frame that brought no new bytes and no length is not a new report: the log
    // and the callback hear of the first state and of each change (the last of which
    // is the end, reported before the callback).
    std::optional<std::tuple<uint64_t, uint64_t, float>> reported;
    while (true) {
        // The length is known once the headers are in, which may be in the same frame
        // as the end of the transfer: read it before the final report too.
        const bool done = request->isDone();
        if (length == 0) length = ContentLength(*request);
        const std::tuple<uint64_t, uint64_t, float> now{request->downloadedBytes(), length,
                                                        request->downloadProgress()};
        if (reported != now) {
            ReportProgress(*request, length, progress);
            reported = now;
        }
        if (done) {
            if (cb) cb(request);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

engine::Routine UploadRoutine(engine::WebClient* client, std::string url, std::string strBuffer,
                              std::string userID, std::string server, HTTPResult cb, HTTPProgress progress) {
    const uint64_t total = strBuffer.size();
    auto picture = Common::Utils::Base64Decode(strBuffer);
    if (!picture) {
        Log::Error("UploadFile failed! the picture is not valid Base64: " + picture.error());
        co_return;
    }
    std::vector<engine::MultipartFormSection> sections;
    sections.push_back(engine::MultipartFormSection::File(
        "picture", std::string(picture->begin(), picture->end()), "avatar.png", "image/png"));
    if (!userID.empty()) sections.push_back(engine::MultipartFormSection::Data("user_id", userID));
    if (!server.empty()) sections.push_back(engine::MultipartFormSection::Data("server", server));
    auto request = WebRequest::PostForm(url, sections);
    (void)request->SetRequestHeader("User-Agent", "Norvik client");
    (void)request->SetRequestHeader("Accept-Encoding", "gzip");
    (void)request->SetRequestHeader("Charset", "utf-8");
    (void)request->SetRequestHeader("connection", "keep-alive");
    co_await engine::NextFrame();

    (void)request->Send(*client);
    while (true) {
        if (request->isDone()) {
            if (HasError(*request)) Log::Info(HTTPManager::ForLog(request->error()));
            if (cb) cb(request);
            co_return;
        }
        if (progress) progress(request->uploadProgress(), request->uploadedBytes(), total);
        co_await engine::NextFrame();
    }
}

engine::Routine BundleRoutine(engine::WebClient* client, std::shared_ptr<WebRequest> request,
                              HTTPSucceed<std::shared_ptr<content::AssetBundle>> succeed, HTTPFailed failed) {
    (void)request->Send(*client);
    RequestDone done{request};
    co_await done;
    if (HasError(*request)) {
        if (failed) failed(request->responseCode(), request->error());
        co_return;
    }
    auto* handler = request->downloadHandlerAs<Common::Utils::BundleDownloadHandler>();
    auto bundle = handler->assetBundle();
    if (!bundle) {
        if (failed) failed(request->responseCode(), bundle.error());
        co_return;
    }
    if (succeed) succeed(*bundle);
}

// The last path segment of a URL, without query or fragment.
std::string UrlFileName(std::string_view url) {
    url = url.substr(0, std::min(url.find('?'), url.find('#')));
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    const size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(url.substr(slash + 1));
}

}  // namespace

// ---- HTTPManager ---------------------------------------------------------------

HTTPManager::HTTPManager() {
    headers_ = MakeTable({
        {"User-Agent", "Norvik client"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Accept-Encoding", "gzip"},
        {"requestindex", "0"},
        {"Udid", "1"},
        {"sig", "sig"},
        {"Appid", DeviceInfo::GetAppBundleIdentifier()},
        {"resv", DeviceInfo::GetResVersion()},
        {"clientv", DeviceInfo::GetAppVersion()},
        {"Locale", "cn"},
        {"ENABLE_ENCRYPT", "1"},
        {"time-zone", Common::Utils::TimeHelper::GetSysTimeZone()},
    });
    debugLog_ = Game::GameDefine::VersionInfo::IsDebug();
    int64_t seconds = kDefaultSyncWaitSeconds;
    if (engine::Engine* current = engine::Engine::Current())
        seconds = current->settings().GetInt(kSyncWaitSetting, kDefaultSyncWaitSeconds);
    if (seconds <= 0) seconds = kDefaultSyncWaitSeconds;
    syncWaitLimit_ = std::chrono::seconds(seconds);
    if (engine::Engine* current = engine::Engine::Current()) {
        const int64_t reply = current->settings().GetInt(kMaxReplySetting, static_cast<int64_t>(kDefaultMaxReplyBytes));
        if (reply > 0) maxReplyBytes_ = static_cast<uint64_t>(reply);
        const int64_t limit = current->settings().GetInt(kRequestTimeoutSetting, kDefaultRequestTimeoutSeconds);
        if (limit > 0) requestTimeout_ = static_cast<int>(std::min<int64_t>(limit, 24 * 3600));
    }
}

void HTTPManager::Bound(const Request& request, int timeout) const {
    request->SetMaxBodyBytes(maxReplyBytes_);
    request->SetTimeout(timeout > 0 ? timeout : requestTimeout_);
}

engine::WebClient& HTTPManager::client() const {
    return client_ ? *client_ : engine::WebClient::Default();
}

HTTPManager::Table& HTTPManager::HEADERS() {
    return Instance()->headers_;
}

HTTPManager::Table HTTPManager::MakeTable(
    std::initializer_list<std::pair<std::string, std::string>> entries) {
    Table table;
    for (const auto& [key, value] : entries) table.Set(key, value);
    return table;
}

std::string HTTPManager::ForLog(std::string_view text) {
    std::string masked = MaskCredentials(text);
    if (masked.size() <= kMaxLoggedChars) return masked;
    size_t cut = kMaxLoggedChars;
    while (cut > 0 && (static_cast<unsigned char>(masked[cut]) & 0xC0) == 0x80)
        --cut;  // keep whole characters
    const size_t size = masked.size();
    masked.resize(cut);
    masked += "... (" + std::to_string(size) + " bytes)";
    return masked;
}

base::Result<std::string> HTTPManager::EncodeParams(const Table& _params) {
    size_t size = 2;
    for (const auto& [key, value] : _params) size += key.size() + value.size() + 6;
    std::string json;
    json.reserve(size);
    json += '{';
    bool first = true;
    for (const auto& [key, value] : _params) {
        if (!first) json += ',';
        first = false;
        json += '"';
        base::AppendJsonEscaped(json, key);
        json += "\":\"";
        base::AppendJsonEscaped(json, value);
        json += '"';
    }
    json += '}';
    auto cipher = Common::Utils::AES::Encrypt(json);
    if (!cipher) return base::Fail("EncodeParams failed: " + cipher.error());
    return base::ReplaceAll(*cipher, "+", "%2B");
}

base::Result<std::optional<std::string>> HTTPManager::DecodeResultText(const Request& uwr, bool enableAES) {
    if (!uwr) return base::Fail("DecodeResult: there is no request");
    if (!uwr->isDone()) return base::Fail("DecodeResult: the request has not finished");
    if (HasError(*uwr)) {
        Log::Error(ForLog(uwr->error()));
        return std::optional<std::string>();
    }
    std::string text = uwr->text();
    if (base::TrimView(text).empty()) return std::optional<std::string>();
    if (enableAES) {
        auto plain = Common::Utils::AES::Decrypt(std::string_view(text));
        if (!plain) return base::Fail("DecodeResult: the reply does not decipher: " + plain.error());
        text = std::move(plain).value();
    }
    if (debugLog_) Log::Info("result->" + ForLog(text));
    return std::optional<std::string>(std::move(text));
}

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

bool HTTPManager::StartRoutine(engine::Routine routine) {
    auto* runner = Common::Utils::CoroutineController::Instance();
    if (!runner) {
        Log::Error("HTTPManager: there is no routine runner (no engine, or the application is quitting)");
        return false;
    }
    runner->StartCoroutine(std::move(routine));
    return true;
}

void HTTPManager::FailNow(const Request& request, const std::string& error, const HTTPResult& cb) {
    request->FailUnsent(error);
    if (cb) cb(request);
}

void HTTPManager::SendHttpRequest(std::string _url, std::string _method, std::optional<Table> _form,
                                  std::optional<Table> _header, HTTPResult _cb, int timeout) {
    const std::optional<Table> headers = _header ? std::move(_header) : std::optional<Table>(HEADERS());
    Request request = _method == "GET" ? SendGet(_url, headers, _form) : SendPost(_url, headers, _form);
    Bound(request, timeout);
    if (!StartRoutine(RequestRoutine(&client(), request, _cb, true)))
        FailNow(request, "there is no routine runner", _cb);
}

void HTTPManager::WaitBounded(const Request& request, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    if (request->isDone()) return;
    // The transfer's own timeout ends it first; the extra second covers the
    // client's bookkeeping. Past that the request is abandoned.
    if (!request->Wait(limit + 1s)) {
        request->Abort();
        request->Wait(5s);
    }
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

void HTTPManager::Get(std::string _url, std::optional<Table> _headers, HTTPResult _cb) {
    auto request = WebRequest::Get(std::move(_url));
    Bound(request, 0);
    if (!ApplyHeaders(request, _headers)) {
        if (_cb) _cb(request);
        return;
    }
    if (!StartRoutine(RequestRoutine(&client(), request, _cb, false)))
        FailNow(request, "there is no routine runner", _cb);
}

void HTTPManager::Post(std::string _url, std::optional<Table> _headers,
                       std::vector<engine::MultipartFormSection> _form, HTTPResult _cb) {
    auto request = WebRequest::PostForm(std::move(_url), _form);
    Bound(request, 0);
    if (!ApplyHeaders(request, _headers)) {
        if (_cb) _cb(request);
        return;
    }
    if (!StartRoutine(RequestRoutine(&client(), request, _cb, false)))
        FailNow(request, "there is no routine runner", _cb);
}

std::string HTTPManager::LoadStreamingTextAsset(std::string_view filePath) {
    if (base::Contains(filePath, "://")) {
        const std::string lower = base::ToLower(filePath);
        if (base::StartsWith(lower, "file://")) {
            filePath.remove_prefix(7);  // "file:///x" -> "/x"
        } else if (base::StartsWith(lower, "http://") || base::StartsWith(lower, "https://")) {
            auto request = WebRequest::Get(std::string(filePath));
            request->SetMaxBodyBytes(maxReplyBytes_);
            const auto limit = syncWaitLimit_;
            request->SetTimeout(static_cast<int>(
                std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limit).count())));
            (void)request->Send(client());
            WaitBounded(request, limit);
            if (HasError(*request)) {
                Log::Info(ForLog(request->error()));
                return {};
            }
            return request->text();
        } else {
            Log::Error(ForLog("LoadStreamingTextAsset refused: only http and https URLs are fetched: " +
                              std::string(filePath)));
            return {};
        }
    }
    auto file = StreamingFile(filePath);
    if (!file) {
        Log::Error(ForLog("LoadStreamingTextAsset refused: " + file.error()));
        return {};
    }
    auto text = base::ReadFile(*file);
    if (!text) {
        Log::Error(ForLog("LoadStreamingTextAsset failed! path = " + base::Generic(*file) +
                          " with err = " + text.error()));
        return {};
    }
    return std::move(text).value();
}

void HTTPManager::TouchFile(std::string _url, HTTPResult _cb) {
    auto request = WebRequest::Head(std::move(_url));
    if (!StartRoutine(TouchRoutine(&client(), request, _cb)))
        FailNow(request, "there is no routine runner", _cb);
}

bool HTTPManager::Completed(const Request& request) {
    return request && request->isDone() && !request->isNetworkError() && request->responseCode() == 200;
}

void HTTPManager::DownloadFile(std::string _url, std::string _fullName, HTTPResult _cb,
                               HTTPProgress _progress, int timeout, uint64_t maxBytes) {
    if (!StartRoutine(DownloadRoutine(&client(), std::move(_url), std::move(_fullName), _cb,
                                      std::move(_progress), timeout, maxBytes)))
        FailNow(WebRequest::Create("", "GET"), "there is no routine runner", _cb);
}

void HTTPManager::UploadFile(std::string _url, std::string _strBuffer, std::string _name, std::string _userID,
                             std::string _server, HTTPResult _cb, HTTPProgress _progress) {
    (void)_name;  // the file name is always "avatar.png"
    if (!StartRoutine(UploadRoutine(&client(), std::move(_url), std::move(_strBuffer), std::move(_userID),
                                    std::move(_server), _cb, std::move(_progress))))
        FailNow(WebRequest::Create("", "POST"), "there is no routine runner", _cb);
}

std::shared_ptr<content::BundleCache> HTTPManager::bundleCache() {
    const fs::path root = fs::path(engine::Application::persistentDataPath()) / "AssetBundleCache";
    if (!bundleCache_ || bundleCache_->root() != root) {
        bundleCache_ = std::make_shared<content::BundleCache>(root);
        bundleCache_->Scan();
    }
    return bundleCache_;
}

HTTPManager::Request HTTPManager::CreateAssetBundleCache(std::string_view _url, uint32_t _crc,
                                                         std::string_view _hash) {
    Log::Info(ForLog("Create asset bundle cache->" + std::string(_url)));
    auto request = WebRequest::Create(std::string(_url), "GET");
    const std::string hash = base::ToLower(_hash);
    if (hash.size() > 32) {
        request->FailUnsent(
            "CreateAssetBundleCache refused: a bundle hash has at most 32 hexadecimal digits");
        return request;
    }
    auto handler =
        std::make_shared<Common::Utils::BundleDownloadHandler>(bundleCache(), UrlFileName(_url), hash, _crc);
    if (auto valid = handler->Valid(); !valid) {
        request->FailUnsent("CreateAssetBundleCache refused: " + valid.error());
        return request;
    }
    request->SetDownloadHandler(std::move(handler));
    return request;
}

void HTTPManager::GetAssetBundle(std::string _url,
                                 HTTPSucceed<std::shared_ptr<content::AssetBundle>> _succeed,
                                 HTTPFailed _failed) {
    auto request = WebRequest::Create(_url, "GET");
    std::string name = UrlFileName(_url);
    // No checksum: the content's own integrity is the catalog's business, and a
    // made-up expected value would reject every bundle.
    request->SetDownloadHandler(
        std::make_shared<Common::Utils::BundleDownloadHandler>(name.empty() ? "bundle" : name, 0));
    if (!StartRoutine(BundleRoutine(&client(), request, std::move(_succeed), _failed)) && _failed)
        _failed(0, "there is no routine runner");
}
