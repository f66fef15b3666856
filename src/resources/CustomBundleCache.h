#pragma once
// What the redirect rule asks of the custom bundle downloader: whether it holds
// a bundle version, and where. The downloader module installs its
// implementation with ContentLoadEx::SetCustomDownloader; none is installed by
// default, and then no bundle is redirected to a custom cache.
#include <cstdint>
#include <string>

namespace Common::Extend {

class ICustomBundleCache {
  public:
    virtual ~ICustomBundleCache() = default;
    // True when the version `hash` of the bundle at `url` is held (and, with a
    // non-zero `crc`, was recorded with that CRC).
    virtual bool IsUrlCached(const std::string& url, const std::string& hash, uint32_t crc) = 0;
    // The cached file of that version, or `url` unchanged when the bundle is not listed.
    virtual std::string GetUrlCachedPath(const std::string& url, const std::string& hash) = 0;
};

}  // namespace Common::Extend
