/*
 * Fetches one version of a bundle into its cache file and keeps the record of the versions held.
 * StartDownload stores the callback and enters Attempt, which checks the target, evicts the
 * earlier version and sends a request. The request ends in OnTransferEnd, which records the
 * version, or goes back to Attempt while retries remain. Each path that ends the download goes
 * through Finish, which runs the callback once. Refusals found before sending go through Fail and
 * use up no retry.
 */
#include "boot/download/DownloadItem.h"

#include <algorithm>
#include <filesystem>

#include "base/Paths.h"
#include "base/Strings.h"
#include "boot/download/BundleFileHandler.h"
#include "boot/download/CacheRules.h"
#include "data/FileHelper.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/web/WebRequest.h"
#include "net/HTTPManager.h"

namespace Common::Utils {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;

namespace {

uint64_t AnnouncedLength(const engine::WebRequest& request) {
    auto header = request.GetResponseHeader("Content-Length");
    if (!header) return 0;
    auto value = base::ParseInt(base::TrimView(*header));
    // 0 stands for an unknown length, which Progress ignores; a negative number must not reach the
    // cast, where it would become a huge size.
    return value && *value > 0 ? static_cast<uint64_t>(*value) : 0;
}

// Temporary files of earlier attempts at `file` (a process that stopped mid-transfer
// leaves its "<file>.tmp.<pid>.<n>"): only that file's own, in its own folder.
void RemoveLeftovers(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    // A folder that does not exist yet sets ec, so the loop body never runs on a first download.
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) fs::remove(it->path(), ec);
}

fs::path CacheRoot(const std::string& path) {
    // relative_path drops the leading "/"; joining an absolute path with "/" would discard the
    // persistent folder on the left.
    return fs::path(engine::Application::persistentDataPath()) / fs::path(path).relative_path();
}

}  // namespace

DownloadItem::DownloadItem() = default;

DownloadItem::DownloadItem(const std::string& url, std::string path, std::string hash, uint32_t crc,
                           uint64_t size)
    : m_Key(GetUrlCachedKey(url)), m_Path(std::move(path)), m_Hash(std::move(hash)), m_Crc(crc), totalSize_(size) {}

DownloadItem::~DownloadItem() = default;

std::string DownloadItem::GetUrlCachedKey(const std::string& url) {
    const std::string& cdn = Game::GameDefine::ASSETS_CDN_URL();
    // Without a content server address the pattern would be a bare "/", and removing
    // every "/" would turn the URL into a different key.
    if (cdn.empty()) return url;
    return base::ReplaceAll(url, cdn + "/", "");
}

std::string DownloadItem::GetDownloadUrl(const std::string& key) {
    return Game::GameDefine::ASSETS_CDN_URL() + "/" + key;
}

std::optional<std::string> DownloadItem::GetCachedFolderName() const {
    if (m_Key.find('.') == std::string::npos) return std::nullopt;
    return CacheRules::FolderOfKey(m_Key);
}

int DownloadItem::TimeoutSeconds(uint64_t size) {
    if (size == 0) return 0;
    // 1048576 bytes give 10 and are raised to 20 seconds, 5120000 give 50, and 20480000 give 200
    // and are cut to 120. Clamping before the cast keeps huge sizes within int.
    return static_cast<int>(std::clamp<uint64_t>(size / ExpectedSpeed, 20, 120));
}

// The versions held and m_IsDone stay as they are: the earlier version is evicted only once
// Attempt has accepted the new target.
void DownloadItem::UpdateItem(std::string path, std::string hash, uint32_t crc, uint64_t size) {
    m_Path = std::move(path);
    m_Hash = std::move(hash);
    m_Crc = crc;
    totalSize_ = size;
    currentSize_ = 0;
    percent_ = 0.0f;
    m_RetryCount = MaxRetryCount;
}

std::string DownloadItem::GetCachePath(const std::string& hash) const {
    auto file = CacheRules::CacheFile(engine::Application::persistentDataPath(), m_Path, m_Key, hash);
    return file ? base::Generic(*file) : std::string();
}

bool DownloadItem::IsVersionCached(const std::string& hash, uint32_t crc) const {
    const uint32_t* held = m_CachedHash.Find(hash);
    // With a recorded CRC of 7, asking with 7 or 0 succeeds and asking with 8 does not. After a
    // failed download m_IsDone is false and no version counts as cached.
    return held && m_IsDone && (crc == 0 || crc == *held);
}

void DownloadItem::UpdateCacedVersion(const std::string& hash, uint32_t crc) {
    if (uint32_t* held = m_CachedHash.Find(hash)) {
        *held = crc;
        return;
    }
    m_CachedHash.Set(m_Hash, m_Crc);
}

void DownloadItem::RemoveCachedHashList(const std::string& hash, uint32_t crc) {
    (void)crc;  // a version is forgotten whatever CRC it was recorded with
    if (!hash.empty()) m_CachedHash.Remove(hash);
}

void DownloadItem::StartDownload(Callback cb) {
    callback_ = std::move(cb);
    Attempt();
}

