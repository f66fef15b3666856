#include "content/BundleDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Strings.h"
#include "engine/core/Log.h"

namespace content {

namespace fs = std::filesystem;

struct BundleDownloader::Job {
    uint64_t id = 0;
    BundleFetch fetch;
    std::vector<Done> waiters;
    fs::path part;
    fs::path info;
    int fd = -1;
    int64_t offset = 0;                // bytes already in the partial when the request started
    std::atomic<int64_t> written{0};   // bytes in the partial now
    std::atomic<bool> restart{false};  // the reply does not continue our partial: start again from zero
    std::atomic<bool> unsatisfiable{false};
    std::atomic<bool> tooLong{false};
    std::atomic<bool> writeFailed{false};
    std::atomic<int> writeError{0};  // errno of the failed write
    std::atomic<int> httpError{0};
    int attemptsLeft = 0;
    int restarts = 0;
    std::shared_ptr<Transfer> transfer;
    std::future<base::Status> verify;  // size/hash check and rename, off the main thread
    bool verifying = false;
    bool restartIfBad = false;  // a failed check of a partial found on resume restarts the download
    bool finished = false;
    bool counted = false;  // holds one of the concurrent slots

    // The transfer thread may still hold the job after the downloader is gone (an
    // abort completes later): the file is closed only when the last holder lets go.
    ~Job() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Identifies a version by name and hash only. Two requests with different URLs but the same name
// and hash join one job, and the URL of the first is used.
std::string VersionKey(const BundleFetch& f) {
    return f.bundleName + "/" + f.hash;
}

// Begin compares this text as a whole with the side file, so a change in URL, size, CRC or hash is
// enough to stop a partial from being resumed unchecked.
std::string InfoText(const BundleFetch& f) {
    return f.url + "\n" + std::to_string(f.size) + "\n" + std::to_string(f.crc) + "\n" + f.hash + "\n";
}

// "bytes 100-199/200" -> 100
std::optional<int64_t> RangeStart(std::string_view value) {
    value = base::TrimView(value);
    if (!base::StartsWith(value, "bytes ")) return std::nullopt;
    value.remove_prefix(6);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    return base::ParseInt(value.substr(0, dash));
}

// Append mode puts each write at the end of the file: after the kept bytes when resuming, and at
// byte 0 once Request has cut the file to nothing.
int OpenPart(const fs::path& part, bool truncate) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    return ::open(part.c_str(), flags, 0644);
}

// Size, CRC-32 and MD5 of a downloaded file against the catalog, read in pieces (a
// bundle may be large). Runs on a worker, never on the main thread.
base::Status Verify(const fs::path& part, const BundleFetch& f) {
    const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::Fail("downloaded bundle vanished: " + part.string());
    const bool md5 = f.hash.size() == 32;
    base::Md5Stream digest;
    uint32_t crc = 0;
    int64_t size = 0;
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return base::Fail("cannot read the downloaded bundle " + part.string());
        }
        if (n == 0) break;
        const std::string_view chunk(buffer.data(), static_cast<size_t>(n));
        size += n;
        if (f.size > 0 && size > f.size) break;  // longer than the catalog says: no need to read on
        if (f.crc != 0) crc = base::Crc32(chunk, crc);
        if (md5) digest.Update(chunk);
    }
    ::close(fd);
    if (f.size > 0 && size != f.size)
        return base::Fail("size mismatch for " + f.url + ": expected " + std::to_string(f.size) + " bytes, got " +
                          (size > f.size ? "more" : std::to_string(size)));
    if (f.crc != 0 && crc != f.crc)
        return base::Fail("CRC mismatch for " + f.url + ": expected " + std::to_string(f.crc) + ", got " +
                          std::to_string(crc));
    if (md5 && base::ToLower(digest.FinishHex()) != base::ToLower(f.hash)) return base::Fail("hash mismatch for " + f.url);
    return base::Ok();
}

}  // namespace

// A positive catalog timeout wins. Otherwise it is one minute plus a second for each 64 KiB,
// capped at a day: 6,553,600 bytes give 60 + 100 = 160 seconds, and an unknown size gives 60.
int TransferTimeoutSeconds(int catalogTimeout, int64_t size) {
    if (catalogTimeout > 0) return catalogTimeout;
    int64_t seconds = 60 + (size > 0 ? size / 65536 : 0);
    return static_cast<int>(std::min<int64_t>(seconds, 24 * 3600));
}

