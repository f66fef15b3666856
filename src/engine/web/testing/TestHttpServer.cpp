/*
 * Runs two kinds of local HTTP server for tests, both bound to loopback and working on threads of
 * their own. TestHttpServer leaves parsing and routing to httplib: its helpers register handlers,
 * httplib's workers run them, and a post-routing hook copies the request into requests_.
 * RawHttpServer uses plain sockets, one accept thread and one worker per connection, and keeps
 * request bytes as they came. In both, mutex_ guards the recorded requests, and destruction wakes
 * blocked threads before joining them. For HTTPS, the certificates must be on disk before the
 * server object is built, because it loads them by path.
 */
#include "engine/web/testing/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Strings.h"

namespace engine {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Certificates

namespace {

// Deleters that let unique_ptr own OpenSSL objects, so the early returns below release whatever
// was already made.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// `issuer` supplies the data for an authority key identifier and `cert` the key that "hash"
// digests, so the public key must be set before this is called. X509_add_ext stores a copy, which
// is why `ext` is freed on success and failure alike.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Returns an unsigned certificate without an issuer; Generate sets the issuer, adds the extensions
// and signs last, since the signature covers all of them.
X509Ptr MakeCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509Ptr cert(X509_new());
    if (!cert) return nullptr;
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past tolerates small clock differences; the end lies 7 * 24 * 3600 =
    // 604800 seconds ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    // This pointer belongs to the certificate: adding the entry edits the certificate itself, and
    // the name must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return cert;
}

// Writes one object per file: the certificate when `cert` is set, otherwise the private key,
// unencrypted because no cipher is given.
bool WritePem(const fs::path& path, X509* cert, EVP_PKEY* key) {
    BioPtr bio(BIO_new_file(path.c_str(), "w"));
    if (!bio) return false;
    if (cert) return PEM_write_bio_X509(bio.get(), cert) == 1;
    return PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

base::Result<TestCertificates> TestCertificates::Generate(const fs::path& dir, const std::vector<std::string>& dnsNames) {
    PkeyPtr caKey(EVP_EC_gen("P-256"));
    PkeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) return base::Fail("cannot generate test keys");

    X509Ptr ca = MakeCertificate(caKey.get(), "Storey Test CA", 1);
    if (!ca) return base::Fail("cannot create the test CA");
    // Subject and issuer are the same name, which makes this the self-signed root that clients
    // load through caFile().
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    bool ok = AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
              AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
              AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
              X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) return base::Fail("cannot sign the test CA");

    X509Ptr leaf = MakeCertificate(serverKey.get(), "127.0.0.1", 2);
    if (!leaf) return base::Fail("cannot create the test server certificate");
    X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get()));
    std::string san = "IP:127.0.0.1";
    for (const auto& name : dnsNames) san += ",DNS:" + name;
    // The leaf is signed with the CA's key, not its own. "keyid:always" copies the CA's subject
    // key identifier and fails without one, so the CA's extensions must be complete by now.
    ok = AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
         AddExtension(leaf.get(), ca.get(), NID_subject_key_identifier, "hash") &&
         AddExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
         AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, san) &&
         X509_sign(leaf.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) return base::Fail("cannot sign the test server certificate");

    // Only the server's key is written out. The CA key is freed on return, so nothing more can be
    // signed by this CA.
    TestCertificates out;
    out.caFile = dir / "ca.pem";
    out.certFile = dir / "server.pem";
    out.keyFile = dir / "server.key";
    if (!WritePem(out.caFile, ca.get(), nullptr) || !WritePem(out.certFile, leaf.get(), nullptr) ||
        !WritePem(out.keyFile, nullptr, serverKey.get())) {
        return base::Fail("cannot write the test certificates into " + dir.string());
    }
    return out;
}

// ---------------------------------------------------------------------------
// RecordedRequest

