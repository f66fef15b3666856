/*
 * Runs HTTP transfers on one background thread per client, built on a libcurl multi handle, and
 * hands the results back to whoever polls. Send copies the options into a new transfer, lets the
 * request fill it and queues it; the worker turns it into a job, configures an easy handle and
 * passes the reply's head and body to the download handler. Finish completes the handler and then
 * marks the shared state done under the transfer's mutex. Poll publishes finished requests and
 * runs their completions on the calling thread. Closing the client ends outstanding transfers as
 * aborted.
 */
#include "engine/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <thread>

#include "base/Strings.h"
#include "engine/core/BuildSettings.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebTransfer.h"

namespace engine {

namespace detail {

// ---------------------------------------------------------------------------
// WebTransfer

bool WebTransfer::WaitDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so a transfer that is already done returns at once,
    // and stray wakeups do not end the wait. The result is false when the limit passes first.
    return doneChanged.wait_for(lock, limit, [this] { return state.done; });
}

namespace {

using Clock = std::chrono::steady_clock;

// Receive buffer for bodies streamed elsewhere (files, bundles): fewer, larger
// writes. Bodies kept in memory use libcurl's default, which is cheaper to set
// up when many small requests run at once.
constexpr long kStreamingBufferSize = 256 * 1024;

void GlobalInit() {
    // Several clients may be created, but libcurl's global state is set up once per process and
    // must exist before the first handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Other 3xx codes, such as 304, are handed to the handler as ordinary replies.
bool IsFollowedRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

struct UrlParts {
    std::string scheme;
    std::string host;
};

std::optional<UrlParts> ParseUrl(const std::string& url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            // libcurl allocated both strings, so they are copied here before being freed below.
            // Lower case lets callers compare hosts and schemes with a plain ==.
            parts = UrlParts{base::ToLower(scheme), base::ToLower(host)};
        }
        // Both pointers may still be null when a lookup failed; curl_free accepts that.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return parts;
}

std::optional<uint64_t> ParseLength(std::string_view text) {
    text = base::TrimView(text);
    // Nineteen digits cannot overflow 64 bits (9999999999999999999 is below 18446744073709551615),
    // so the loop needs no check. Repeated headers joined as "5, 5" fail on the comma and count as
    // no length.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::string TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

// One transfer as the transfer thread sees it.
struct Job {
    // Keeps the shared state, and with it the request body libcurl reads from, alive until the job
    // is erased.
    std::shared_ptr<WebTransfer> t;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool inMulti = false;
    // A finished job stays in the list until Run sweeps it, so Finish may be called while the list
    // is being walked.
    bool finished = false;

    // Across redirects.
    std::string url;
    std::string method;
    bool sendBody = false;
    bool sendOwnHeaders = true;
    int redirects = 0;
    // An absolute time that covers the whole redirect chain, not each hop.
    std::optional<Clock::time_point> deadline;
    // Largest body accepted in bytes; 0 means no limit.
    uint64_t cap = 0;

    // Per reply.
    WebHeaders headers;
    std::string statusLine;
    bool redirectPending = false;
    bool begun = false;
    uint64_t bodyBytes = 0;
    // Why one of our callbacks stopped the transfer. libcurl would only report a general write
    // error, so OnMessage looks here first.
    std::optional<std::string> ownError;

    ~Job() {
        // The easy handle goes first because it still refers to the two lists. Finish has usually
        // released it already and set it to null.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
        curl_slist_free_all(resolveList);
    }
};

// Owns the worker thread and the multi handle. Other threads reach it through Submit, Wake and
// Stop; the jobs and their easy handles are used by the worker alone, which is why they need no
// lock.
class ClientCore : public std::enable_shared_from_this<ClientCore> {
public:
    ClientCore() {
        GlobalInit();
        multi_ = curl_multi_init();
        // The thread starts last, when the multi handle and the other members it uses exist.
        worker_ = std::thread([this] { Run(); });
    }

    ~ClientCore() { Stop(); }

    void Submit(std::shared_ptr<WebTransfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        Wake();
    }

    void Wake() {
        // curl_multi_wakeup may be called from another thread. A wakeup sent while the worker is
        // not polling makes its next poll return at once, so none is lost.
        if (multi_) curl_multi_wakeup(multi_);
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            // Makes a second call harmless, such as the destructor running after the client has
            // stopped the core.
            if (stopping_) return;
            stopping_ = true;
        }
        Wake();
        // The join comes before the multi handle is destroyed because the worker uses it until it
        // returns. It also runs without the mutex, which the worker needs to see the flag and
        // leave its loop.
        if (worker_.joinable()) worker_.join();
        if (multi_) curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }

private:
    void Run();
    void Start(std::shared_ptr<WebTransfer> transfer);
    base::Status Configure(Job& job);
    void OnMessage(Job& job, CURLcode code);
    void Finish(Job& job, WebResult result, std::string error, bool aborted = false);
    void RemoveFromMulti(Job& job);

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);

