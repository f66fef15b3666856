#pragma once
// Common::Utils::Downloader: the custom bundle downloader. When the server's version
// record turns on "custom_downloader", the launcher fetches changed bundles with it
// instead of the content package, and the redirect rule reads bundles it holds from
// its cache.
//
//   std::vector<std::shared_ptr<DownloadItem>> items;
//   items.push_back(std::make_shared<DownloadItem>(url, "", hash, crc, size));
//   DownloadResult run = Downloader::CreateDownload(std::move(items));
//   ... every frame: run.IsDone(), run.IsSuccess(), run.CurrentSize() / run.TotalSize()
//   Downloader::IsUrlCached(url, hash, crc);      // the redirect rule's question
//   Downloader::GetUrlCachedPath(url, hash);      // ... and where the file is
//
// A run queues the items whose wanted version is not held (each key once), keeps at
// most DownloadCount of them in transfer, and starts the next as each one finishes.
// One failed file (after its retries) ends the run once the transfers already running
// have finished: nothing new starts, every file still queued counts as failed, and
// the run reports failure. A run with nothing to fetch is done at once. A run lives
// as long as its DownloadResult is held; transfers of a dropped run still finish and
// record what they fetched in the cache list.
//
// The cache list ("CustomCached.txt" in the cache root, CachedList.h) records every
// key's item and the versions it holds; it is read on first use and lives for the
// rest of the engine's run, shared by all runs. It is rewritten (whole, through a
// temporary file and a rename) after a successful file, at most once per
// kCachedFileInterval while a run goes on and always when a run ends, so a run of
// thousands of files does not rewrite a growing list thousands of times. A file
// whose record was not written yet when the process stopped is fetched again.
//
// The class-wide state belongs to the running engine (a new engine reads the list
// afresh). Main thread only: transfers finish in the web client's poll.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boot/download/DownloadItem.h"
#include "engine/core/FrameHook.h"
#include "resources/CustomBundleCache.h"

namespace Common::Utils {

class DownloadResult;

class Downloader : public std::enable_shared_from_this<Downloader> {
    struct Private {};

  public:
    // Most files in transfer at once.
    static constexpr int DownloadCount = 5;
    // Shortest time between two writes of the cache list while a run goes on.
    static constexpr std::chrono::milliseconds kCachedFileInterval{250};

    using ItemPtr = std::shared_ptr<DownloadItem>;
    using CachedItems = std::map<std::string, ItemPtr>;

    explicit Downloader(Private);
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // "/" + the content package's cache folder name: the cache root below the
    // persistent-data folder (GameDefine::ASSET_CACHED_PATH).
    static std::string CachedDir();
    // persistent data + CachedDir() + "/CustomCached.txt".
    static std::string CachedFile();

    // The cache list, read from CachedFile() on first use (empty when it is missing or
    // unreadable; an unreadable list is logged and its files are fetched again).
    static CachedItems& CachedList();
    // Starts a run over `downloadItems`, in order.
    static DownloadResult CreateDownload(std::vector<ItemPtr> downloadItems);
    // Whether version `hash` of the bundle at `url` is held (a recorded version whose
    // file has gone is forgotten and reported as not held).
    static bool IsUrlCached(const std::string& url, const std::string& hash, uint32_t crc);
    // The cache file of that version when the bundle's key is listed, else `url`.
    static std::string GetUrlCachedPath(const std::string& url, const std::string& hash);
    // Writes the cache list now.
    static void SerializationCachedFile();

    // ---- one run ----
    int TotalCount() const { return totalCount_; }
    int SucceesCount() const { return succeesCount_; }
    int FailedCount() const { return failedCount_; }
    bool IsAbort = false;
    std::deque<ItemPtr> DownloadItems;  // queued, not started
    std::vector<ItemPtr> Downloading;   // in transfer
    std::vector<ItemPtr> DoneList;      // finished, successful or not

    int DoneCount() const { return static_cast<int>(DoneList.size()); }
    bool IsDone() const { return DoneCount() >= TotalCount(); }
    // Sum of the expected sizes of every item handed in (held ones included).
    uint64_t TotalSize() const { return m_TotalSize; }
    // Bytes received over the queue, the transfers and the finished items, plus the
    // sizes of the items already held (so a finished run reaches TotalSize).
    uint64_t CurrentSize() const;

  private:
    void BeginTransfers();
    void OnItemDone(DownloadItem& done);
    void RecordSuccess();
    void PollProgress();

    int totalCount_ = 0;
    int succeesCount_ = 0;
    int failedCount_ = 0;
    uint64_t m_TotalSize = 0;
    uint64_t heldSize_ = 0;
    uint64_t engineSerial_ = 0;
    bool beginning_ = false;  // BeginTransfers is on the stack
    bool again_ = false;      // ... and must look at the queue once more
    bool logged_ = false;
    engine::FrameHook progressHook_;
};

// The progress of one run, as the launcher reads it.
class DownloadResult {
  public:
    DownloadResult() = default;
    explicit DownloadResult(std::shared_ptr<Downloader> downloader) : downloader_(std::move(downloader)) {}

    bool IsDone() const { return downloader_ && downloader_->IsDone(); }
    bool IsSuccess() const { return IsDone() && downloader_->FailedCount() <= 0; }
    uint64_t TotalSize() const { return downloader_ ? downloader_->TotalSize() : 0; }
    uint64_t CurrentSize() const { return downloader_ ? downloader_->CurrentSize() : 0; }
    // CurrentSize / TotalSize (0 while the total is 0).
    float Percent() const;
    const std::shared_ptr<Downloader>& downloader() const { return downloader_; }

  private:
    std::shared_ptr<Downloader> downloader_;
};

// The downloader's cache for the redirect rule (ResManager::SetCustomDownloader).
class DownloaderBundleCache : public Common::Extend::ICustomBundleCache {
  public:
    bool IsUrlCached(const std::string& url, const std::string& hash, uint32_t crc) override {
        return Downloader::IsUrlCached(url, hash, crc);
    }
    std::string GetUrlCachedPath(const std::string& url, const std::string& hash) override {
        return Downloader::GetUrlCachedPath(url, hash);
    }
};

}  // namespace Common::Utils