std::string RecordedRequest::header(const std::string& name) const {
    // The multimap orders names case-sensitively, so find() would miss "content-type" stored as
    // "Content-Type"; hence the scan. With repeated names, the first in map order wins.
    std::string wanted = base::ToLower(name);
    for (const auto& [key, value] : headers) {
        if (base::ToLower(key) == wanted) return value;
    }
    return {};
}

// Tells a header sent with an empty value from a missing one; header() returns "" for both.
bool RecordedRequest::hasHeader(const std::string& name) const {
    std::string wanted = base::ToLower(name);
    return std::any_of(headers.begin(), headers.end(), [&](const auto& kv) { return base::ToLower(kv.first) == wanted; });
}

// ---------------------------------------------------------------------------
// TestHttpServer

namespace {

std::string Gzip(const std::string& text) {
    z_stream zs{};
    // 15 is the largest window, and adding 16 selects the gzip wrapper instead of the zlib one.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without a loop that grows the buffer.
    std::string out(deflateBound(&zs, text.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// httplib listens with a backlog of 5, which drops connections when many open at
// once; listen() again on the bound socket raises it.
template <typename Base>
class WideBacklog : public Base {
public:
    using Base::Base;
    // svr_sock_ is a protected member of httplib::Server, hence the derived class. The socket
    // exists only after binding, so the constructor calls this after bind_to_any_port.
    void WidenBacklog() { ::listen(this->svr_sock_, 1024); }
};

}  // namespace

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options) : options_(std::move(options)) {
    if (options_.https) {
        // The folder is a member because caFile() hands out a path inside it for as long as the
        // server lives.
        certFolder_ = std::make_unique<base::testing::TempDir>();
        auto certs = TestCertificates::Generate(certFolder_->path(), options_.hostNames);
        if (!certs) {
            // Leaves server_ null and port_ at 0, so ok() is false and startError() gives the
            // reason; the destructor tests server_ for this case.
            error_ = certs.error();
            return;
        }
        certificates_ = *certs;
        auto tls = std::make_unique<WideBacklog<httplib::SSLServer>>(certificates_.certFile.c_str(),
                                                                     certificates_.keyFile.c_str());
        // server_ has the base type, which lacks WidenBacklog, so the call is captured while the
        // concrete type is known. The raw pointer stays valid after the move because server_ then
        // owns the same object.
        widen_ = [raw = tls.get()] { raw->WidenBacklog(); };
        server_ = std::move(tls);
    } else {
        auto plain = std::make_unique<WideBacklog<httplib::Server>>();
        widen_ = [raw = plain.get()] { raw->WidenBacklog(); };
        server_ = std::move(plain);
    }
    if (!server_->is_valid()) {
        error_ = "the test server could not be set up";
        return;
    }
    // An open keep-alive connection occupies a thread, so 0 or 1 is raised to 2 to let a second
    // connection be served beside an idle one.
    const size_t threads = std::max<size_t>(options_.threads, 2);
    // httplib owns the queue it is handed (its interface takes a plain pointer).
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(5);
    // 256 << 20 is 268435456 bytes, the largest request body accepted.
    server_->set_payload_max_length(256u << 20);
    server_->set_tcp_nodelay(true);
    // httplib runs this hook after the handler and before it writes the reply, so a client that
    // has its reply finds the request in requests(). A stalled request is recorded only once
    // released.
    server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) { Record(req); });
    // Pairs with the lock that route additions take (Routes): see server().
    server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        // Released before the handler runs, so a handler that blocks, such as Stall's, does not
        // hold up route additions.
        std::lock_guard lock(routesMutex_);
        return httplib::Server::HandlerResponse::Unhandled;
    });

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        error_ = "the test server could not bind 127.0.0.1";
        return;
    }
    widen_();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits up to about five seconds for the listening thread, because httplib's stop() has an
    // effect only on a running server.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Blocked handlers are released first: listen_after_bind returns only after the pool's threads