    CURLM* multi_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebTransfer>> incoming_;  // guarded by mutex_
    bool stopping_ = false;                                // guarded by mutex_
    // A list, because libcurl holds pointers to each job and its error buffer: adding or removing
    // other jobs must not move them.
    std::list<Job> jobs_;                                  // transfer thread only
};

void WebTransfer::RequestCancel() {
    cancelRequested.store(true);
    // The core is held weakly, so a transfer may outlive its client. The flag is stored before the
    // wakeup so that the woken worker finds it set.
    if (auto c = core.lock()) c->Wake();
}

void ClientCore::Run() {
    for (;;) {
        std::vector<std::shared_ptr<WebTransfer>> fresh;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Swapping keeps the lock short. Start runs outside it because it can end a job at
            // once and call into its handler.
            fresh.swap(incoming_);
        }
        for (auto& t : fresh) Start(std::move(t));

        for (auto& job : jobs_) {
            // Catches transfers that are idle, for example still connecting, where waiting for a
            // callback could take long.
            if (!job.finished && job.t->cancelRequested.load()) Finish(job, WebResult::ConnectionError, "Request aborted", true);
        }

        int running = 0;
        // Does the network work; the header, body and progress callbacks run inside this call, on
        // this thread.
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
            // The result is passed by value because the message no longer survives once the handle
            // is removed from the multi handle, which both Finish and a redirect do.
            if (job && !job->finished) OnMessage(*job, msg->data.result);
        }
        // The one place in the loop that erases jobs, after both walks are over, so no reference
        // held above is left dangling.
        jobs_.remove_if([](const Job& job) { return job.finished; });

        // Idle, the worker sleeps up to a second and relies on wakeups. With jobs it waits at most
        // 100 ms: a suggestion of 250 becomes 100, 30 stays 30, none (-1) becomes 100, and 0 skips
        // the poll and goes round again.
        long waitMs = 1000;
        if (!jobs_.empty()) {
            long suggested = -1;
            curl_multi_timeout(multi_, &suggested);
            waitMs = suggested < 0 ? 100 : std::min<long>(suggested, 100);
        }
        if (waitMs > 0) curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }

    // Closing: everything still in flight or waiting ends as aborted.
    std::vector<std::shared_ptr<WebTransfer>> fresh;
    {
        std::lock_guard lock(mutex_);
        // The loop leaves before taking the queue, so transfers submitted shortly before the stop
        // can still be here.
        fresh.swap(incoming_);
    }
    for (auto& t : fresh) {
        // Transfers that never started become jobs without an easy handle, so the same Finish call
        // completes their handlers and wakes their waiters.
        jobs_.emplace_back();
        jobs_.back().t = std::move(t);
    }
    for (auto& job : jobs_) {
        if (!job.finished) Finish(job, WebResult::ConnectionError, "Request aborted: the web client was closed", true);
    }
    jobs_.clear();
}

