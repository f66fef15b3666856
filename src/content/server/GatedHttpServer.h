#pragma once
// GatedHttpServer: an httplib::Server (routes, handlers, logger and settings as
// usual) with its own connection handling, so slow or idle clients cost no
// worker thread:
//
//   - One gate thread accepts connections and waits, with poll(), for each one's
//     request headers. A connection is handed to a worker only once its whole
//     header block has arrived; one whose headers are not complete within the
//     header time limit (a fixed total, not restarted by each byte) is closed.
//   - Kept-alive connections go back to the gate between requests, so an idle one
//     holds no worker; the keep-alive time (set_keep_alive_timeout) closes it.
//   - Workers run httplib's request processing on the buffered connection. A
//     request body must also arrive within the header time limit.
//   - Stop() closes idle and waiting connections at once and cuts the ones being
//     served, so the server is down in milliseconds, not after a timeout.
//
//   GatedHttpServer http;
//   http.Get("/a", handler);
//   auto port = http.Bind("127.0.0.1", 0);
//   std::thread t([&] { http.Serve(); });   // until Stop()
//   ...
//   http.Stop(); t.join();
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Result.h"

namespace content::server {

struct GateLimits {
    // From a connection's accept (or the first byte of a kept-alive connection's next
    // request) to the end of that request's header block.
    std::chrono::milliseconds headerTimeout{10'000};
    // A header block larger than this is answered 431 and the connection closed.
    size_t maxHeaderBytes = 64 * 1024;
    // Connections waiting for headers or idle at once; more are closed on arrival.
    size_t maxWaiting = 4096;
    // Requests served at the same time.
    int workers = 64;
};

class GatedHttpServer : public httplib::Server {
  public:
    GatedHttpServer();
    ~GatedHttpServer() override;
    GatedHttpServer(const GatedHttpServer&) = delete;
    GatedHttpServer& operator=(const GatedHttpServer&) = delete;

    // Before Serve().
    void SetLimits(const GateLimits& limits) { limits_ = limits; }
    const GateLimits& limits() const { return limits_; }

    // Listens on host:port (port 0: an ephemeral port). Returns the bound port.
    base::Result<int> Bind(const std::string& host, int port);
    // Serves on the calling thread until Stop().
    void Serve();
    // Ends Serve() and every connection; safe from any thread, more than once.
    void Stop();
    // True from the start of Serve() until Stop().
    bool Serving() const { return serving_.load(); }

    // Connections waiting in the gate now (headers not complete, or idle). For tests.
    size_t WaitingCount() const { return waitingCount_.load(); }

    struct Connection;

  private:
    void RunGate();
    void RunWorker();
    void ServeConnection(std::unique_ptr<Connection> connection);
    void ReturnToGate(std::unique_ptr<Connection> connection);
    void Wake();

    GateLimits limits_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> serving_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> waitingCount_{0};

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::unique_ptr<Connection>> readyQueue_;  // headers complete, for a worker
    std::vector<std::unique_ptr<Connection>> returned_;   // back from a worker, for the gate
    std::set<int> active_;                                 // sockets a worker is serving
    std::vector<std::thread> workers_;
};

}  // namespace content::server
