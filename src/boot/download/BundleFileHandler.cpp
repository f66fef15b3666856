/*
 * Streams a reply body into a temporary file and publishes it by rename once the checks pass.
 * Begin opens the file, Receive appends and updates the checksum, and Complete verifies, then
 * renames or discards. An fd_ of -1 means no body is being stored, which turns Receive and
 * Complete into successful no-ops. The byte count and CRC are not reset in Begin, so one handler
 * serves one transfer.
 */
#include "boot/download/BundleFileHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Files.h"
#include "base/Hash.h"

namespace Common::Utils {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

BundleFileHandler::BundleFileHandler(fs::path target, uint64_t expectedSize, uint32_t crc)
    : target_(std::move(target)), expectedSize_(expectedSize), expectedCrc_(crc) {}

BundleFileHandler::~BundleFileHandler() { Discard(); }

void BundleFileHandler::Discard() {
    // Clearing both members makes a repeated call harmless, including the destructor's after
    // Complete.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        std::error_code ec;
        fs::remove(temporary_, ec);
        temporary_.clear();
    }
}

base::Status BundleFileHandler::Begin(const engine::WebResponseHead& head) {
    // An error reply's body is not the bundle: nothing is written.
    if (head.code < 200 || head.code >= 300) return base::Ok();
    // With a content encoding the length counts the encoded bytes, not the ones written.
    const auto encoding = head.headers ? engine::FindHeader(*head.headers, "Content-Encoding") : std::nullopt;
    // A gzip reply may announce 400 bytes yet deliver 1000 decoded ones; announced_ then stays
    // unset and the caller's size is used instead.
    if (!encoding || *encoding == "identity") announced_ = head.contentLength;
    std::error_code ec;
    fs::create_directories(target_.parent_path(), ec);
    if (ec) return base::Fail("cannot create the folder " + target_.parent_path().string() + ": " + ec.message());
    temporary_ = base::TempSibling(target_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // errno is saved before later calls can overwrite it. The path is cleared because O_EXCL
        // also fails on an existing file, which Discard must not delete.
        const int err = errno;
        temporary_.clear();
        return base::Fail("cannot open a temporary file beside " + target_.string() + ": " + ErrnoText(err));
    }
    return base::Ok();
}

base::Status BundleFileHandler::Receive(std::string_view bytes) {
    if (fd_ < 0) return base::Ok();  // the body of an error reply
    // The previous CRC seeds the next, so chunks must arrive in body order.
    crc_ = base::Crc32(bytes, crc_);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may accept only part: 600 of 1000 bytes leaves 400 for the next round.
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Fail("cannot write " + temporary_.string() + ": " + ErrnoText(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    written_ += bytes.size();
    return base::Ok();
}

base::Status BundleFileHandler::Complete(const engine::WebTransferEnd& end) {
    if (fd_ < 0) return base::Ok();
    const int fd = fd_;
    // Cleared before closing so that Discard cannot close the same number again, which another
    // thread may have been given meanwhile.
    fd_ = -1;
    if (::close(fd) != 0 && end.Succeeded()) {
        const int err = errno;
        Discard();
        return base::Fail("cannot close " + target_.string() + ": " + ErrnoText(err));
    }
    if (!end.Succeeded()) {
        Discard();
        return base::Ok();  // the request reports its own failure
    }
    // The announced length wins over the caller's: announced 480 and expected 500 passes with 480
    // bytes written.
    const std::optional<uint64_t> size = announced_ ? announced_ : (expectedSize_ > 0 ? std::optional(expectedSize_) : std::nullopt);
    if (size && written_ != *size) {
        Discard();
        return base::Fail("size mismatch: expected " + std::to_string(*size) + " bytes, received " +
                          std::to_string(written_));
    }
    if (expectedCrc_ != 0 && crc_ != expectedCrc_) {
        Discard();
        return base::Fail("CRC mismatch: expected " + std::to_string(expectedCrc_) + ", received " +
                          std::to_string(crc_));
    }
    std::error_code ec;
    fs::rename(temporary_, target_, ec);
    if (ec) {
        Discard();
        return base::Fail("cannot move the download to " + target_.string() + ": " + ec.message());
    }
    // The file now lives at the target, so the destructor must have nothing left to remove.
    temporary_.clear();
    return base::Ok();
}

}  // namespace Common::Utils
