// Redirects, which the client follows itself rather than leaving them to libcurl: at
// most maxRedirects hops, only to http or https, never from https down to http, the
// request's own headers only while the host stays the same, and the method and body
// changed as the status asks.
#include <optional>
#include <string>

#include "base/Strings.h"
#include "engine/web/ClientCore.h"

namespace engine {
namespace detail {

namespace {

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
            parts = UrlParts{base::ToLower(scheme), base::ToLower(host)};
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return parts;
}

}  // namespace

bool ClientCore::IsFollowedRedirect(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

void ClientCore::FollowRedirect(TransferJob& job) {
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    char* next = nullptr;
    curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_URL, &next);
    if (!next) {
        Finish(job, WebResult::ConnectionError, "cannot follow the redirect: bad Location");
        return;
    }
    std::string target = next;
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
    if (from->scheme == "https" && to->scheme == "http") {
        Finish(job, WebResult::ConnectionError, "redirect from https to http refused: " + target);
        return;
    }
    if (to->host != from->host) job.sendOwnHeaders = false;  // and it stays off for later hops
    // 303 turns anything but HEAD into GET; 301/302 turn POST into GET. 307/308 keep method and body.
    if ((status == 303 && job.method != "HEAD") || ((status == 301 || status == 302) && job.method == "POST")) {
        job.method = "GET";
        job.sendBody = false;
    }
    job.redirects++;
    job.url = std::move(target);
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
}

}  // namespace detail
}  // namespace engine
