/*
 * Turns a reply's body into either a string in memory or a file on disk, and holds the
 * case-insensitive header lookup. For files, the status and mode seen in Begin decide whether
 * anything is opened, Receive writes to that descriptor, and Complete closes it and then keeps,
 * renames or removes the result. The steps share fd_, writing_, touched_ and skipBody_: touched_
 * turns true only after a successful open, so cleanup never deletes a file this transfer did not
 * open. Failures come back as a base::Status carrying the path and the system's reason.
 */
#include "engine/web/DownloadHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Files.h"
#include "base/Strings.h"

namespace engine {

namespace fs = std::filesystem;

// None means the header is absent, while a header present with no value gives an empty string. Two
// headers "a" and "b" of one name give "a, b". The length test spares lowercasing keys that cannot
// match.
std::optional<std::string> FindHeader(const WebHeaders& headers, std::string_view name) {
    std::optional<std::string> found;
    const std::string wanted = base::ToLower(name);
    for (const auto& [key, value] : headers) {
        if (key.size() != wanted.size() || base::ToLower(key) != wanted) continue;
        if (found) {
            *found += ", ";
            *found += value;
        } else {
            found = value;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// DownloadHandlerBuffer

base::Status DownloadHandlerBuffer::Begin(const WebResponseHead& head) {
    body_.clear();
    // Reserve for an announced length, within reason: the length is the peer's claim.
    constexpr uint64_t kMaxReserve = 16u << 20;
    // The reservation is only a hint: a longer, missing or wrong length still works, because
    // Receive grows the string as bytes arrive.
    if (head.contentLength && *head.contentLength <= kMaxReserve) body_.reserve(static_cast<size_t>(*head.contentLength));
    return base::Ok();
}

base::Status DownloadHandlerBuffer::Receive(std::string_view bytes) {
    body_.append(bytes);
    return base::Ok();
}

// ---------------------------------------------------------------------------
// DownloadHandlerFile

namespace {

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// "bytes 100-199/1000" -> 100. Anything else (including "bytes */1000") -> none.
std::optional<uint64_t> ContentRangeStart(std::string_view value) {
    value = base::TrimView(value);
    // substr clamps, so a value shorter than six characters simply fails the comparison.
    if (!base::StartsWith(base::ToLower(value.substr(0, 6)), "bytes ")) return std::nullopt;
    value.remove_prefix(6);
    value = base::TrimView(value);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0) return std::nullopt;
    uint64_t start = 0;
    for (char c : value.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        // Keeps the next step from wrapping: at or below this bound, start * 10 + 9 still fits in
        // 64 bits.
        if (start > (UINT64_MAX - 9) / 10) return std::nullopt;
        start = start * 10 + static_cast<uint64_t>(c - '0');
    }
    return start;
}

}  // namespace

DownloadHandlerFile::DownloadHandlerFile(fs::path path, Mode mode) : path_(std::move(path)), mode_(mode) {}

// Covers a handler destroyed before Complete closed the file; it closes the descriptor but removes
// nothing.
DownloadHandlerFile::~DownloadHandlerFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Any failure to read the size counts as 0, not just a missing file.
uint64_t DownloadHandlerFile::ResumeOffset() const {
    std::error_code ec;
    auto size = fs::file_size(path_, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

base::Status DownloadHandlerFile::Open(const fs::path& target, bool append) {
    std::error_code ec;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        // The folder's own failure is the reason, not the open's "no such file" after it.
        if (ec) return base::Fail("cannot create the folder " + target.parent_path().string() + ": " + ec.message());
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(target.c_str(), flags, 0644);
    if (fd_ < 0) return base::Fail("cannot open " + target.string() + " for writing: " + ErrnoText(errno));
    writing_ = target;
    touched_ = true;
    return base::Ok();
}

// fd_ is cleared before closing, so a second call does nothing and the destructor cannot close the
// descriptor again. The fsync error is saved first because close may overwrite errno. If both
// fail, the close error is reported.
base::Status DownloadHandlerFile::CloseFile(bool sync) {
    if (fd_ < 0) return base::Ok();
    int fd = fd_;
    fd_ = -1;
    bool syncFailed = sync && ::fsync(fd) != 0;
    int syncErr = errno;
    if (::close(fd) != 0) return base::Fail("cannot close " + writing_.string() + ": " + ErrnoText(errno));
    if (syncFailed) return base::Fail("cannot flush " + writing_.string() + ": " + ErrnoText(syncErr));
    return base::Ok();
}

void DownloadHandlerFile::Discard(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

base::Status DownloadHandlerFile::Begin(const WebResponseHead& head) {
    written_ = 0;
    flushed_ = 0;
    skipBody_ = false;
    touched_ = false;
    const bool ok2xx = head.code >= 200 && head.code < 300;
    switch (mode_) {
        case Mode::Overwrite:
            // Opened whatever the status, so the body of a 404 lands in the file too.
            return Open(path_, false);
        case Mode::ReplaceOnSuccess:
            if (!ok2xx) {
                skipBody_ = true;  // an error page never becomes the file
                return base::Ok();
            }
            return Open(base::TempSibling(path_), false);
        case Mode::Append: {
            if (!ok2xx) {
                skipBody_ = true;  // 416 and errors: the partial stays for the caller to judge
                return base::Ok();
            }
            if (head.code != 206) return Open(path_, false);  // range ignored: start again from zero
            auto range = head.headers ? FindHeader(*head.headers, "Content-Range") : std::nullopt;
            auto start = range ? ContentRangeStart(*range) : std::nullopt;
            // The size is read again now, since appending is right only if the reply starts
            // exactly at the current end: with 100 bytes on disk, "bytes 100-199/1000" appends and
            // "bytes 50-199/1000" fails. Failing before Open leaves touched_ false, so Complete
            // keeps the partial file.
            uint64_t have = ResumeOffset();
            if (!start) return base::Fail("206 reply without a usable Content-Range for " + path_.string());
            if (*start != have) {
                return base::Fail("206 reply starts at byte " + std::to_string(*start) + " but " + path_.string() +
                                  " holds " + std::to_string(have) + " bytes");
            }
            return Open(path_, true);
        }
    }
    return base::Ok();
}

base::Status DownloadHandlerFile::Receive(std::string_view bytes) {
    if (skipBody_) return base::Ok();
    if (fd_ < 0) return base::Fail("file " + path_.string() + " is not open");
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was accepted; a call
        // interrupted by a signal is simply retried.
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Fail("cannot write " + writing_.string() + ": " + ErrnoText(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    written_ += bytes.size();
    // With 3 MiB pieces, the third brings the total to 9 MiB, passes the 8 MiB chunk and hands
    // over bytes 0 to 9 MiB. The result is ignored because the fsync in CloseFile is what
    // durability rests on.
    if (mode_ == Mode::ReplaceOnSuccess && written_ - flushed_ >= kWritebackChunk) {
        // Start writing the bytes so far to disk now (without waiting), so the
        // flush before the rename has little left to do: the disk works while
        // the network does.
        (void)::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                                SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
    return base::Ok();
}

base::Status DownloadHandlerFile::Complete(const WebTransferEnd& end) {
    if (mode_ == Mode::ReplaceOnSuccess) {
        if (!touched_) return base::Ok();
        bool keep = end.Succeeded();
        // The order matters: the data is flushed and closed before the rename, so the final name
        // never points at content still unwritten. A file about to be discarded skips the flush.
        base::Status closed = CloseFile(keep);
        if (!keep || !closed) {
            Discard(writing_);
            return closed;
        }
        std::error_code ec;
        fs::rename(writing_, path_, ec);
        if (ec) {
            Discard(writing_);
            return base::Fail("cannot move " + writing_.string() + " to " + path_.string() + ": " + ec.message());
        }
        if (path_.has_parent_path()) (void)base::SyncPath(path_.parent_path());
        return base::Ok();
    }

    base::Status closed = CloseFile(false);
    // In these modes writing_ is path_ itself. With removeOnAbort_ set, a 404 body written by
    // Overwrite is deleted, but a partial file left unopened after a 416 in Append stays, because
    // touched_ is false.
    bool failed = !end.NoError() || !closed;
    if (failed && removeOnAbort_ && touched_) Discard(path_);
    return closed;
}

}  // namespace engine
