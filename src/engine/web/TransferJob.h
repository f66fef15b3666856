#pragma once
// Internal to src/engine/web: one transfer as the client's transfer thread sees it,
// with the libcurl handles it owns and what it has learnt of the reply so far.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/web/WebRequest.h"
#include "engine/web/WebTransfer.h"

namespace engine {
namespace detail {

// One transfer as the transfer thread sees it.
struct TransferJob {
    std::shared_ptr<WebTransfer> t;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool inMulti = false;
    bool finished = false;

    // Across redirects.
    std::string url;
    std::string method;
    bool sendBody = false;
    bool sendOwnHeaders = true;
    int redirects = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    uint64_t cap = 0;

    // Per reply.
    WebHeaders headers;
    std::string statusLine;
    bool redirectPending = false;
    bool begun = false;
    uint64_t bodyBytes = 0;
    std::optional<uint64_t> announcedLength;  // the final reply's Content-Length
    bool encodedBody = false;                 // the final reply has a Content-Encoding
    std::optional<std::string> ownError;

    ~TransferJob() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
        curl_slist_free_all(resolveList);
    }
};

}  // namespace detail
}  // namespace engine