void ClientCore::Start(std::shared_ptr<WebTransfer> transfer) {
    jobs_.emplace_back();
    Job& job = jobs_.back();
    // From here each early return has to go through Finish; otherwise the job would stay in the
    // list and its waiters would never see it done.
    job.t = std::move(transfer);
    job.url = job.t->url;
    job.method = job.t->method;
    // An empty body is still a body: what counts is whether one was set, not its size.
    job.sendBody = job.t->body != nullptr;
    // The clock starts when the worker picks the transfer up. A timeout of 0 sets no deadline.
    if (job.t->timeout.count() > 0) job.deadline = Clock::now() + job.t->timeout;
    const auto& opts = job.t->options;
    // Without a handler the file limit applies, since nothing is kept in memory.
    job.cap = job.t->handler && job.t->handler->KeepsBodyInMemory() ? opts.maxBodyBytes : opts.maxFileBytes;

    if (job.t->cancelRequested.load()) {
        Finish(job, WebResult::ConnectionError, "Request aborted", true);
        return;
    }
    job.easy = curl_easy_init();
    if (!job.easy) {
        Finish(job, WebResult::ConnectionError, "cannot create a transfer");
        return;
    }
    // libcurl does not copy this list, so it belongs to the job and serves each hop.
    for (const auto& entry : opts.resolve) job.resolveList = curl_slist_append(job.resolveList, entry.c_str());
    if (auto st = Configure(job); !st) {
        Finish(job, WebResult::ConnectionError, st.error());
        return;
    }
    if (curl_multi_add_handle(multi_, job.easy) != CURLM_OK) {
        Finish(job, WebResult::ConnectionError, "cannot start the transfer");
        return;
    }
    job.inMulti = true;
}

// Sets up the easy handle for the job's current URL (the first request or a redirect).
base::Status ClientCore::Configure(Job& job) {
    CURL* e = job.easy;
    const WebTransfer& t = *job.t;
    const auto& opts = t.options;

    // State of the previous hop must not leak into the next: a leftover redirect flag, for
    // instance, would make OnBody drop the final reply's body.
    job.headers.clear();
    job.statusLine.clear();
    job.redirectPending = false;
    job.begun = false;
    job.bodyBytes = 0;
    job.errorBuffer[0] = '\0';

    // Lets Run get from a completion message back to the job.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
    // libcurl must not use signals for its timeouts in a program with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, with our own rules
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding this libcurl inflates
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!opts.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, opts.caFile.c_str());
    if (!opts.useEnvironmentProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (job.resolveList) curl_easy_setopt(e, CURLOPT_RESOLVE, job.resolveList);
    if (t.handler && !t.handler->KeepsBodyInMemory()) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kStreamingBufferSize);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ClientCore::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &ClientCore::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
    // Progress callbacks are off by default, and without them OnProgress could neither report
    // uploads nor stop a cancelled transfer.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &ClientCore::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &job);

    if (job.deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*job.deadline - Clock::now()).count();
        // Only the remaining time is passed on: after 4 s of a 10 s timeout the next hop gets 6000
        // ms. An expired deadline has to fail here, because libcurl reads 0 as no timeout at all.
        if (left <= 0) return base::Fail("Request timeout");
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    } else {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 0L);
    }

    // Method and body.
    const bool head = job.method == "HEAD";
    // The handle is reused across redirects, so a custom method from the previous hop is cleared
    // first. Otherwise a PUT turned into GET by a 303 would still go out as PUT.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (head) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (job.sendBody || job.method == "POST") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // libcurl reads the body in place without copying it; the transfer the job holds keeps the
        // bytes alive.
        const std::string* body = job.sendBody ? t.body.get() : nullptr;
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body ? body->data() : "");
        // The explicit size allows zero bytes inside the body, and lets a POST without a body go
        // out with length 0.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        // PUT and others with a body use libcurl's POST path and only replace the method name.
        if (job.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (job.method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.method.c_str());
    }
    // Rejects a reply as soon as its announced length is too large. OnBody repeats the check for
    // lengths that are not announced or that grow when inflated.
    if (!head && job.cap > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.cap));

    // Headers: ours in order (while the host stays the same), then what the body needs.
    curl_slist_free_all(job.headerList);
    job.headerList = nullptr;
    bool haveContentType = false;
    bool haveExpect = false;
    // Looked up even when our headers are withheld, so a body resent to another host after a 307
    // keeps the type the caller gave it.
    std::optional<std::string> ownContentType = FindHeader(t.headers, "Content-Type");
    if (job.sendOwnHeaders) {
        for (const auto& [name, value] : t.headers) {
            std::string lower = base::ToLower(name);
            if (t.body && !job.sendBody && lower == "content-type") continue;  // the body stayed behind
            // The trailing semicolon is libcurl's way to send a header without a value; "Name:"
            // would remove the header instead.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            job.headerList = curl_slist_append(job.headerList, line.c_str());
            haveContentType = haveContentType || lower == "content-type";
            haveExpect = haveExpect || lower == "expect";
        }
    }
    if (job.sendBody && !haveContentType) {
        // The body's type stays with the body, also when our headers stay behind.
        std::string type = ownContentType ? *ownContentType : t.bodyContentType;
        // For a body of unknown type the bare name stops libcurl from adding its form-urlencoded
        // default.
        std::string line = type.empty() ? std::string("Content-Type:") : "Content-Type: " + type;
        job.headerList = curl_slist_append(job.headerList, line.c_str());
    }
    // Stops libcurl from adding "Expect: 100-continue" to larger uploads, which could mean a wait
    // for an interim reply. A caller's own Expect header is kept.
    if (!haveExpect) job.headerList = curl_slist_append(job.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList);
    return base::Ok();
}

