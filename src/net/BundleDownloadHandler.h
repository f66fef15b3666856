#pragma once
// Common::Utils::BundleDownloadHandler: a web download handler whose body is
// an asset bundle (content::AssetBundle).
//
// Without a cache the bundle is kept in memory. With a cache (a
// content::BundleCache and a version: bundle name + hash) the body goes to a
// temporary file in that version's cache folder and is committed as the cached
// version only when the whole reply arrived with a 2xx status and, for a
// non-zero `crc`, its CRC-32 matches; anything else leaves the cache as it was
// (a failed check fails the request). The request still goes over the network
// when the version is cached already; the new copy replaces the old one.
//
// The bundle itself is made on the main thread, on the first call of
// assetBundle() after the request is done.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "content/AssetBundle.h"
#include "content/BundleCache.h"
#include "engine/web/DownloadHandler.h"

namespace Common::Utils {

class BundleDownloadHandler final : public engine::DownloadHandler {
  public:
    // In memory; `crc` 0: no check.
    BundleDownloadHandler(std::string bundleName, uint32_t crc);
    // Into `cache` as version (bundleName, hash). Check Valid() before use: a
    // name that is not a plain file name or a hash that is not hexadecimal is refused.
    BundleDownloadHandler(std::shared_ptr<content::BundleCache> cache, std::string bundleName,
                          std::string hash, uint32_t crc);
    ~BundleDownloadHandler() override;
    BundleDownloadHandler(const BundleDownloadHandler&) = delete;
    BundleDownloadHandler& operator=(const BundleDownloadHandler&) = delete;

    base::Status Valid() const;
    bool cached() const { return cache_ != nullptr; }
    const std::string& bundleName() const { return name_; }
    const std::string& hash() const { return hash_; }
    uint32_t crc() const { return crc_; }

    // Main thread, once the request is done: the loaded bundle, or why there is none.
    base::Result<std::shared_ptr<content::AssetBundle>> assetBundle();

    // Transfer thread.
    base::Status Begin(const engine::WebResponseHead& head) override;
    base::Status Receive(std::string_view bytes) override;
    base::Status Complete(const engine::WebTransferEnd& end) override;
    bool KeepsBodyInMemory() const override { return !cache_; }
    std::string_view data() const override { return body_; }

  private:
    std::shared_ptr<content::BundleCache> cache_;
    std::string name_;
    std::string hash_;
    uint32_t crc_ = 0;
    std::string invalid_;  // why the version was refused, empty when valid

    // In-memory body, or the file writer of the cached form.
    std::string body_;
    std::unique_ptr<engine::DownloadHandlerFile> file_;
    std::filesystem::path temp_;

    bool finished_ = false;  // the reply arrived whole with a 2xx status (and was committed)
    std::string failure_;
    std::optional<base::Result<std::shared_ptr<content::AssetBundle>>> bundle_;
};

}  // namespace Common::Utils
