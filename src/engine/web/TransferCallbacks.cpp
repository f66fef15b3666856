// libcurl's callbacks on the transfer thread: the reply's head (status, headers,
// published to the request once complete), its body (capped, handed to the
// download handler) and upload progress and cancels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Strings.h"
#include "engine/web/ClientCore.h"

namespace engine {
namespace detail {

namespace {

std::optional<uint64_t> ParseLength(std::string_view text) {
    text = base::TrimView(text);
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

size_t ClientCore::OnHeader(char* data, size_t size, size_t count, void* user) {
    TransferJob& job = *static_cast<TransferJob*>(user);
    const size_t length = size * count;
    if (job.begun) return length;  // trailers after a chunked body: the head is already published
    std::string line = TrimLineEnd(std::string_view(data, length));

    if (base::StartsWith(line, "HTTP/")) {  // a new reply (after 1xx, or a redirect hop)
        job.headers.clear();
        job.statusLine = line;
        return length;
    }
    if (!line.empty()) {
        if ((line[0] == ' ' || line[0] == '\t') && !job.headers.empty()) {
            std::string& value = job.headers.back().second;  // a folded line continues the previous header
            value += ' ';
            value += base::TrimView(line);
        } else if (size_t colon = line.find(':'); colon != std::string::npos) {
            job.headers.emplace_back(base::Trim(std::string_view(line).substr(0, colon)),
                                     base::Trim(std::string_view(line).substr(colon + 1)));
        }
        return length;
    }

    // End of a reply's head.
    long code = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200) return length;  // informational; the real reply follows
    if (IsFollowedRedirect(code) && FindHeader(job.headers, "Location")) {
        job.redirectPending = true;
        return length;
    }

    WebResponseHead head;
    head.code = code;
    head.headers = &job.headers;
    if (auto value = FindHeader(job.headers, "Content-Length")) head.contentLength = ParseLength(*value);
    job.announcedLength = head.contentLength;
    if (auto encoding = FindHeader(job.headers, "Content-Encoding"))
        job.encodedBody = !encoding->empty() && base::ToLower(base::TrimView(*encoding)) != "identity";
    {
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
    TransferJob& job = *static_cast<TransferJob*>(user);
    const size_t length = size * count;
    if (job.redirectPending) return length;  // the body of a redirect is not the reply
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
    TransferJob& job = *static_cast<TransferJob*>(user);
    if (ulNow > 0) job.t->uploaded.store(static_cast<uint64_t>(ulNow), std::memory_order_relaxed);
    return job.t->cancelRequested.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace detail
}  // namespace engine