size_t ClientCore::OnHeader(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    // libcurl calls this once per header line. Returning the full length goes on; any other number
    // ends the transfer.
    const size_t length = size * count;
    if (job.begun) return length;  // trailers after a chunked body: the head is already published
    std::string line = TrimLineEnd(std::string_view(data, length));

    if (base::StartsWith(line, "HTTP/")) {  // a new reply (after 1xx, or a redirect hop)
        job.headers.clear();
        job.statusLine = line;
        return length;
    }
    if (!line.empty()) {
        // With "X: a" followed by an indented "b", the stored value becomes "a b".
        if ((line[0] == ' ' || line[0] == '\t') && !job.headers.empty()) {
            std::string& value = job.headers.back().second;  // a folded line continues the previous header
            value += ' ';
            value += base::TrimView(line);
        } else if (size_t colon = line.find(':'); colon != std::string::npos) {
            // Split at the first colon, so "Host: a:80" keeps "a:80" as its value. Lines without a
            // colon are ignored.
            job.headers.emplace_back(base::Trim(std::string_view(line).substr(0, colon)),
                                     base::Trim(std::string_view(line).substr(colon + 1)));
        }
        return length;
    }

    // End of a reply's head.
    long code = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return length;  // informational; the real reply follows
    // A redirect status without a Location cannot be followed, so it passes on as the final reply.
    // Otherwise this just sets a flag; OnMessage follows the redirect when this reply has ended.
    if (IsFollowedRedirect(code) && FindHeader(job.headers, "Location")) {
        job.redirectPending = true;
        return length;
    }

    WebResponseHead head;
    head.code = code;
    head.headers = &job.headers;
    if (auto value = FindHeader(job.headers, "Content-Length")) head.contentLength = ParseLength(*value);
    {
        // The code and headers are stored before the handler runs, so Finish can read the code
        // even if Begin fails. The lock is released first, so the handler's work does not block
        // readers of the state.
        std::lock_guard lock(job.t->mutex);
        job.t->state.code = code;
        job.t->state.headers = job.headers;
        job.t->state.headersVersion++;
        job.t->state.downloadTotal = head.contentLength.value_or(0);
    }
    job.begun = true;
    if (job.t->handler) {
        if (auto st = job.t->handler->Begin(head); !st) {
            job.ownError = st.error();
            return 0;  // stops the transfer
        }
    }
    return length;
}

size_t ClientCore::OnBody(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    const size_t length = size * count;
    if (job.redirectPending) return length;  // the body of a redirect is not the reply
    // A chunk that would cross the limit is refused whole and never reaches the handler: with a
    // limit of 1000 and 900 received, 100 more pass but 200 stop the transfer. The count is of
    // inflated bytes.
    if (job.cap > 0 && job.bodyBytes + length > job.cap) {
        job.ownError = "reply body exceeds the limit of " + std::to_string(job.cap) + " bytes";
        return 0;
    }
    job.bodyBytes += length;
    job.t->downloaded.store(job.bodyBytes, std::memory_order_relaxed);
    if (job.t->handler) {
        if (auto st = job.t->handler->Receive(std::string_view(data, length)); !st) {
            job.ownError = st.error();
            return 0;
        }
    }
    return length;
}

int ClientCore::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow) {
    Job& job = *static_cast<Job*>(user);
    // Zero is not stored, so a redirect hop that sends no body keeps the earlier count.
    if (ulNow > 0) job.t->uploaded.store(static_cast<uint64_t>(ulNow), std::memory_order_relaxed);
    // A non-zero result makes libcurl stop the transfer; OnMessage then finds the flag set and
    // reports an abort.
    return job.t->cancelRequested.load(std::memory_order_relaxed) ? 1 : 0;
}

