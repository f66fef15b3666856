// The easy handle of a transfer, set up for its current address: protocols, TLS checks,
// proxy, timeout, method and body, and the request headers that go with it.
#include <chrono>
#include <optional>
#include <string>

#include "base/Strings.h"
#include "engine/web/ClientCore.h"

namespace engine {
namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

// Receive buffer for bodies streamed elsewhere (files, bundles): fewer, larger
// writes. Bodies kept in memory use libcurl's default, which is cheaper to set
// up when many small requests run at once.
constexpr long kStreamingBufferSize = 256 * 1024;

}  // namespace

// Sets up the easy handle for the job's current URL (the first request or a redirect).
base::Status ClientCore::Configure(TransferJob& job) {
    CURL* e = job.easy;
    const WebTransfer& t = *job.t;
    const auto& opts = t.options;

    job.headers.clear();
    job.statusLine.clear();
    job.redirectPending = false;
    job.begun = false;
    job.bodyBytes = 0;
    job.announcedLength.reset();
    job.encodedBody = false;
    job.errorBuffer[0] = '\0';

    curl_easy_setopt(e, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job.errorBuffer);
    curl_easy_setopt(e, CURLOPT_URL, job.url.c_str());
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
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &ClientCore::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &job);

    if (job.deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*job.deadline - Clock::now()).count();
        if (left <= 0) return base::Fail("Request timeout");
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    } else {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 0L);
    }

    // Method and body.
    const bool head = job.method == "HEAD";
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    if (head) {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (job.sendBody || job.method == "POST") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        const std::string* body = job.sendBody ? t.body.get() : nullptr;
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body ? body->data() : "");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        if (job.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (job.method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.method.c_str());
    }
    if (!head && job.cap > 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.cap));

    // Headers: ours in order (while the host stays the same), then what the body needs.
    curl_slist_free_all(job.headerList);
    job.headerList = nullptr;
    bool haveContentType = false;
    bool haveExpect = false;
    std::optional<std::string> ownContentType = FindHeader(t.headers, "Content-Type");
    if (job.sendOwnHeaders) {
        for (const auto& [name, value] : t.headers) {
            std::string lower = base::ToLower(name);
            if (t.body && !job.sendBody && lower == "content-type") continue;  // the body stayed behind
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            job.headerList = curl_slist_append(job.headerList, line.c_str());
            haveContentType = haveContentType || lower == "content-type";
            haveExpect = haveExpect || lower == "expect";
        }
    }
    if (job.sendBody && !haveContentType) {
        // The body's type stays with the body, also when our headers stay behind.
        std::string type = ownContentType ? *ownContentType : t.bodyContentType;
        std::string line = type.empty() ? std::string("Content-Type:") : "Content-Type: " + type;
        job.headerList = curl_slist_append(job.headerList, line.c_str());
    }
    if (!haveExpect) job.headerList = curl_slist_append(job.headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headerList);
    return base::Ok();
}

}  // namespace detail
}  // namespace engine