void DownloadItem::Attempt() {
    if (!m_Hash.empty() && IsVersionCached(m_Hash, m_Crc)) {
        Finish();
        return;
    }
    // Without a hash the target would be the cache root itself.
    if (m_Hash.empty()) {
        Fail("it has no hash");
        return;
    }
    const std::string target = GetCachePath(m_Hash);
    if (target.empty()) {
        // GetCachePath reduces a refusal to an empty string, so the rule check is repeated to get
        // its reason for the log.
        auto refused = CacheRules::CacheFile(engine::Application::persistentDataPath(), m_Path, m_Key, m_Hash);
        Fail(refused ? std::string("its cache file cannot be placed") : refused.error());
        return;
    }
    const fs::path root = CacheRoot(m_Path);
    // This has to come before the deletions and the transfer below, because the cache rules judge
    // the path without following links.
    if (!CacheRules::ResolvesInside(root, target)) {
        Fail("its cache file " + target + " leads out of the cache folder through a link");
        return;
    }
    // The cache keeps one version per bundle: the one before goes now.
    if (!m_CachedHash.empty()) {
        // A copy, because Remove destroys the entry the name comes from. The record goes even when
        // the file is not deleted.
        const std::string old = m_CachedHash.begin()->first;
        const std::string oldFile = GetCachePath(old);
        if (!oldFile.empty() && CacheRules::ResolvesInside(root, oldFile)) {
            (void)FileHelper::SafeDeleteFile(oldFile);
            RemoveLeftovers(oldFile);
        }
        m_CachedHash.Remove(old);
    }
    RemoveLeftovers(target);
    Log::Info("DownloadFile Hash->" + m_Hash + " Path->" + m_Path + "!");
    const int timeout = TimeoutSeconds(totalSize_);
    // From here until a transfer succeeds, IsVersionCached answers false for this item.
    m_IsDone = false;
    const std::string url = GetDownloadUrl(m_Key);
    Log::Info("DownloadFile " + HTTPManager::ForLog(url) + " -> " + target);

    auto request = engine::WebRequest::Create(url, "GET");
    request->SetDownloadHandler(std::make_shared<BundleFileHandler>(target, totalSize_, m_Crc));
    request->SetTimeout(timeout);
    // The item owns the request and the request owns this callback: `this` outlives it.
    request->SetOnCompleted([this](const std::shared_ptr<engine::WebRequest>& done) { OnTransferEnd(done); });
    // Must be set before Send: if the callback runs inside Send, OnTransferEnd has already emptied
    // request_, and a later assignment would leave InTransfer true for a finished request.
    request_ = request;
    // A request that cannot go out is done at once and its callback has already run.
    (void)request->Send(HTTPManager::Instance()->client());
}

void DownloadItem::PollProgress() {
    if (request_) Progress(request_->downloadProgress(), request_->downloadedBytes(), AnnouncedLength(*request_));
}

void DownloadItem::Progress(float fraction, uint64_t received, uint64_t total) {
    // The announced size is adopted below, so the same difference is warned about once and not on
    // every poll.
    if (total != 0 && total != totalSize_)
        Log::Format(LogLevel::Warning, "Url->{0} init size->{1} real size->{2}",
                    HTTPManager::ForLog(GetDownloadUrl(m_Key)), totalSize_, total);
    percent_ = fraction;
    // A retry counts its bytes from 0 again; keeping the maximum stops the reported size from
    // falling back.
    if (received > currentSize_) currentSize_ = received;
    if (total != 0) totalSize_ = total;
}

void DownloadItem::OnTransferEnd(const std::shared_ptr<engine::WebRequest>& request) {
    // Keeps the request (and this callback) alive to the end of the call.
    std::shared_ptr<engine::WebRequest> finished = std::move(request_);
    Progress(request->downloadProgress(), request->downloadedBytes(), AnnouncedLength(*request));
    // Set before the branch below, since both the retry and the callback's receiver depend on it.
    m_IsDone = !request->isNetworkError() && !request->isHttpError();
    if (!m_IsDone) {
        const std::string why = request->isHttpError() ? "HTTP " + std::to_string(request->responseCode())
                                                       : request->error();
        Log::Format(LogLevel::Warning, "DownloadFile {0} failed: {1} ({2} retries left)",
                    HTTPManager::ForLog(request->url()), HTTPManager::ForLog(why), m_RetryCount);
        if (m_RetryCount > 0) {
            --m_RetryCount;
            // If requests fail inside Send, these calls nest, but the retry counter bounds the
            // depth.
            Attempt();
            return;
        }
    } else if (!m_Hash.empty()) {
        UpdateCacedVersion(m_Hash, m_Crc);
    }
    Finish();
}

void DownloadItem::Fail(const std::string& why) {
    Log::Error("DownloadFile refused for " + m_Key + ": " + why);
    m_IsDone = false;
    Finish();
}

void DownloadItem::Finish() {
    // The callback is moved out and cleared before it runs, so it may call StartDownload on this
    // item without its new callback being wiped afterwards.
    Callback cb = std::move(callback_);
    callback_ = nullptr;
    if (cb) cb(*this);
}

}  // namespace Common::Utils
