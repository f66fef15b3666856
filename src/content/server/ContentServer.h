#pragma once
// A static content server: serves the files of one folder over HTTP with
// range requests, logs every request, and refuses any path that leads outside
// the folder. Other modules add routes through http() (e.g. the game's
// server-lookup endpoint) before Start().
//
// Connections are handled by GatedHttpServer: a request's headers must arrive
// within a fixed total time (10 s by default), slow or idle clients wait in one
// poll loop instead of holding a worker each, and Stop() returns at once, closing
// kept-alive connections.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/Result.h"
#include "content/server/GatedHttpServer.h"

namespace content::server {

class ContentServer {
public:
    explicit ContentServer(std::filesystem::path root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // The underlying server, for extra routes. Routes added here win over the files
    // when they are registered before Start()/Run().
    httplib::Server& http() { return server_; }
    const std::filesystem::path& root() const { return root_; }

    // Binds to host:port (port 0: an ephemeral port). Returns the bound port.
    base::Result<int> Bind(const std::string& host = "127.0.0.1", int port = 0);
    int port() const { return port_; }
    std::string BaseUrl() const;

    // Serves on a background thread (Start) or on the calling thread until Stop (Run).
    void Start();
    void Run();
    // Ends serving: waiting and idle connections are closed, requests in progress cut.
    void Stop();

    // The header time limit and the other bounds of the connection gate (before Start).
    void SetGateLimits(const GateLimits& limits) { server_.SetLimits(limits); }

    // Quiet servers (benchmarks) log nothing per request.
    void SetRequestLogging(bool enabled) { logRequests_ = enabled; }
    uint64_t RequestCount() const { return requests_.load(); }

    // Maps a request path to a file inside the root, or fails.
    base::Result<std::filesystem::path> ResolvePath(const std::string& requestPath) const;

    // Answers `req` with the file at `requestPath` (resolved as above, with ranges),
    // for extra routes that serve the same folder under another path.
    void ServeFileAt(const std::string& requestPath, const httplib::Request& req, httplib::Response& res);

private:
    void ServeFile(const httplib::Request& req, httplib::Response& res) { ServeFileAt(req.path, req, res); }

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    GatedHttpServer server_;
    std::string host_;
    int port_ = 0;
    std::thread thread_;
    bool routesInstalled_ = false;
    std::atomic<bool> logRequests_{true};
    std::atomic<uint64_t> requests_{0};
};

}  // namespace content::server