// The limit is raised to at least 1, because with 0 the loop in Pump would not start a job.
BundleDownloader::BundleDownloader(BundleCache& cache, Transport* transport, int maxConcurrent)
    : cache_(cache),
      transport_(transport),
      maxConcurrent_(maxConcurrent < 1 ? 1 : maxConcurrent),
      alive_(std::make_shared<bool>(true)) {}

// ---- the workers that check and commit downloaded files ----

BundleDownloader::CheckWorkers::~CheckWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
}

void BundleDownloader::CheckWorkers::Post(std::packaged_task<base::Status()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // One more worker while there are fewer than tasks waiting, up to the limit.
        if (threads_.size() < kMaxThreads && tasks_.size() > idle_) threads_.emplace_back([this] { Run(); });
    }
    changed_.notify_one();
}

void BundleDownloader::CheckWorkers::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (tasks_.empty()) return;  // stopping, with nothing left to do
        std::packaged_task<base::Status()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

BundleDownloader::~BundleDownloader() {
    *alive_ = false;
    for (auto& [id, job] : byId_) {
        if (job->transfer) job->transfer->Abort();
        job->transfer.reset();
        // The worker uses a pointer to the cache, so it has to be done before the owner may go on
        // to destroy the cache.
        if (job->verify.valid()) job->verify.wait();
    }
}

// The callback can run before this returns, for instance when the version is cached or its name is
// refused, so a caller must not count on having the id by then. A request that joins a running job
// gets that job's id.
uint64_t BundleDownloader::Fetch(const BundleFetch& fetch, Done done) {
    const std::string key = VersionKey(fetch);
    if (auto it = byVersion_.find(key); it != byVersion_.end()) {
        it->second->waiters.push_back(std::move(done));
        return it->second->id;
    }
    auto job = std::make_shared<Job>();
    job->id = nextId_++;
    job->fetch = fetch;
    job->waiters.push_back(std::move(done));
    job->attemptsLeft = 1 + (fetch.retries > 0 ? fetch.retries : 0);
    byVersion_[key] = job;
    byId_[job->id] = job;
    // Building the path also checks the name and hash. The job is already in both maps at this
    // point, so a refusal goes through Finish like any other end.
    auto part = cache_.PartialFilePath(fetch.bundleName, fetch.hash);
    if (!part) {
        Finish(job, base::Fail(part.error()));
        return job->id;
    }
    job->part = part.value();
    job->info = job->part.parent_path() / "__data.info";
    if (cache_.IsVersionCached(fetch.bundleName, fetch.hash)) {
        job->written = fetch.size;
        Finish(job, base::Ok());
        return job->id;
    }
    queue_.push_back(job);
    Pump();
    return job->id;
}

// Finish moves the count from the job to finishedBytes_, so an id can still be asked about after
// its job is gone. An unknown id gives 0.
int64_t BundleDownloader::Downloaded(uint64_t id) const {
    if (auto it = byId_.find(id); it != byId_.end()) return it->second->written.load();
    if (auto it = finishedBytes_.find(id); it != finishedBytes_.end()) return it->second;
    return 0;
}

