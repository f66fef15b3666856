#pragma once
// Crash-safe bundle downloads into the bundle cache.
//
// One job per bundle version (name + hash), shared by everyone who asks for it
// while it runs. A job writes "__data.part" in the version's cache folder,
// resumes an earlier partial with a Range request, checks size and CRC-32
// against the catalog and only then renames the file to "__data". Nothing else
// ever creates "__data", so an interrupted or corrupt download is never counted
// as cached. Several jobs run at once (a setting, 8 by default). Every check of a
// file (a finished download, or a partial found on resume) reads and hashes it on a
// worker thread: the main thread never reads a bundle to check it.
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/Result.h"
#include "content/BundleCache.h"
#include "content/Transport.h"

namespace content {

// The time limit of one transfer: the catalog's when it names one, otherwise 60 s
// plus one second per 64 KiB (a stalled server fails the download instead of
// holding it open for ever).
int TransferTimeoutSeconds(int catalogTimeout, int64_t size);

struct BundleFetch {
    std::string url;
    std::string bundleName;
    std::string hash;
    uint32_t crc = 0;
    int64_t size = 0;  // expected bytes (0: unknown, then no size check)
    int timeoutSeconds = 0;
    int retries = 0;  // extra attempts after a network failure (each resumes)
};

class BundleDownloader {
public:
    using Done = std::function<void(const base::Status&)>;

    BundleDownloader(BundleCache& cache, Transport* transport, int maxConcurrent);
    ~BundleDownloader();

    void SetTransport(Transport* transport) { transport_ = transport; }
    Transport* transport() const { return transport_; }
    void SetMaxConcurrent(int n) { maxConcurrent_ = n < 1 ? 1 : n; }

    // Starts (or joins) the download of one version. `done` runs on the main thread.
    // Returns a job id for progress queries.
    uint64_t Fetch(const BundleFetch& fetch, Done done);
    // Bytes of the version present so far (resumed bytes count) and expected size.
    int64_t Downloaded(uint64_t job) const;
    size_t ActiveCount() const { return running_; }
    size_t QueuedCount() const { return queue_.size(); }

    // Moves queued jobs on (main thread).
    void Pump();

private:
    struct Job;
    void Begin(const std::shared_ptr<Job>& job);
    void Request(const std::shared_ptr<Job>& job);
    void Finish(const std::shared_ptr<Job>& job, base::Status status);
    // Drops the partial and downloads the version again from byte 0 (at most twice).
    void StartOver(const std::shared_ptr<Job>& job, const std::string& why);
    void ReleaseSlot(Job& job);
    void CommitInBackground(Job& job, bool verify);
    base::Status VerifyAndCommit(Job& job);

    BundleCache& cache_;
    Transport* transport_;
    int maxConcurrent_;
    size_t running_ = 0;
    uint64_t nextId_ = 1;
    std::map<std::string, std::shared_ptr<Job>> byVersion_;
    std::map<uint64_t, std::shared_ptr<Job>> byId_;
    std::map<uint64_t, int64_t> finishedBytes_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::shared_ptr<bool> alive_;
    bool pumping_ = false;

    // A few threads that run the checks, made as they are needed. Every check posted
    // runs before the workers end, so a pending future is always completed.
    class CheckWorkers {
    public:
        ~CheckWorkers();
        void Post(std::packaged_task<base::Status()> task);

    private:
        void Run();
        static constexpr size_t kMaxThreads = 4;
        std::mutex mutex_;
        std::condition_variable changed_;
        std::deque<std::packaged_task<base::Status()>> tasks_;
        std::vector<std::thread> threads_;
        size_t idle_ = 0;
        bool stopping_ = false;
    };
    CheckWorkers checks_;  // last: its threads end first, while the cache they commit to lives
};

}  // namespace content