// finish, so a handler still waiting would make the join hang.
TestHttpServer::~TestHttpServer() {
    ReleaseStalled();
    ReleaseAllHeld();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string TestHttpServer::Url(const std::string& path) const { return UrlFor("127.0.0.1", path); }

std::string TestHttpServer::UrlFor(const std::string& host, const std::string& path) const {
    std::string p = base::StartsWith(path, "/") ? path : "/" + path;
    return std::string(options_.https ? "https://" : "http://") + host + ":" + std::to_string(port_) + p;
}

std::string TestHttpServer::ResolveEntry(const std::string& host) const {
    return host + ":" + std::to_string(port_) + ":127.0.0.1";
}

// Runs on httplib's worker threads. The copy is built before the lock is taken, so large bodies do
// not keep other requests waiting.
void TestHttpServer::Record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
    r.body = req.body;
    r.remotePort = req.remote_port;
    // The fields are matched by position and all are strings, so a changed order in RecordedPart
    // would still compile but mix them up.
    for (const auto& [name, part] : req.files) r.parts.push_back({part.name, part.content, part.filename, part.content_type});
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> TestHttpServer::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_) {
        // Compares the path without its query: a request for "/a?x=1" counts under "/a", while
        // `target` keeps the whole.
        if (r.path == path) out.push_back(r);
    }
    return out;
}

size_t TestHttpServer::requestCount(const std::string& path) const { return requestsTo(path).size(); }

void TestHttpServer::ServeBytes(const std::string& path, std::string bytes, std::string contentType) {
    // httplib may copy handlers, so the bytes are shared and a copied handler does not duplicate
    // them.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    server().Get(path, [shared, contentType](const httplib::Request&, httplib::Response& res) {
        res.set_content(*shared, contentType);
    });
}

void TestHttpServer::ServeFile(const std::string& path, fs::path file, std::string contentType) {
    server().Get(path, [file, contentType](const httplib::Request&, httplib::Response& res) {
        std::error_code ec;
        // The size is read for each request, so the file may be created or replaced after the
        // route is added; until it exists the reply is 404.
        auto size = fs::file_size(file, ec);
        if (ec) {
            res.status = 404;
            return;
        }
        res.set_content_provider(static_cast<size_t>(size), contentType,
                                 [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                     int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                                     if (fd < 0) return false;
                                     // httplib calls the provider until the range is sent, so 600
                                     // KiB goes out as 256, 256 and 88 KiB. If the file shrinks
                                     // meanwhile, pread returns 0 and the false result aborts the
                                     // reply.
                                     std::vector<char> buffer(std::min<size_t>(length, 256 * 1024));
                                     ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
                                     ::close(fd);
                                     if (n <= 0) return false;
                                     return sink.write(buffer.data(), static_cast<size_t>(n));
                                 });
    });
}

// The value depends on the index alone, so any range can be checked without the rest. The shifted
// terms keep the pattern from repeating every 256 bytes: index 0 gives 0, index 1 gives 31, index
// 256 gives 1.
char TestHttpServer::GeneratedByte(uint64_t index) {
    return static_cast<char>(((index * 31) ^ (index >> 8) ^ (index >> 17)) & 0xFF);
}

std::string TestHttpServer::GeneratedBytes(uint64_t offset, uint64_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    for (uint64_t i = 0; i < count; ++i) out[static_cast<size_t>(i)] = GeneratedByte(offset + i);
    return out;
}

void TestHttpServer::ServeGenerated(const std::string& path, uint64_t size) {
    server().Get(path, [size](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(static_cast<size_t>(size), "application/octet-stream",
                                 [](size_t offset, size_t length, httplib::DataSink& sink) {
                                     std::string chunk = GeneratedBytes(offset, std::min<size_t>(length, 256 * 1024));
                                     return sink.write(chunk.data(), chunk.size());
                                 });
    });
}

