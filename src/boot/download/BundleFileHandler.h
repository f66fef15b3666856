#pragma once
// The download handler of the custom bundle downloader: the reply body goes to a
// temporary file beside the target, its CRC-32 is computed while the bytes arrive,
// and only a whole 2xx reply whose size and CRC are right is renamed into place.
//
//   size   the bytes written must equal the reply's Content-Length (when the server
//          sent one and the body was not re-encoded in transit), else the size the
//          caller expected (when it gave one);
//   CRC    checked when the expected CRC is not 0.
//
// A mismatch fails the transfer with a text that says which check failed (the request
// then reports a network error), and the temporary file is deleted; so does any
// failed or aborted transfer. A file at the target is only ever a verified one.
//
// Runs on the web client's transfer thread (see engine/web/DownloadHandler.h); the
// main thread reads nothing of it but the request's own state.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/web/DownloadHandler.h"

namespace Common::Utils {

class BundleFileHandler final : public engine::DownloadHandler {
  public:
    // `expectedSize` 0: no size of the caller's; `crc` 0: no CRC check.
    BundleFileHandler(std::filesystem::path target, uint64_t expectedSize, uint32_t crc);
    ~BundleFileHandler() override;
    BundleFileHandler(const BundleFileHandler&) = delete;
    BundleFileHandler& operator=(const BundleFileHandler&) = delete;

    base::Status Begin(const engine::WebResponseHead& head) override;
    base::Status Receive(std::string_view bytes) override;
    base::Status Complete(const engine::WebTransferEnd& end) override;

    const std::filesystem::path& target() const { return target_; }

  private:
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    uint64_t expectedSize_;
    uint32_t expectedCrc_;
    std::optional<uint64_t> announced_;  // the reply's Content-Length, when it counts body bytes
    uint32_t crc_ = 0;
    uint64_t written_ = 0;
    int fd_ = -1;
};

}  // namespace Common::Utils