void ClientCore::RemoveFromMulti(Job& job) {
    if (job.inMulti) {
        // The handle must leave the multi handle before it is cleaned up, or configured and added
        // again for a redirect.
        curl_multi_remove_handle(multi_, job.easy);
        job.inMulti = false;
    }
}

void ClientCore::OnMessage(Job& job, CURLcode code) {
    // The order of these checks matters: a cancel or a handler error also makes libcurl report a
    // failure, and testing its code first would replace the real cause with a general message.
    if (job.t->cancelRequested.load()) {
        Finish(job, WebResult::ConnectionError, "Request aborted", true);
        return;
    }
    if (job.ownError) {
        Finish(job, WebResult::DataProcessingError, *job.ownError);
        return;
    }
    if (code == CURLE_FILESIZE_EXCEEDED) {
        Finish(job, WebResult::DataProcessingError, "reply body exceeds the limit of " + std::to_string(job.cap) + " bytes");
        return;
    }
    if (code != CURLE_OK) {
        std::string text = curl_easy_strerror(code);
        // The buffer often has more detail than the general text, but libcurl may leave it empty.
        if (job.errorBuffer[0] != '\0') text += std::string(": ") + job.errorBuffer;
        Finish(job, WebResult::ConnectionError, text);
        return;
    }

    if (job.redirectPending) {
        long status = 0;
        curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
        char* next = nullptr;
        // libcurl resolves a relative Location against the current URL and returns an absolute
        // address. The string belongs to the handle, so it is copied before the handle is used
        // again.
        curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &next);
        if (!next) {
            Finish(job, WebResult::ConnectionError, "cannot follow the redirect: bad Location");
            return;
        }
        std::string target = next;
        // The count holds redirects already followed. With a limit of 5 the sixth is refused, and
        // with 0 the first.
        if (job.redirects >= job.t->options.maxRedirects) {
            Finish(job, WebResult::ConnectionError,
                   "too many redirects (more than " + std::to_string(job.t->options.maxRedirects) + ")");
            return;
        }
        auto from = ParseUrl(job.url);
        auto to = ParseUrl(target);
        if (!from || !to || (to->scheme != "http" && to->scheme != "https")) {
            Finish(job, WebResult::ConnectionError, "redirect to an unsupported address refused: " + target);
            return;
        }
        // An encrypted request must not continue over a plain connection, where its contents could
        // be read.
        if (from->scheme == "https" && to->scheme == "http") {
            Finish(job, WebResult::ConnectionError, "redirect from https to http refused: " + target);
            return;
        }
        if (to->host != from->host) job.sendOwnHeaders = false;  // and it stays off for later hops
        // 303 turns anything but HEAD into GET; 301/302 turn POST into GET. 307/308 keep method and body.
        if ((status == 303 && job.method != "HEAD") || ((status == 301 || status == 302) && job.method == "POST")) {
            job.method = "GET";
            // Also makes Configure leave out the caller's Content-Type. A PUT answered with 301 or
            // 302 does not come here and is sent again with its body.
            job.sendBody = false;
        }
        job.redirects++;
        job.url = std::move(target);
        // A completed handle only runs again after it has been removed and added anew, and its
        // options are changed while it is outside.
        RemoveFromMulti(job);
        if (auto st = Configure(job); !st) {
            Finish(job, WebResult::ConnectionError, st.error());
            return;
        }
        if (curl_multi_add_handle(multi_, job.easy) != CURLM_OK) {
            Finish(job, WebResult::ConnectionError, "cannot follow the redirect");
            return;
        }
        job.inMulti = true;
        return;
    }

    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t sent = 0;
    // The final figure replaces the last progress report, which may have come before the end of
    // the upload.
    if (curl_easy_getinfo(job.easy, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0) {
        job.t->uploaded.store(static_cast<uint64_t>(sent), std::memory_order_relaxed);
    }
    if (status >= 400) {
        // The handler has received the body of an error reply like any other. The error text is
        // the status line, such as "HTTP/1.1 404 Not Found", or a made-up one when there is none.
        Finish(job, WebResult::ProtocolError, job.statusLine.empty() ? "HTTP error " + std::to_string(status) : job.statusLine);
    } else {
        Finish(job, WebResult::Success, {});
    }
}

