#pragma once
// Common::Utils::DownloadItem: one bundle file of the custom bundle downloader
// (Downloader.h), and in the cache list ("CustomCached.txt") the record of the
// versions the cache holds of it. The public "m_" fields are its stored form.
//
//   auto item = std::make_shared<DownloadItem>(url, "", hash, crc, size);
//   item->StartDownload([](DownloadItem& done) { ... done.m_IsDone ... });
//
// One version of a bundle lies at <persistent data><m_Path>/<m_Key up to its last
// ".">/<hash>.bundle: the bundle with key "ui/main.bundle" and hash H at
// "ui/main/H.bundle" under the cache root.
//
// StartDownload fetches GetDownloadUrl(m_Key) into the file of m_Hash: at most five
// attempts (the first and MaxRetryCount retries), one after the other without a pause,
// each with a time limit that grows with the expected size (TimeoutSeconds). A file
// counts only once it arrived whole with the server's size and, when m_Crc is not 0,
// that CRC-32 (BundleFileHandler.h); anything else is a failed attempt and leaves no
// file. An item without a valid hash, key or cache root fails at once with an error
// line instead of writing anywhere.
//
// Transfers go out on HTTPManager's client (HTTPManager::SetClient chooses another).
// Main thread only. Items are shared (std::shared_ptr): the cache list keeps one item
// per key for the whole process and a run refers to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/OrderedMap.h"

namespace engine {
class WebRequest;
}

namespace Common::Utils {

class DownloadItem {
  public:
    static constexpr int MaxRetryCount = 4;
    // Bytes per second assumed when choosing a time limit.
    static constexpr int ExpectedSpeed = 102400;

    // Receives the item once its download is finished (successful or not: m_IsDone).
    using Callback = std::function<void(DownloadItem& item)>;

    // ---- stored form ----
    std::string m_Key;   // the bundle's URL relative to the content server
    std::string m_Path;  // cache root below the persistent-data folder, with a leading "/"
    OrderedMap<std::string, uint32_t> m_CachedHash;  // versions held: hash -> CRC, oldest first
    std::string m_Hash;  // the version wanted now
    uint32_t m_Crc = 0;  // its CRC-32 (0: not checked)
    bool m_IsDone = false;  // the last download of this item succeeded

    DownloadItem();
    // Key from `url` (GetUrlCachedKey), and the version wanted.
    DownloadItem(const std::string& url, std::string path, std::string hash, uint32_t crc, uint64_t size);
    ~DownloadItem();  // a transfer still running is aborted (no callback)
    DownloadItem(const DownloadItem&) = delete;
    DownloadItem& operator=(const DownloadItem&) = delete;

    // Expected size; the server's size replaces it once a reply announces one.
    uint64_t TotalSize() const { return totalSize_; }
    // Bytes received so far (the most any attempt reached: never decreases).
    uint64_t CurrentSize() const { return currentSize_; }
    // The last fraction reported, 0 to 1.
    float Percent() const { return percent_; }
    int RetryCount() const { return m_RetryCount; }
    bool InTransfer() const { return request_ != nullptr; }

    // `url` with every GameDefine::ASSETS_CDN_URL + "/" removed (unchanged when no
    // content server address is set).
    static std::string GetUrlCachedKey(const std::string& url);
    static std::string GetDownloadUrl(const std::string& key);
    // m_Key up to its last "."; none when it has no ".".
    std::optional<std::string> GetCachedFolderName() const;
    // The time limit of a transfer: TotalSize / ExpectedSpeed seconds, 20 to 120;
    // 0 (none) when the size is not known.
    static int TimeoutSeconds(uint64_t size);

    // A new version is wanted: path, hash, CRC and size set, CurrentSize 0, retries full.
    void UpdateItem(std::string path, std::string hash, uint32_t crc, uint64_t size);
    // The cache file of version `hash`; "" when the key, the root or the hash breaks
    // the cache rules (CacheRules.h).
    std::string GetCachePath(const std::string& hash) const;
    // `hash` is held, the last download succeeded, and `crc` is 0 or the recorded CRC.
    bool IsVersionCached(const std::string& hash, uint32_t crc) const;
    // Records the version: the CRC of `hash` when it is held, else m_Hash with m_Crc.
    void UpdateCacedVersion(const std::string& hash, uint32_t crc);
    // Forgets version `hash` (its file stays); nothing for an empty hash.
    void RemoveCachedHashList(const std::string& hash, uint32_t crc);

    // Downloads the wanted version unless it is held (then `cb` runs at once).
    void StartDownload(Callback cb);

    // Progress from the transfer in flight: the size warning, Percent, CurrentSize and
    // TotalSize as the progress handler of a transfer sets them. The downloader calls
    // it once per frame for the items in transfer.
    void PollProgress();

  private:
    void Attempt();
    void OnTransferEnd(const std::shared_ptr<engine::WebRequest>& request);
    void Progress(float fraction, uint64_t received, uint64_t total);
    void Fail(const std::string& why);
    void Finish();

    int m_RetryCount = MaxRetryCount;
    uint64_t totalSize_ = 0;
    uint64_t currentSize_ = 0;
    float percent_ = 0.0f;
    Callback callback_;
    std::shared_ptr<engine::WebRequest> request_;
};

}  // namespace Common::Utils
