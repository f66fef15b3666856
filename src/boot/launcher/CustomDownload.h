#pragma once
// What the launcher asks of the custom bundle downloader: start one run over a
// list of bundle files and report its progress. The downloader module installs
// its implementation with GameLauncher::SetCustomDownloader; while none is
// installed, a server record that asks for the custom downloader is logged and
// the content package downloads the bundles instead.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Game {

// One bundle file to fetch.
struct CustomDownloadItem {
    std::string url;   // where the redirect rule says the bundle is
    std::string path;  // cache root; empty: the downloader's own
    std::string hash;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// The progress of one run (the downloader's DownloadResult).
class ICustomDownloadResult {
  public:
    virtual ~ICustomDownloadResult() = default;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccess() const = 0;
    // Bytes received over all items.
    virtual uint64_t CurrentSize() const = 0;
    virtual uint64_t TotalSize() const = 0;
};

class ICustomDownloader {
  public:
    virtual ~ICustomDownloader() = default;
    // Starts a run for the items, in order; never null.
    virtual std::shared_ptr<ICustomDownloadResult> CreateDownload(std::vector<CustomDownloadItem> items) = 0;
};

}  // namespace Game
