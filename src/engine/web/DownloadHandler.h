#pragma once
// Download handlers: where the body of a web reply goes.
//
// A handler receives the reply on the client's transfer thread, in this order:
//   Begin(head)      once, when the head of the final reply is in (after any
//                    redirects); not called when no reply arrived at all;
//   Receive(bytes)   zero or more times with the (inflated) body;
//   Complete(end)    exactly once, also after a failure or an abort.
// An error returned from any of them stops the transfer; the request then
// reports a network error with that text. After the request is done the
// transfer thread never touches the handler again, so the main thread may
// read its results (data(), text(), the file) without locking.
//
// Other modules implement their own handlers (the content package's bundle
// handler) by deriving from DownloadHandler.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace engine {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; several headers of one name are joined with ", ".
std::optional<std::string> FindHeader(const WebHeaders& headers, std::string_view name);

// The head of the final reply, as handed to DownloadHandler::Begin.
struct WebResponseHead {
    long code = 0;                          // HTTP status code (200, 206, 404 ...)
    const WebHeaders* headers = nullptr;    // in arrival order, never null inside Begin
    std::optional<uint64_t> contentLength;  // "Content-Length", when present and valid
};

// How a transfer ended, as handed to DownloadHandler::Complete.
struct WebTransferEnd {
    bool transferred = false;  // the reply arrived whole (no network error, no abort, no handler error)
    bool aborted = false;      // Abort(), a dropped request or a closed client
    long code = 0;             // status code of the final reply, 0 when none arrived

    // A whole reply with a 2xx status.
    bool Succeeded() const { return transferred && code >= 200 && code < 300; }
    // A whole reply with a status below 400 (what the request reports as no error).
    bool NoError() const { return transferred && code > 0 && code < 400; }
};

class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // Transfer thread.
    virtual base::Status Begin(const WebResponseHead& head) {
        (void)head;
        return base::Ok();
    }
    virtual base::Status Receive(std::string_view bytes) = 0;
    virtual base::Status Complete(const WebTransferEnd& end) {
        (void)end;
        return base::Ok();
    }

    // True when the handler keeps the body in memory: the client then caps the
    // body at its in-memory limit instead of its file limit.
    virtual bool KeepsBodyInMemory() const { return false; }

    // Main thread, once the request is done. Handlers that keep no bytes return empty.
    virtual std::string_view data() const { return {}; }
    std::string text() const { return std::string(data()); }
};

// Keeps the whole body in memory.
class DownloadHandlerBuffer final : public DownloadHandler {
public:
    base::Status Begin(const WebResponseHead& head) override;
    base::Status Receive(std::string_view bytes) override;
    bool KeepsBodyInMemory() const override { return true; }
    std::string_view data() const override { return body_; }

    // Moves the body out (the handler is empty afterwards).
    std::string TakeData() { return std::move(body_); }

private:
    std::string body_;
};

// Writes the body into a file.
class DownloadHandlerFile final : public DownloadHandler {
public:
    enum class Mode {
        // Create or truncate the file when the reply's head arrives and write the body into it.
        Overwrite,
        // Resume a partial file (the caller sends "Range: bytes=<ResumeOffset()>-"):
        //   206 whose Content-Range starts at the current size appends;
        //   206 starting anywhere else fails and leaves the file alone;
        //   any other 2xx means the server ignored the range: the file starts again from zero;
        //   any other status (416 included) leaves the partial file untouched for the caller to judge.
        Append,
        // Write into a temporary file beside the target and rename it into place only
        // when the whole reply arrived with a 2xx status; otherwise the temporary file
        // is removed and an existing older file stays as it was.
        ReplaceOnSuccess,
    };

    explicit DownloadHandlerFile(std::filesystem::path path, Mode mode = Mode::Overwrite);
    ~DownloadHandlerFile() override;
    DownloadHandlerFile(const DownloadHandlerFile&) = delete;
    DownloadHandlerFile& operator=(const DownloadHandlerFile&) = delete;

    // When on, a transfer that fails (network error, HTTP error, handler error) or is
    // aborted removes the file this handler created or wrote. A file the handler never
    // opened is left alone. (ReplaceOnSuccess always discards its temporary file.)
    void SetRemoveFileOnAbort(bool on) { removeOnAbort_ = on; }
    bool removeFileOnAbort() const { return removeOnAbort_; }

    const std::filesystem::path& path() const { return path_; }
    Mode mode() const { return mode_; }

    // Size of the file on disk now (0 when missing): the offset to resume from.
    uint64_t ResumeOffset() const;
    // Body bytes written by this transfer (after the resume offset when appending).
    uint64_t writtenBytes() const { return written_; }

    base::Status Begin(const WebResponseHead& head) override;
    base::Status Receive(std::string_view bytes) override;
    base::Status Complete(const WebTransferEnd& end) override;

private:
    base::Status Open(const std::filesystem::path& target, bool append);
    base::Status CloseFile(bool sync);
    void Discard(const std::filesystem::path& file);

    std::filesystem::path path_;
    std::filesystem::path writing_;  // the file bytes go to (path_ or its temporary sibling)
    Mode mode_;
    bool removeOnAbort_ = false;
    bool touched_ = false;  // this handler created, truncated or appended to writing_
    bool skipBody_ = false;
    int fd_ = -1;
    uint64_t written_ = 0;
    uint64_t flushed_ = 0;  // ReplaceOnSuccess: bytes already handed to the disk
    static constexpr uint64_t kWritebackChunk = 8ull << 20;
};

}  // namespace engine
