#include "content/server/ContentServer.h"

#include <fstream>

#include "base/Paths.h"
#include "base/Strings.h"
#include "engine/core/Log.h"

namespace content::server {

namespace fs = std::filesystem;

namespace {
const char* ContentType(const fs::path& path) {
    std::string ext = base::ToLower(path.extension().string());
    if (ext == ".json") return "application/json";
    if (ext == ".txt" || ext == ".hash" || ext == ".sig") return "text/plain";
    return "application/octet-stream";
}
}  // namespace

ContentServer::ContentServer(fs::path root) : root_(base::NormalAbsolute(root)) {
    // Downloaders keep a few connections open and send many requests on each: let a
    // connection carry them instead of closing it every 5 requests (each reconnect
    // risks a dropped handshake on a short listen queue and a stall of the transfer).
    server_.set_keep_alive_max_count(10000);
    // An idle kept-alive connection waits in the gate, not in a worker, and Stop()
    // closes it at once: it may stay open as long as a player needs between requests.
    server_.set_keep_alive_timeout(5);
    // Small replies (hash files, version records) go out at once: with Nagle's rule on a
    // kept-alive connection each one waits for the client's delayed ACK (about 40 ms).
    server_.set_tcp_nodelay(true);
    std::error_code ec;
    canonicalRoot_ = fs::weakly_canonical(root_, ec);
    if (ec) canonicalRoot_ = root_;
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        requests_.fetch_add(1);
        if (!logRequests_) return;
        std::string range;
        if (req.has_header("Range")) {
            range.assign(1, ' ');
            range.append(req.get_header_value("Range"));
        }
        engine::Log::Info(engine::Log::Render("serve {0} {1}{2} -> {3}", req.method, req.path, range, res.status));
    });
}

ContentServer::~ContentServer() { Stop(); }

base::Result<fs::path> ContentServer::ResolvePath(const std::string& requestPath) const {
    std::string rel = requestPath;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    if (rel.empty()) return base::Fail("no file named");
    if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return base::Fail("bad path");
    for (const auto& part : base::Split(rel, '/'))
        if (part == "..") return base::Fail("path climbs out of the content folder");
    auto joined = base::JoinInside(root_, rel);
    if (!joined) return joined;
    // A link inside the folder may still point elsewhere: compare real locations too.
    std::error_code ec;
    fs::path real = fs::weakly_canonical(joined.value(), ec);
    if (ec || !base::IsInside(canonicalRoot_, real)) return base::Fail("path leaves the content folder");
    if (!fs::is_regular_file(real, ec)) return base::Fail("no such file");
    return real;
}

void ContentServer::ServeFileAt(const std::string& requestPath, const httplib::Request& req, httplib::Response& res) {
    auto path = ResolvePath(requestPath);
    if (!path) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    std::error_code ec;
    auto size = fs::file_size(path.value(), ec);
    if (ec) {
        res.status = 404;
        return;
    }
    auto file = std::make_shared<std::ifstream>(path.value(), std::ios::binary);
    if (!*file) {
        res.status = 404;
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    // A range that starts at or past the end cannot be served: 416 with the size,
    // so a downloader can tell "my partial file is already whole" from a fresh reply.
    if (req.has_header("Range")) {
        std::string range = req.get_header_value("Range");
        if (base::StartsWith(range, "bytes=") && range.find(',') == std::string::npos) {
            std::string spec = range.substr(6);
            size_t dash = spec.find('-');
            auto first = dash == std::string::npos ? std::nullopt : base::ParseInt(spec.substr(0, dash));
            if (first && *first >= 0 && static_cast<uint64_t>(*first) >= size) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
        }
    }
    if (size == 0) {
        // An empty file is an empty reply (a provider of length 0 would never finish it).
        res.set_content(std::string(), ContentType(path.value()));
        return;
    }
    // A content provider of known length: the server answers Range requests from it
    // (206 with Content-Range, 416 past the end) without reading the whole file.
    res.set_content_provider(
        static_cast<size_t>(size), ContentType(path.value()),
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            file->clear();
            file->seekg(static_cast<std::streamoff>(offset));
            while (length > 0) {
                size_t n = std::min(length, sizeof(buffer));
                file->read(buffer, static_cast<std::streamsize>(n));
                auto got = static_cast<size_t>(file->gcount());
                if (got == 0) return false;
                if (!sink.write(buffer, got)) return false;
                length -= got;
            }
            return true;
        });
}

base::Result<int> ContentServer::Bind(const std::string& host, int port) {
    if (!routesInstalled_) {
        routesInstalled_ = true;
        server_.Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res); });
    }
    host_ = host;
    auto bound = server_.Bind(host, port);
    if (!bound) return bound;
    port_ = bound.value();
    return port_;
}

std::string ContentServer::BaseUrl() const {
    std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    return "http://" + host + ":" + std::to_string(port_);
}

void ContentServer::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { server_.Serve(); });
    // Serve() marks itself serving first thing; wait for it so Stop() works at once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.Serving() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ContentServer::Run() { server_.Serve(); }

void ContentServer::Stop() {
    server_.Stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace content::server
