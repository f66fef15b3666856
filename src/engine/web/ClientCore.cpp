// The transfer thread: its loop over the multi handle, the start of each transfer, the
// outcome of a finished one, and the end of every transfer still open when it stops.
#include "engine/web/ClientCore.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace engine {
namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit() {
    static std::once_flag once;
    // call_once lets clients be created from several threads with a single global set-up, which
    // has to be done before the other libcurl calls.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

ClientCore::ClientCore() {
    GlobalInit();
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { Run(); });
}

void ClientCore::Submit(std::shared_ptr<WebTransfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(transfer));
    }
    Wake();
}

// May be called from any thread while the worker runs. A wake-up sent while the worker is not
// polling makes its next poll return at once, so a transfer submitted between the swap and the
// poll is not left waiting.
void ClientCore::Wake() {
    if (multi_) curl_multi_wakeup(multi_);
}

// The order matters: the flag is set before the wake-up so that the worker sees it, and multi_ is
// freed only after the join because the worker uses it up to its end. Must not be called on the
// worker itself, as a thread cannot join itself.
void ClientCore::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    Wake();
    if (worker_.joinable()) worker_.join();
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

// One round takes in new transfers, ends cancelled ones, lets libcurl work, handles what finished
// and then waits. The jobs are worked on by this thread without a lock; other threads reach it
// through incoming_ and the cancelRequested flag.
void ClientCore::Run() {
    for (;;) {
        std::vector<std::shared_ptr<WebTransfer>> fresh;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            fresh.swap(incoming_);
        }
        for (auto& t : fresh) Start(std::move(t));

        for (auto& job : jobs_) {
            if (!job.finished && job.t->cancelRequested.load()) Finish(job, WebResult::ConnectionError, "Request aborted", true);
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            TransferJob* job = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&job));
            if (job && !job->finished) OnMessage(*job, msg->data.result);
        }
        // Finished jobs are dropped only here, so the loops above and the job pointers read back
        // from libcurl do not meet a removed one.
        jobs_.remove_if([](const TransferJob& job) { return job.finished; });

        // An idle worker sleeps up to a second. With open jobs the wait is capped at 100 ms, which
        // bounds how late a cancel flag is noticed: suggestions of -1 or 250 give 100, 20 gives
        // 20, and 0 skips the poll.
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
        fresh.swap(incoming_);
    }
    for (auto& t : fresh) {
        // Waiting transfers become jobs without an easy handle, so Finish can end both kinds in
        // the same way and wake whoever waits on them.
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
    TransferJob& job = jobs_.back();
    job.t = std::move(transfer);
    job.url = job.t->url;
    job.method = job.t->method;
    job.sendBody = job.t->body != nullptr;
    if (job.t->timeout.count() > 0) job.deadline = Clock::now() + job.t->timeout;
    const auto& opts = job.t->options;
    job.cap = job.t->handler && job.t->handler->KeepsBodyInMemory() ? opts.maxBodyBytes : opts.maxFileBytes;
    // The smaller limit wins and 0 counts as not set: a general cap of 1000 becomes 500 when the
    // transfer asks for 500, stays 1000 when it asks for 2000, and a cap of 0 takes either value.
    if (job.t->maxBodyBytes > 0 && (job.cap == 0 || job.t->maxBodyBytes < job.cap)) job.cap = job.t->maxBodyBytes;

    if (job.t->cancelRequested.load()) {
        Finish(job, WebResult::ConnectionError, "Request aborted", true);
        return;
    }
    job.easy = curl_easy_init();
    if (!job.easy) {
        Finish(job, WebResult::ConnectionError, "cannot create a transfer");
        return;
    }
    for (const auto& entry : opts.resolve) job.resolveList = curl_slist_append(job.resolveList, entry.c_str());
    if (auto st = Configure(job); !st) {
        Finish(job, WebResult::ConnectionError, st.error());
        return;
    }
    if (curl_multi_add_handle(multi_, job.easy) != CURLM_OK) {
        Finish(job, WebResult::ConnectionError, "cannot start the transfer");
        return;
    }
    // Set only once the add has worked, so that RemoveFromMulti does not take out a handle that
    // was never in.
    job.inMulti = true;
}

void ClientCore::RemoveFromMulti(TransferJob& job) {
    if (job.inMulti) {
        curl_multi_remove_handle(multi_, job.easy);
        job.inMulti = false;
    }
}

// The order of the checks decides which cause is reported: a cancel or an error of the job's own
// hides whatever code libcurl returned for the stopped transfer.
void ClientCore::OnMessage(TransferJob& job, CURLcode code) {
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
        if (job.errorBuffer[0] != '\0') text += std::string(": ") + job.errorBuffer;
        Finish(job, WebResult::ConnectionError, text);
        return;
    }

    // The job is not finished here, and the status and length checks below are not applied to the
    // redirect reply.
    if (job.redirectPending) {
        FollowRedirect(job);
        return;
    }

    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t sent = 0;
    if (curl_easy_getinfo(job.easy, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0) {
        job.t->uploaded.store(static_cast<uint64_t>(sent), std::memory_order_relaxed);
    }
    if (auto cut = CutShort(job, status)) {
        Finish(job, WebResult::ConnectionError, *cut);
        return;
    }
    if (status >= 400) {
        Finish(job, WebResult::ProtocolError, job.statusLine.empty() ? "HTTP error " + std::to_string(status) : job.statusLine);
    } else {
        Finish(job, WebResult::Success, {});
    }
}

std::optional<std::string> ClientCore::CutShort(const TransferJob& job, long status) {
    // A reply counts as arrived only when its body is as long as its head said. libcurl
    // reports most cut connections itself; this also covers a peer that closes early
    // in a way libcurl lets pass. Encoded bodies are counted after inflating, so their
    // announced length is libcurl's to check.
    if (!job.announcedLength || job.encodedBody || job.method == "HEAD" || status == 204 || status == 304)
        return std::nullopt;
    if (job.bodyBytes == *job.announcedLength) return std::nullopt;
    return "the reply was cut short: " + std::to_string(job.bodyBytes) + " of " +
           std::to_string(*job.announcedLength) + " bytes arrived";
}

// Ends a job once; later calls return at the first line. The handler completes before done is set,
// so a waiter that sees done finds the handler's work over, with result and error written under
// the same lock.
void ClientCore::Finish(TransferJob& job, WebResult result, std::string error, bool aborted) {
    if (job.finished) return;
    job.finished = true;
    RemoveFromMulti(job);

    long code = 0;
    {
        std::lock_guard lock(job.t->mutex);
        code = job.t->state.code;
    }
    const bool transferred = result == WebResult::Success || result == WebResult::ProtocolError;
    if (job.t->handler) {
        WebTransferEnd end;
        end.transferred = transferred;
        end.aborted = aborted;
        end.code = code;
        // A handler failure replaces the outcome only if a reply arrived, even a 404; after a
        // failed transfer the first error is kept.
        if (auto st = job.t->handler->Complete(end); !st && transferred) {
            result = WebResult::DataProcessingError;
            error = st.error();
        }
    }
    {
        std::lock_guard lock(job.t->mutex);
        job.t->state.done = true;
        job.t->state.result = result;
        job.t->state.error = std::move(error);
    }
    job.t->doneChanged.notify_all();
    if (job.easy) {
        // libcurl wants an easy handle taken out of its multi handle before it is cleaned up,
        // which RemoveFromMulti has done above.
        curl_easy_cleanup(job.easy);
        job.easy = nullptr;
    }
}

}  // namespace detail
}  // namespace engine
