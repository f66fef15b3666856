// TestHttpServer's faulty files: replies that fail, drop, corrupt, wait or hold on
// chosen requests (see HttpFault in TestHttpServer.h).
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "engine/web/testing/TestHttpServer.h"

namespace engine {

// State shared by the faulty routes and the test's control calls. Handlers hold it through a
// shared_ptr, and `mutex` guards all of it, including the fault queues that each request shortens
// by one.
struct TestHttpServer::FaultyFiles {
    struct File {
        // Shared so that a reply in progress keeps its bytes when ServeFaulty replaces them.
        std::shared_ptr<const std::string> bytes;
        std::deque<HttpFault> faults;
        bool released = false;
        size_t held = 0;
    };
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, File> files;
    // Set on destruction and never cleared; it lets every hold pass, whatever the path.
    bool stopping = false;
    size_t answering = 0;
    size_t maxAnswering = 0;
};

void TestHttpServer::ServeFaulty(const std::string& path, std::string bytes, std::vector<HttpFault> faults) {
    if (!faulty_) faulty_ = std::make_shared<FaultyFiles>();
    {
        std::lock_guard lock(faulty_->mutex);
        // The entry is filled before the route is added, so the first request finds its bytes. A
        // repeated call for the same path restarts it with new bytes and faults, since handlers
        // look the entry up again on each request.
        FaultyFiles::File& file = faulty_->files[path];
        file.bytes = std::make_shared<const std::string>(std::move(bytes));
        file.faults.assign(faults.begin(), faults.end());
        file.released = false;
    }
    server().Get(path, [state = faulty_, path](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(state->mutex);
        // The reference stays valid while the wait below gives up the lock, because std::map does
        // not move its elements on insertion and nothing erases them.
        FaultyFiles::File& file = state->files[path];
        const HttpFault fault = file.faults.empty() ? HttpFault::Serve() : file.faults.front();
        // One fault is used up per request in order of arrival. httplib routes HEAD through GET
        // handlers, so a HEAD request takes one too.
        if (!file.faults.empty()) file.faults.pop_front();
        std::shared_ptr<const std::string> bytes = file.bytes;
        state->maxAnswering = std::max(state->maxAnswering, ++state->answering);
        if (fault.kind == HttpFault::Kind::Hold) {
            ++file.held;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return file.released || state->stopping; });
            --file.held;
        }
        --state->answering;
        // Unlocked before the reply is built, so a Delay sleeps without blocking other faulty
        // requests.
        lock.unlock();
        switch (fault.kind) {
            case HttpFault::Kind::Status:
                res.status = fault.status;
                return;
            case HttpFault::Kind::Truncate:
                res.set_content_provider(bytes->size(), "application/octet-stream",
                                         [bytes, sent = fault.bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                             // With 1000 bytes and `sent` at 400, the first call
                                             // writes 400; the next starts at offset 400 and
                                             // returns false, although 1000 were announced.
                                             if (offset >= sent) return false;  // drops the connection
                                             const size_t n = std::min<size_t>(sent, bytes->size()) - offset;
                                             return sink.write(bytes->data() + offset, n);
                                         });
                return;
            case HttpFault::Kind::Corrupt: {
                std::string changed = *bytes;
                // XOR with a nonzero value always changes the byte: in a 10-byte file, the one at
                // index 5. An empty file has nothing to change.
                if (!changed.empty()) changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x5a);
                res.set_content(changed, "application/octet-stream");
                return;
            }
            case HttpFault::Kind::Delay:
                std::this_thread::sleep_for(fault.delay);
                break;
            case HttpFault::Kind::Serve:
            case HttpFault::Kind::Hold:
                break;
        }
        // Serve, Delay and Hold all end here with the whole file.
        res.set_content(*bytes, "application/octet-stream");
    });
}

void TestHttpServer::SetFaults(const std::string& path, std::vector<HttpFault> faults) {
    if (!faulty_) return;
    std::lock_guard lock(faulty_->mutex);
    FaultyFiles::File& file = faulty_->files[path];
    file.faults.assign(faults.begin(), faults.end());
    // Makes later Hold faults wait again after an earlier ReleaseHeld.
    file.released = false;
}

void TestHttpServer::ReleaseHeld(const std::string& path) {
    if (!faulty_) return;
    {
        std::lock_guard lock(faulty_->mutex);
        // The flag stays set, so a Hold reached later passes straight through.
        faulty_->files[path].released = true;
    }
    faulty_->changed.notify_all();
}

size_t TestHttpServer::heldCount(const std::string& path) const {
    if (!faulty_) return 0;
    std::lock_guard lock(faulty_->mutex);
    // Uses find, because operator[] would add an entry for an unknown path.
    auto file = faulty_->files.find(path);
    return file == faulty_->files.end() ? 0 : file->second.held;
}

size_t TestHttpServer::maxConcurrentFaulty() const {
    if (!faulty_) return 0;
    std::lock_guard lock(faulty_->mutex);
    return faulty_->maxAnswering;
}

void TestHttpServer::ReleaseAllHeld() {
    if (!faulty_) return;
    {
        std::lock_guard lock(faulty_->mutex);
        // Changed under the lock so that a handler about to wait cannot miss the notification.
        faulty_->stopping = true;
    }
    faulty_->changed.notify_all();
}

}  // namespace engine