void BundleDownloader::Pump() {
    if (pumping_) return;  // Finish() calls back into Pump; the outer pass carries on
    pumping_ = true;
    // Finished verifications first: they free slots.
    std::vector<std::shared_ptr<Job>> ready;
    for (auto& [id, job] : byId_) {
        if (job->verifying && job->verify.valid() &&
            job->verify.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ready.push_back(job);
    }
    for (auto& job : ready) {
        if (!job->verifying || !job->verify.valid()) continue;
        job->verifying = false;
        const bool restartIfBad = job->restartIfBad;
        job->restartIfBad = false;
        base::Status st = job->verify.get();
        if (!st && restartIfBad) {
            // A partial found on resume that does not verify: the download starts again.
            StartOver(job, st.error());
            continue;
        }
        if (!st) {
            std::error_code ec;
            fs::remove(job->part, ec);
            fs::remove(job->info, ec);
            job->written = 0;
        }
        Finish(job, st);
    }
    while (!queue_.empty() && static_cast<int>(running_) < maxConcurrent_) {
        auto job = queue_.front();
        queue_.pop_front();
        ++running_;
        job->counted = true;
        Begin(job);
    }
    pumping_ = false;
}

void BundleDownloader::Begin(const std::shared_ptr<Job>& job) {
    std::error_code ec;
    fs::create_directories(job->part.parent_path(), ec);
    if (ec) {
        Finish(job, base::Fail("cannot create the folder " + job->part.parent_path().string() + ": " + ec.message()));
        return;
    }
    const BundleFetch& f = job->fetch;
    const std::string expectedInfo = InfoText(f);
    int64_t have = 0;
    if (fs::is_regular_file(job->part, ec)) have = static_cast<int64_t>(fs::file_size(job->part, ec));
    if (ec) have = 0;
    if (have > 0) {
        auto info = base::ReadFile(job->info);
        bool sideInfoMatches = info && info.value() == expectedInfo;
        if (!sideInfoMatches || (f.size > 0 && have >= f.size)) {
            // A partial we cannot vouch for, or one that claims to be whole: verified (on
            // a worker) instead of trusted or silently dropped; one that fails is
            // downloaded again from the start.
            job->written = have;
            job->restartIfBad = true;
            CommitInBackground(*job, true);
            return;
        }
    }
    // The side file is advice, not proof (a partial is verified against the catalog
    // before it counts), so it is written without waiting for the disk.
    if (FILE* f = std::fopen(job->info.c_str(), "wb")) {
        std::fwrite(expectedInfo.data(), 1, expectedInfo.size(), f);
        std::fclose(f);
    }
    job->offset = have;
    job->written = have;
    Request(job);
}

void BundleDownloader::Request(const std::shared_ptr<Job>& job) {
    if (!transport_) {
        Finish(job, base::Fail("no HTTP transport for " + job->fetch.url));
        return;
    }
    if (job->fd >= 0) ::close(job->fd);
    job->fd = OpenPart(job->part, job->offset == 0);
    if (job->fd < 0) {
        Finish(job, base::Fail("cannot write the download file " + job->part.string() + ": " + std::strerror(errno)));
        return;
    }
    job->restart = false;
    job->unsatisfiable = false;
    job->tooLong = false;
    job->writeFailed = false;
    job->httpError = 0;
    TransferRequest request;
    request.url = job->fetch.url;
    request.timeoutSeconds = TransferTimeoutSeconds(job->fetch.timeoutSeconds, job->fetch.size);
    if (job->offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(job->offset) + "-");

    // The body callbacks run on the transfer thread and hold the job themselves.
    std::shared_ptr<Job> raw = job;
    std::weak_ptr<bool> alive = alive_;
    TransferEvents events;
    events.onResponse = [raw](int status, const std::vector<std::pair<std::string, std::string>>& headers) {
        if (raw->offset > 0) {
            if (status == 206) {
                std::optional<int64_t> start;
                for (const auto& [k, v] : headers)
                    if (base::ToLower(k) == "content-range") start = RangeStart(v);
                if (!start || *start != raw->offset) {
                    raw->restart = true;  // not the continuation of our bytes
                    return false;
                }
                return true;
            }
            if (status == 200) {
                // The server ignored the range: the body is the whole file from byte 0.
                if (::ftruncate(raw->fd, 0) != 0) {
                    raw->writeError = errno;
                    raw->writeFailed = true;
                    return false;
                }
                raw->offset = 0;
                raw->written = 0;
                return true;
            }
            if (status == 416) {
                raw->unsatisfiable = true;
                return false;
            }
        }
        if (status != 200 && status != 206) {
            raw->httpError = status;
            return false;
        }
        if (status == 206) {
            raw->restart = true;  // a range we did not ask for
            return false;
        }
        return true;
    };
    events.onData = [raw](const char* data, size_t size) {
        int64_t after = raw->written.load() + static_cast<int64_t>(size);
        if (raw->fetch.size > 0 && after > raw->fetch.size) {
            raw->tooLong = true;
            return false;
        }
        while (size > 0) {
            ssize_t n = ::write(raw->fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                raw->writeError = errno;
                raw->writeFailed = true;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
            raw->written.fetch_add(n);
        }
        return true;
    };
    events.onDone = [this, alive, weakJob = std::weak_ptr<Job>(job)](bool networkOk, int status,
                                                                     std::string error) {
        if (alive.expired()) return;
        auto job = weakJob.lock();
        if (!job || job->finished) return;
        job->transfer.reset();
        if (job->fd >= 0) ::close(job->fd);
        job->fd = -1;
        const BundleFetch& f = job->fetch;
        std::error_code ec;
        auto startOver = [&](const char* why) { StartOver(job, why); };
        if (job->writeFailed) {
            Finish(job, base::Fail("cannot write the download file " + job->part.string() + ": " +
                                   std::strerror(job->writeError.load())));
            return;
        }
        if (job->restart) return startOver("the reply does not continue the partial file");
        if (job->unsatisfiable) {
            // The partial may already be whole, or stale: verified on a worker; one that
            // fails starts over.
            job->restartIfBad = true;
            CommitInBackground(*job, true);
            return;
        }
        if (job->httpError != 0) {
            Finish(job, base::Fail("HTTP " + std::to_string(job->httpError.load()) + " for " + f.url));
            return;
        }
        if (job->tooLong) {
            fs::remove(job->part, ec);
            job->written = 0;
            Finish(job, base::Fail("download of " + f.url + " is longer than the catalog's size"));
            return;
        }
        if (!networkOk) {
            // Keep the partial: the next attempt (or the next run) resumes it.
            if (--job->attemptsLeft > 0) {
                job->offset = job->written.load();
                Request(job);
                return;
            }
            Finish(job, base::Fail("download of " + f.url + " failed: " + error));
            return;
        }
        (void)status;
        // The transfer slot is free already; the check runs beside the other transfers.
        ReleaseSlot(*job);
        CommitInBackground(*job, true);
    };
    job->transfer = transport_->Start(std::move(request), std::move(events));
}

void BundleDownloader::StartOver(const std::shared_ptr<Job>& job, const std::string& why) {
    const BundleFetch& f = job->fetch;
    engine::Log::Format(engine::LogLevel::Warning, "Bundle download of {0} starts again: {1}", f.url, why);
    std::error_code ec;
    fs::remove(job->part, ec);
    job->offset = 0;
    job->written = 0;
    if (++job->restarts > 2) {
        Finish(job, base::Fail("download of " + f.url + " could not be resumed or restarted"));
        return;
    }
    // A slot given back while the file was checked is taken again.
    if (!job->counted) {
        ++running_;
        job->counted = true;
    }
    if (FILE* info = std::fopen(job->info.c_str(), "wb")) {
        const std::string text = InfoText(f);
        std::fwrite(text.data(), 1, text.size(), info);
        std::fclose(info);
    }
    Request(job);
}

// Moves the part file into the cache on a worker, checking its size and hashes first
// when `verify`: large bundles must not stall the frame. The workers stay for the
// downloader's life (a thread per bundle would cost more than a small bundle's check).
void BundleDownloader::CommitInBackground(Job& job, bool verify) {
    job.verifying = true;
    std::packaged_task<base::Status()> task(
        [cache = &cache_, part = job.part, fetch = job.fetch, verify]() -> base::Status {
            if (verify) {
                base::Status st = Verify(part, fetch);
                if (!st) return st;
            }
            return cache->Commit(fetch.bundleName, fetch.hash, part);
        });
    job.verify = task.get_future();
    checks_.Post(std::move(task));
}

// Can be called twice for one job, as happens when onDone frees the slot before verification and
// Finish calls it again. The counted flag makes the second call do nothing.
void BundleDownloader::ReleaseSlot(Job& job) {
    if (job.counted && running_ > 0) --running_;
    job.counted = false;
}

// Ends a job once; later calls return at the guard. The caller must hold its own shared_ptr,
// because the maps drop theirs in here and the parameter is only a reference.
void BundleDownloader::Finish(const std::shared_ptr<Job>& job, base::Status status) {
    if (job->finished) return;
    job->finished = true;
    if (job->fd >= 0) ::close(job->fd);
    job->fd = -1;
    std::erase(queue_, job);
    ReleaseSlot(*job);
    // A version found in the cache or a partial that was already whole did not pass through
    // onData, so success reports the full size.
    if (status && job->fetch.size > 0) job->written = job->fetch.size;
    finishedBytes_[job->id] = job->written.load();
    // The job leaves the maps before the waiters run, so a waiter that fetches the same version
    // again gets a new job instead of joining this finished one.
    byVersion_.erase(VersionKey(job->fetch));
    byId_.erase(job->id);
    if (!status) engine::Log::Format(engine::LogLevel::Error, "Bundle download failed: {0}", status.error());
    auto waiters = std::move(job->waiters);
    for (auto& w : waiters)
        if (w) w(status);
    // Fills the slot just freed. When Finish was called from within Pump this returns at once and
    // the outer pass goes on.
    Pump();
}

}  // namespace content