void ClientCore::Finish(Job& job, WebResult result, std::string error, bool aborted) {
    if (job.finished) return;
    job.finished = true;
    // Done before the handler completes, so no callback can bring it more data afterwards.
    RemoveFromMulti(job);

    long code = 0;
    {
        std::lock_guard lock(job.t->mutex);
        // Still 0 when no final head arrived, which is how the handler learns that there was no
        // reply.
        code = job.t->state.code;
    }
    const bool transferred = result == WebResult::Success || result == WebResult::ProtocolError;
    if (job.t->handler) {
        WebTransferEnd end;
        end.transferred = transferred;
        end.aborted = aborted;
        end.code = code;
        // Complete runs before done is set, because the main thread may read the handler as soon
        // as it sees done. Its error counts only for a whole reply; after a failed transfer the
        // original cause is kept.
        if (auto st = job.t->handler->Complete(end); !st && transferred) {
            result = WebResult::DataProcessingError;
            error = st.error();
        }
    }
    {
        std::lock_guard lock(job.t->mutex);
        // Done, result and error change under one lock, so a reader that sees done also sees the
        // matching outcome.
        job.t->state.done = true;
        job.t->state.result = result;
        job.t->state.error = std::move(error);
    }
    job.t->doneChanged.notify_all();
    if (job.easy) {
        curl_easy_cleanup(job.easy);
        job.easy = nullptr;
    }
}

}  // namespace detail

// ---------------------------------------------------------------------------
// WebClientOptions

WebClientOptions WebClientOptions::FromSettings(const BuildSettings& settings) {
    WebClientOptions options;
    options.caFile = settings.GetString("web.ca_file", "");
    // The built-in limits serve as fallbacks, and a configured value of 0 or less leaves them in
    // place, so settings cannot switch a limit off.
    int64_t body = settings.GetInt("web.max_body_bytes", static_cast<int64_t>(options.maxBodyBytes));
    int64_t file = settings.GetInt("web.max_file_bytes", static_cast<int64_t>(options.maxFileBytes));
    if (body > 0) options.maxBodyBytes = static_cast<uint64_t>(body);
    if (file > 0) options.maxFileBytes = static_cast<uint64_t>(file);
    return options;
}

// ---------------------------------------------------------------------------
// WebClient

WebClient::WebClient(WebClientOptions options)
    : core_(std::make_shared<detail::ClientCore>()), options_(std::move(options)) {}

WebClient::~WebClient() {
    // Stop waits for the worker, which ends each remaining transfer first; the Poll after it can
    // then publish those results.
    core_->Stop();
    // Requests still held elsewhere are done now; let them see it.
    Poll();
}

namespace {
std::unique_ptr<WebClient>& DefaultSlot() {
    // Kept apart from Default() so that PollDefault can look at the slot without creating a client
    // and its thread.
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
    if (auto& slot = DefaultSlot()) slot->Poll();
}

// Affects later sends only, since each transfer carries its own copy of the options.
void WebClient::SetOptions(WebClientOptions options) { options_ = std::move(options); }

base::Status WebClient::Send(const std::shared_ptr<WebRequest>& request) {
    if (!request) return base::Fail("no request to send");
    auto transfer = std::make_shared<detail::WebTransfer>();
    transfer->options = options_;
    transfer->core = core_;
    // The request fills in the transfer before it is queued, because the worker may read it as
    // soon as Submit has run. On failure nothing has been queued or recorded.
    if (auto st = request->StartOn(*this, transfer); !st) return st;
    // Held weakly: the client does not keep a request alive, and Poll drops entries whose request
    // is gone.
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
    // Completions run last, on strong references and after the list has been tidied, because a
    // callback may send another request and change the list.
    for (auto& request : finished) request->RunCompletion();
}

size_t WebClient::activeCount() const {
    // Counts requests that still exist, including finished ones that Poll has not yet removed.
    return static_cast<size_t>(std::count_if(active_.begin(), active_.end(),
                                             [](const std::weak_ptr<WebRequest>& weak) { return !weak.expired(); }));
}

}  // namespace engine
