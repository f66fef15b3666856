#pragma once
// Test HTTP servers for every module's tests (library storey_test_http, built
// only with the tests and benchmarks). They listen on 127.0.0.1 on a port the
// system picks, serve on their own threads, and stop when destroyed.
//
// TestHttpServer wraps cpp-httplib:
//
//   engine::TestHttpServer server;                         // plain HTTP
//   server.ServeBytes("/catalog.json", json, "application/json");
//   server.ServeGenerated("/big.bin", 100 << 20);          // streamed, never held in memory
//   server.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {...});
//   auto req = engine::WebRequest::Get(server.Url("/catalog.json"));
//
//   engine::TestHttpServer tls({.https = true});           // HTTPS with a CA made for this run
//   client.SetOptions({.caFile = tls.caFile().string()});
//
// Ready-made routes answer GET and HEAD and honour "Range" (206 with
// Content-Range, 416 beyond the end). Every request the server answers is
// recorded (method, path, headers, body, multipart sections); requests() returns
// a copy. Register routes before sending requests to them.
//
// A second host name for the same server (to test cross-host redirects without
// leaving 127.0.0.1): give the client ResolveEntry("other.test") in
// WebClientOptions::resolve and use UrlFor("other.test", path).
//
// Faulty files (ServeFaulty, TestHttpServerFaults.cpp): a file whose replies go wrong
// on chosen requests, for downloaders' failure paths:
//
//   server.ServeFaulty("/dev/a.bundle", bytes, {HttpFault::Status(500), HttpFault::Corrupt()});
//   // 1st request: 500; 2nd: the bytes with one flipped; from the 3rd on: the bytes
//   server.ServeFaulty("/dev/b.bundle", bytes, {HttpFault::Hold()});
//   ... server.heldCount("/dev/b.bundle") == 1 ... server.ReleaseHeld("/dev/b.bundle");
//
// RawHttpServer reads the raw bytes of each request head (for checks that
// httplib's parsed form cannot show, such as header order) and answers with a
// fixed reply, or not at all (a stalled server).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Result.h"
#include "base/testing/TempDir.h"

namespace engine {

// A CA and a server certificate signed by it, written as PEM files into `dir`.
// The server certificate names 127.0.0.1 and every name in `dnsNames`.
struct TestCertificates {
    std::filesystem::path caFile;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;

    static base::Result<TestCertificates> Generate(const std::filesystem::path& dir,
                                                   const std::vector<std::string>& dnsNames);
};

struct RecordedPart {
    std::string name;
    std::string content;
    std::string fileName;
    std::string contentType;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target;  // path with query
    std::multimap<std::string, std::string> headers;  // names compare case-insensitively through header()
    std::string body;
    std::vector<RecordedPart> parts;  // multipart/form-data sections, sorted by name (as httplib keeps them)
    int remotePort = 0;               // the client's port: equal ports mean a reused connection

    std::string header(const std::string& name) const;  // "" when missing
    bool hasHeader(const std::string& name) const;
};

// What one request to a faulty file gets (TestHttpServer::ServeFaulty).
struct HttpFault {
    enum class Kind {
        Serve,     // the file, whole
        Status,    // `status` with an empty body
        Truncate,  // Content-Length of the whole file, `bytes` of it, then the connection drops
        Corrupt,   // the whole file with one byte changed (same length)
        Delay,     // the file, whole, after `delay`
        Hold,      // waits until ReleaseHeld(path) (or the server stops), then the file, whole
    };
    Kind kind = Kind::Serve;
    int status = 500;
    uint64_t bytes = 0;
    std::chrono::milliseconds delay{0};

    static HttpFault Serve() { return {}; }
    static HttpFault Status(int code) { return {Kind::Status, code}; }
    static HttpFault Truncate(uint64_t sent) { return {Kind::Truncate, 500, sent}; }
    static HttpFault Corrupt() { return {Kind::Corrupt}; }
    static HttpFault Delay(std::chrono::milliseconds wait) { return {Kind::Delay, 500, 0, wait}; }
    static HttpFault Hold() { return {Kind::Hold}; }
};

class TestHttpServer {
public:
    struct Options {
        bool https = false;
        size_t threads = 96;  // connections served at once (httplib keeps one thread per open connection)
        std::vector<std::string> hostNames = {"localhost", "other.test"};  // names in the test certificate
    };