void TestHttpServer::ServeStatus(const std::string& path, int status, std::string body) {
    auto handler = [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "text/plain");
    };
    server().Get(path, handler);
    server().Post(path, handler);
}

void TestHttpServer::Redirect(const std::string& path, std::string location, int status) {
    auto handler = [location, status](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(location, status);
    };
    server().Get(path, handler);
    server().Post(path, handler);
    server().Put(path, handler);
}

void TestHttpServer::ServeGzip(const std::string& path, const std::string& body) {
    // Compressed once, when the route is added. The octet-stream type below is one httplib does
    // not compress itself, so the body is not encoded twice.
    auto compressed = std::make_shared<const std::string>(Gzip(body));
    server().Get(path, [compressed](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(*compressed, "application/octet-stream");
    });
}

void TestHttpServer::Stall(const std::string& path) {
    server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // The wait gives up mutex_, so other requests are still recorded. released_ is never
        // reset: after ReleaseStalled, later requests get the 503 at once.
        stallChanged_.wait(lock, [this] { return released_; });
        res.status = 503;
    });
}

void TestHttpServer::ReleaseStalled() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a handler between testing the flag and going to sleep cannot
        // miss the wake-up.
        released_ = true;
    }
    stallChanged_.notify_all();
}

// ---------------------------------------------------------------------------
// RawHttpServer

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return;
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads back the choice.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    socklen_t len = sizeof(addr);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses listenFd_ as soon as it runs.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. The accept thread is joined first so that workers_ and openFds_ stop growing;
// shutting down the sockets then wakes workers blocked in recv. They are joined without the lock,
// since Serve takes mutex_ before it ends.
RawHttpServer::~RawHttpServer() {
    stopping_ = true;
    if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

std::string RawHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + (base::StartsWith(path, "/") ? path : "/" + path);
}

std::vector<std::string> RawHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Serve answers one request per connection, which "Connection: close" tells the client. The reason
// phrase is "Test" for any status.
std::string RawHttpServer::Reply(const std::string& body, int status) {
    return "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void RawHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        // The 100 ms limit makes the loop look at stopping_ regularly even when nobody connects.
        if (::poll(&pfd, 1, 100) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections_++;
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            break;
        }
        // The descriptor is listed before its worker starts, so the erase at the end of Serve
        // finds it. Finished threads stay in workers_ until the destructor joins them.
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void RawHttpServer::Serve(int fd) {
    std::string request;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    while (!stopping_) {
        ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            std::string lower = base::ToLower(request.substr(0, headEnd));
            // Searching with the line break in front avoids a match inside a name such as
            // "X-Content-Length". The 17 below is the length of this search text.
            size_t at = lower.find("\r\ncontent-length:");
            // With the head ending at 60 and a Content-Length of 5, wanted is 60 + 4 + 5 = 69
            // bytes. A missing or unreadable length counts as 0.
            wanted = headEnd + 4;
            if (at != std::string::npos) {
                size_t end = lower.find("\r\n", at + 2);
                wanted += static_cast<size_t>(base::ParseInt(base::Trim(lower.substr(at + 17, end - at - 17))).value_or(0));
            }
        }
        if (request.size() >= wanted) break;
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // Called without the lock on the connection's own thread, so a responder may call requests()
    // but must cope with parallel calls.
    std::string reply = responder_ ? responder_(request) : std::string();
    if (!reply.empty()) {
        size_t sent = 0;
        while (sent < reply.size()) {
            // send may take only part of the reply, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error instead of a SIGPIPE that would end the process.
            ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    } else {
        // Stalled: hold the connection until the server stops.
        while (!stopping_) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0) {
                char sink[256];
                if (::recv(fd, sink, sizeof(sink), 0) <= 0) break;
            }
        }
    }
    std::lock_guard lock(mutex_);
    // Removed and closed under one lock, so the destructor cannot shut down a descriptor number
    // that has since been reused.
    std::erase(openFds_, fd);
    ::close(fd);
}

}  // namespace engine
