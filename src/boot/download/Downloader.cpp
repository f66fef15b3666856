#include "boot/download/Downloader.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/Files.h"
#include "boot/download/CacheRules.h"
#include "boot/download/CachedList.h"
#include "data/FileHelper.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"

namespace Common::Utils {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using engine::Log;
using engine::LogLevel;

namespace {

struct CachedListState {
    bool loaded = false;
    Downloader::CachedItems list;
    bool dirty = false;  // successes not written yet
    Clock::time_point lastWrite{};
};

CachedListState& State() {
    static engine::EngineLocal<CachedListState> state;
    return state.get();
}

uint64_t CurrentEngineSerial() {
    const engine::Engine* current = engine::Engine::Current();
    return current ? current->serial() : 0;
}

// Key and cache root keep the cache rules: the item may be listed (and written).
bool Listable(const DownloadItem& item) {
    return CacheRules::IsValidKey(item.m_Key) && CacheRules::IsValidRoot(item.m_Path);
}

}  // namespace

Downloader::Downloader(Private) : engineSerial_(CurrentEngineSerial()) {}

std::string Downloader::CachedDir() {
    std::string dir(1, '/');
    dir += Game::GameDefine::kContentCacheFolderName;
    return dir;
}

std::string Downloader::CachedFile() {
    return engine::Application::persistentDataPath() + CachedDir() + "/CustomCached.txt";
}

Downloader::CachedItems& Downloader::CachedList() {
    CachedListState& state = State();
    if (state.loaded) return state.list;
    state.loaded = true;
    const std::string file = CachedFile();
    std::error_code ec;
    if (!fs::exists(file, ec)) return state.list;
    std::optional<std::string> text = FileHelper::SafeReadAllText(file);
    if (!text) {
        Log::Error("CustomCached.txt cannot be read; its bundles are fetched again: " + file);
        return state.list;
    }
    CachedListRead read = ReadCachedList(*text, engine::Application::persistentDataPath());
    if (!read.error.empty()) {
        Log::Error("CustomCached.txt is not a cache list (" + read.error + "); its bundles are fetched again: " + file);
        return state.list;
    }
    for (const std::string& why : read.dropped) Log::Warning("CustomCached.txt: dropped " + why);
    state.list = std::move(read.items);
    return state.list;
}

void Downloader::SerializationCachedFile() {
    CachedListState& state = State();
    const std::string text = WriteCachedList(CachedList());
    const fs::path file = CachedFile();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Through a temporary file and a rename: a crash leaves the old list or the new one.
    if (base::Status written = base::WriteFileAtomic(file, text); !written)
        Log::Format(LogLevel::Error, "SafeWriteAllText failed! path = {0} with err = {1}", file.string(),
                    written.error());
    state.dirty = false;
    state.lastWrite = Clock::now();
}

DownloadResult Downloader::CreateDownload(std::vector<ItemPtr> downloadItems) {
    auto run = std::make_shared<Downloader>(Private{});
    CachedItems& list = CachedList();
    std::set<std::string> seen;
    for (ItemPtr& p : downloadItems) {
        if (!p) continue;
        if (p->m_Path.empty()) p->m_Path = CachedDir();
        // One file, one transfer: a key listed again adds neither a transfer nor its size.
        if (!seen.insert(p->m_Key).second) {
            Log::Warning("Downloader: " + p->m_Key + " is listed twice; it is fetched once");
            continue;
        }
        auto listed = list.find(p->m_Key);
        if (listed == list.end()) {
            // An item whose key or root breaks the cache rules is not recorded; it fails
            // when it starts.
            if (Listable(*p)) list.emplace(p->m_Key, p);
            run->DownloadItems.push_back(p);
        } else if (listed->second->InTransfer()) {
            // Still running for an earlier run: changing it now would record the wrong version.
            Log::Error("Downloader: " + p->m_Key + " is still being fetched by another run");
            run->DownloadItems.push_back(listed->second);
        } else if (!listed->second->IsVersionCached(p->m_Hash, p->m_Crc)) {
            listed->second->UpdateItem(p->m_Path, p->m_Hash, p->m_Crc, p->TotalSize());
            run->DownloadItems.push_back(listed->second);
        } else {
            run->heldSize_ += p->TotalSize();
        }
        run->m_TotalSize += p->TotalSize();
    }
    run->Downloading.clear();
    run->DoneList.clear();
    run->IsAbort = false;
    run->succeesCount_ = run->failedCount_ = 0;
    run->totalCount_ = static_cast<int>(run->DownloadItems.size());
    if (engine::Engine* engine = engine::Engine::Current(); engine && run->totalCount_ > 0) {
        std::weak_ptr<Downloader> weak = run;
        run->progressHook_ = engine->AddFrameHook(engine::FramePhase::EarlyUpdate, [weak] {
            if (auto self = weak.lock()) self->PollProgress();
        }, 1);
    }
    run->BeginTransfers();
    return DownloadResult(run);
}

void Downloader::BeginTransfers() {
    // A file that finishes at once (held, or refused) comes back here from inside the
    // loop: the loop goes round again instead of growing the stack.
    if (beginning_) {
        again_ = true;
        return;
    }
    beginning_ = true;
    do {
        again_ = false;
        while (DoneCount() < totalCount_ && !DownloadItems.empty() && !IsAbort &&
               Downloading.size() < static_cast<size_t>(DownloadCount)) {
            ItemPtr item = DownloadItems.front();
            DownloadItems.pop_front();
            Downloading.push_back(item);
            // The run is held by its result record, not by its transfers: no cycle.
            item->StartDownload([weak = weak_from_this()](DownloadItem& done) {
                if (auto self = weak.lock()) self->OnItemDone(done);
            });
        }
    } while (again_);
    beginning_ = false;
    if (!IsDone() || logged_) return;
    logged_ = true;
    progressHook_.Reset();
    if (State().dirty) SerializationCachedFile();
    Log::Info("Download Completed!!");
    Log::Format(LogLevel::Log, "Download Succees Count->{0}!!", succeesCount_);
    Log::Format(LogLevel::Log, "Download Failed Count->{0}!!", failedCount_);
}

void Downloader::OnItemDone(DownloadItem& done) {
    // A transfer that outlived its engine reports to nobody.
    if (engineSerial_ != CurrentEngineSerial()) return;
    auto running = std::find_if(Downloading.begin(), Downloading.end(),
                                [&done](const ItemPtr& p) { return p.get() == &done; });
    if (running == Downloading.end()) return;
    ItemPtr item = *running;
    Downloading.erase(running);
    if (item->m_IsDone) {
        ++succeesCount_;
        RecordSuccess();
        Log::Info("Download Item Success!!");
    } else {
        IsAbort = true;
        ++failedCount_;
        Log::Info("Download Item Failed!!");
    }
    DoneList.push_back(item);
    if (IsAbort) {
        if (!Downloading.empty()) return;
        failedCount_ += static_cast<int>(DownloadItems.size());
        DoneList.insert(DoneList.end(), DownloadItems.begin(), DownloadItems.end());
        DownloadItems.clear();
    }
    BeginTransfers();
}

void Downloader::RecordSuccess() {
    CachedListState& state = State();
    state.dirty = true;
    // The run's end writes what is left; in between, at most one write per interval.
    if (Clock::now() - state.lastWrite >= kCachedFileInterval) SerializationCachedFile();
}

void Downloader::PollProgress() {
    for (const ItemPtr& item : Downloading) item->PollProgress();
}

uint64_t Downloader::CurrentSize() const {
    uint64_t sum = heldSize_;
    for (const ItemPtr& item : DownloadItems) sum += item->CurrentSize();
    for (const ItemPtr& item : Downloading) sum += item->CurrentSize();
    for (const ItemPtr& item : DoneList) sum += item->CurrentSize();
    return sum;
}

bool Downloader::IsUrlCached(const std::string& url, const std::string& hash, uint32_t crc) {
    CachedItems& list = CachedList();
    auto listed = list.find(DownloadItem::GetUrlCachedKey(url));
    if (listed == list.end()) return false;
    DownloadItem& item = *listed->second;
    const std::string file = item.GetCachePath(hash);
    std::error_code ec;
    if (!file.empty() && fs::is_regular_file(file, ec)) return item.IsVersionCached(hash, crc);
    // The file has gone: the version is not held any more (written with the next success).
    item.RemoveCachedHashList(hash, crc);
    return false;
}

std::string Downloader::GetUrlCachedPath(const std::string& url, const std::string& hash) {
    CachedItems& list = CachedList();
    auto listed = list.find(DownloadItem::GetUrlCachedKey(url));
    if (listed == list.end()) return url;
    std::string file = listed->second->GetCachePath(hash);
    return file.empty() ? url : file;
}

float DownloadResult::Percent() const {
    const uint64_t total = TotalSize();
    return total == 0 ? 0.0f : static_cast<float>(static_cast<double>(CurrentSize()) / static_cast<double>(total));
}

}  // namespace Common::Utils