    TestHttpServer();
    explicit TestHttpServer(Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool ok() const { return port_ > 0; }
    const std::string& startError() const { return error_; }
    int port() const { return port_; }
    bool https() const { return options_.https; }
    std::string Url(const std::string& path = "/") const;             // scheme://127.0.0.1:port/path
    std::string UrlFor(const std::string& host, const std::string& path) const;  // same server, another name
    std::string ResolveEntry(const std::string& host) const;          // "host:port:127.0.0.1"
    const std::filesystem::path& caFile() const { return certificates_.caFile; }

    // Routes of your own on the wrapped server: server().Get(path, handler), Post, Put.
    // Routes are added while the server runs; each addition and the routing of each
    // request pass one lock, so a request sent after a route was added sees it
    // (ThreadSanitizer cannot see the order a socket gives).
    class Routes {
      public:
        Routes(httplib::Server& server, std::mutex& mutex) : server_(server), mutex_(mutex) {}
        template <class Handler>
        Routes& Get(const std::string& pattern, Handler handler) {
            std::lock_guard lock(mutex_);
            server_.Get(pattern, std::move(handler));
            return *this;
        }
        template <class Handler>
        Routes& Post(const std::string& pattern, Handler handler) {
            std::lock_guard lock(mutex_);
            server_.Post(pattern, std::move(handler));
            return *this;
        }
        template <class Handler>
        Routes& Put(const std::string& pattern, Handler handler) {
            std::lock_guard lock(mutex_);
            server_.Put(pattern, std::move(handler));
            return *this;
        }

      private:
        httplib::Server& server_;
        std::mutex& mutex_;
    };
    Routes server() { return Routes(*server_, routesMutex_); }

    // Ready-made routes (GET and HEAD, with ranges).
    void ServeBytes(const std::string& path, std::string bytes, std::string contentType = "application/octet-stream");
    void ServeFile(const std::string& path, std::filesystem::path file,
                   std::string contentType = "application/octet-stream");
    // `size` bytes of GeneratedByte(i), produced while sending.
    void ServeGenerated(const std::string& path, uint64_t size);
    static char GeneratedByte(uint64_t index);
    static std::string GeneratedBytes(uint64_t offset, uint64_t count);
    // A reply with `status` and `body` for GET, HEAD and POST.
    void ServeStatus(const std::string& path, int status, std::string body = {});
    void Redirect(const std::string& path, std::string location, int status = 302);
    // The body sent gzip-encoded (Content-Encoding: gzip).
    void ServeGzip(const std::string& path, const std::string& body);
    // Accepts the request and answers nothing until the server stops (or ReleaseStalled()).
    void Stall(const std::string& path);
    void ReleaseStalled();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    size_t requestCount(const std::string& path) const;

    // ---- faulty files (TestHttpServerFaults.cpp) ----
    // GET of `path` serves `bytes`; the n-th request gets the n-th fault of `faults`
    // (requests past the list get the file whole).
    void ServeFaulty(const std::string& path, std::string bytes, std::vector<HttpFault> faults = {});
    // Replaces the faults the next requests to `path` get.
    void SetFaults(const std::string& path, std::vector<HttpFault> faults);
    // Lets the requests held at `path` go on (and the ones that come later, until SetFaults).
    void ReleaseHeld(const std::string& path);
    size_t heldCount(const std::string& path) const;
    // The most requests to faulty files that were being answered at one time.
    size_t maxConcurrentFaulty() const;

private:
    void Record(const httplib::Request& req);
    struct FaultyFiles;
    void ReleaseAllHeld();
    std::shared_ptr<FaultyFiles> faulty_;

    Options options_;
    std::unique_ptr<base::testing::TempDir> certFolder_;
    TestCertificates certificates_;
    std::unique_ptr<httplib::Server> server_;
    std::function<void()> widen_;
    std::thread thread_;
    int port_ = 0;
    std::string error_;

    std::mutex routesMutex_;  // see Routes
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::condition_variable stallChanged_;
    bool released_ = false;
};

class RawHttpServer {
public:
    // Returns the reply bytes for a request head (and body, when it had a
    // Content-Length). An empty reply means: keep the connection open and say
    // nothing until the server stops.
    using Responder = std::function<std::string(const std::string& request)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string Url(const std::string& path = "/") const;
    std::vector<std::string> requests() const;  // raw bytes of each request received
    size_t connections() const { return connections_.load(); }

    // A plain 200 reply with `body`.
    static std::string Reply(const std::string& body, int status = 200);

private:
    void AcceptLoop();
    void Serve(int fd);

    Responder responder_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> connections_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
    std::vector<std::string> requests_;
};

}  // namespace engine
