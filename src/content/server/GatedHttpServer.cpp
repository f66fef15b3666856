/*
 * Puts a poll loop in front of httplib's request processing, so a connection takes a worker only
 * once its request headers are complete. The gate accepts sockets, gathers header bytes against a
 * deadline and queues ready connections; a worker serves them and hands kept-alive ones back
 * through `returned_` and a wake-up pipe. Connections travel as unique_ptr, so one side owns a
 * socket at a time and dropping the pointer closes it. `mutex_` guards the two queues and the set
 * of active sockets. Bind() must succeed before Serve(), which blocks until Stop() or a poll
 * failure.
 */
#include "content/server/GatedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"

namespace content::server {

namespace {

using Clock = std::chrono::steady_clock;

// The empty line that ends a header block; the gate looks for nothing else, and leaves parsing to
// httplib.
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

std::string SystemError(int error) { return std::strerror(error); }

// Waits until `fd` is ready for `events`, at most `timeout`. True when it is (or
// the peer is gone, which the next read or write reports).
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
    if (timeout.count() < 0) timeout = std::chrono::milliseconds(0);
    // The end time is fixed once, so retries after signals do not lengthen the total wait.
    const auto end = Clock::now() + timeout;
    while (true) {
        pollfd p{fd, events, 0};
        // Rounded up: with 0.4 ms left, poll gets 1 ms, not a 0 that would report a timeout too
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        const int n = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

std::chrono::milliseconds FromTimeval(time_t seconds, time_t microseconds) {
    // Fractions of a millisecond are dropped: 5 s and 250,900 µs give 5250 ms.
    return std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000 + static_cast<int64_t>(microseconds) / 1000);
}

// Leaves `ip` and `port` untouched on failure, so callers set their defaults first. The numeric
// flags avoid a name lookup, which could hold up the gate.
void PeerOf(int fd, std::string& ip, int& port, bool local) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int rc = local ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) return;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// A short reply sent without waiting (the connection is closed right after).
void SendAndForget(int fd, std::string_view reply) {
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

// Owns one accepted socket and closes it on destruction. Bytes in `buffer` before `consumed` have
// been read by httplib; those after it may already belong to the next request.
struct GatedHttpServer::Connection {
    int fd = -1;
    std::string buffer;   // bytes received and not yet read by the request processing
    size_t consumed = 0;  // how much of `buffer` has been read
    // While `idle` is set, the end of the keep-alive wait; otherwise the time by which the headers
    // must be complete.
    Clock::time_point deadline;
    bool idle = false;  // kept alive, no byte of a next request yet
    // Requests started on this connection, counted against the keep-alive maximum.
    size_t served = 0;
    std::string remoteIp;
    int remotePort = 0;

    explicit Connection(int socket) : fd(socket) {}
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The view points into `buffer`, so any change to the buffer invalidates it.
    std::string_view Pending() const { return std::string_view(buffer).substr(consumed); }
    bool HasHeaders() const { return Pending().find(kHeaderEnd) != std::string_view::npos; }
    // Moves the first unread byte to the front, so an empty `buffer` afterwards means nothing of a
    // next request has arrived.
    void Compact() {
        buffer.erase(0, consumed);
        consumed = 0;
    }
};

namespace {

// One connection as httplib's request processing reads and writes it: the bytes
// the gate has already received first, then the socket, with httplib's read and
// write timeouts and, for reads, the request's own deadline.
class GateStream final : public httplib::Stream {
  public:
    GateStream(GatedHttpServer::Connection& connection, std::chrono::milliseconds readTimeout,
               std::chrono::milliseconds writeTimeout, Clock::time_point readDeadline)
        : c_(connection), readTimeout_(readTimeout), writeTimeout_(writeTimeout), readDeadline_(readDeadline) {}

    // Buffered bytes must count as readable, since poll on the socket no longer reports them.
    bool is_readable() const override { return !c_.Pending().empty() || WaitFor(c_.fd, POLLIN, ReadWait()); }
    bool is_writable() const override { return WaitFor(c_.fd, POLLOUT, writeTimeout_); }

    // Calls recv only when the buffer is used up, and keeps what the caller did not take. If 5000
    // bytes arrive and 1 is asked for, 4999 stay pending for later reads or a pipelined request.
    ssize_t read(char* ptr, size_t size) override {
        if (c_.Pending().empty()) {
            c_.buffer.clear();
            c_.consumed = 0;
            if (!WaitFor(c_.fd, POLLIN, ReadWait())) return -1;
            char chunk[16 * 1024];
            ssize_t n = 0;
            do {
                n = ::recv(c_.fd, chunk, sizeof chunk, 0);
            } while (n < 0 && errno == EINTR);
            // Zero reports that the peer closed its side; -1 is an error.
            if (n <= 0) return n < 0 ? -1 : 0;
            c_.buffer.assign(chunk, static_cast<size_t>(n));
        }
        const std::string_view pending = c_.Pending();
        const size_t n = std::min(size, pending.size());
        std::memcpy(ptr, pending.data(), n);
        c_.consumed += n;
        return static_cast<ssize_t>(n);
    }

    // May send fewer bytes than asked and returns that count. The socket is non-blocking, so a
    // full send buffer leads to a wait of up to the write timeout before the next try.
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
    ssize_t write(const char* ptr, size_t size) override {
        while (true) {
            const ssize_t n = ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(c_.fd, POLLOUT, writeTimeout_)) continue;
            return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.remoteIp;
        port = c_.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override { PeerOf(c_.fd, ip, port, true); }
    socket_t socket() const override { return c_.fd; }

  private:
    // The read timeout, cut short by the request's deadline.
    std::chrono::milliseconds ReadWait() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(readDeadline_ - Clock::now());
        // Past the deadline the wait is zero: bytes that are already there can still be read, but
        // the stream no longer waits for more.
        return std::min(readTimeout_, std::max(left, std::chrono::milliseconds(0)));
    }

    GatedHttpServer::Connection& c_;
    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds writeTimeout_;
    Clock::time_point readDeadline_;
};

}  // namespace

GatedHttpServer::GatedHttpServer() {
    int pipeFds[2];
    // Both ends are non-blocking: the gate drains the pipe until it is empty, and Wake() must not
    // stall when it is full. Without the pipe, Serve() returns at once.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    } else {
        engine::Log::Error("GatedHttpServer: cannot make its wake-up pipe: " + SystemError(errno));
    }
}

GatedHttpServer::~GatedHttpServer() {
    Stop();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    // Closed only after the workers are joined, because a worker handing back a connection still
    // writes to the pipe.
    for (int fd : {listenFd_, wakeRead_, wakeWrite_})
        if (fd >= 0) ::close(fd);
}

// Tries the resolved addresses in turn and keeps the first that both binds and listens. An earlier
// listening socket is closed first.
base::Result<int> GatedHttpServer::Bind(const std::string& host, int port) {
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_PASSIVE, an empty host, passed as null, means the wildcard address.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return base::Fail("cannot resolve " + host + ": " + ::gai_strerror(rc));
    std::string lastError = "no address";
    for (addrinfo* a = found; a; a = a->ai_next) {
        // The listening socket must be non-blocking, because the gate accepts until the call
        // reports that nothing is left.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = SystemError(errno);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            // Read before the close below, which may change errno.
            lastError = SystemError(errno);
            ::close(fd);
            continue;
        }
        listenFd_ = fd;
        break;
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0) return base::Fail("cannot listen on " + host + ":" + service + ": " + lastError);
    // httplib's content providers go on only while the server's socket is valid.
    svr_sock_ = listenFd_;
    std::string ip;
    int bound = 0;
    // The socket is asked for its port because with port 0 the kernel picks one.
    PeerOf(listenFd_, ip, bound, true);
    return bound;
}

// Runs the gate on the calling thread and the workers on their own threads, and returns once all
// have ended.
void GatedHttpServer::Serve() {
    if (listenFd_ < 0 || wakeRead_ < 0) return;
    {
        std::lock_guard lock(mutex_);
        // A Stop() that came before Serve() still holds.
        if (stopping_) return;
        serving_ = true;
    }
    for (int i = 0; i < std::max(limits_.workers, 1); ++i) workers_.emplace_back([this] { RunWorker(); });
    RunGate();
    // When the gate ended through a poll failure, nobody has told the workers to stop yet; after a
    // normal Stop() the repeat is harmless.
    Stop();
    // Connections still in the listen queue are refused, not left hanging.
    ::close(listenFd_);
    listenFd_ = -1;
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    std::lock_guard lock(mutex_);
    // With the workers joined, nothing can be added any more; clearing the queues closes the
    // connections left in them.
    readyQueue_.clear();
    returned_.clear();
}

void GatedHttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex the workers wait with, so a worker cannot miss the change between
        // testing its condition and going to sleep.
        stopping_ = true;
        serving_ = false;
        svr_sock_ = INVALID_SOCKET;  // a content provider in progress stops
        // Connections being served are cut: their worker's read or write fails now.
        for (int fd : active_) ::shutdown(fd, SHUT_RDWR);
    }
    ready_.notify_all();
    Wake();
}

// The byte's value means nothing; its arrival ends the gate's poll.
void GatedHttpServer::Wake() {
    if (wakeWrite_ < 0) return;
    const char byte = 1;
    (void)!::write(wakeWrite_, &byte, 1);  // a full pipe already means "wake up"
}

void GatedHttpServer::RunGate() {
    // Touched by the gate thread alone, so it needs no lock.
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    while (!stopping_) {
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        // poll skips a negative descriptor, so at the limit new clients stay in the listen queue
        // until a place is free.
        fds.push_back({waiting.size() < limits_.maxWaiting ? listenFd_ : -1, POLLIN, 0});
        Clock::time_point now = Clock::now();
        int timeoutMs = -1;
        for (const auto& c : waiting) {
            fds.push_back({c->fd, POLLIN, 0});
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(c->deadline - now).count();
            // The nearest deadline sets the timeout: 2500 ms and 70 s left give 2500. With 70 s
            // alone the result is 60,000, and the loop simply goes round again.
            const int ms = static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
            timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
        waitingCount_ = waiting.size();
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
            engine::Log::Error("GatedHttpServer: poll failed: " + SystemError(errno));
            break;
        }
        if (stopping_) break;

        // The connections that were polled: read what arrived, pass on the complete ones.
        now = Clock::now();
        // `fds[i + 2]` belongs to `waiting[i]`, so the list must keep its positions through this
        // loop: finished entries become null and are erased afterwards, and new ones are appended
        // only after that.
        const size_t polled = fds.size() - 2;
        for (size_t i = 0; i < polled; ++i) {
            std::unique_ptr<Connection>& c = waiting[i];
            bool gone = false;
            if (fds[i + 2].revents != 0) {
                char chunk[16 * 1024];
                // Stops at the end of the headers, so most of a large body stays in the kernel
                // until a worker reads it. The last chunk may carry the buffer past the limit.
                while (!c->HasHeaders() && c->Pending().size() <= limits_.maxHeaderBytes) {
                    const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
                    if (n > 0) {
                        if (c->idle) {  // the first byte of a kept-alive connection's next request
                            c->idle = false;
                            // Later bytes do not move the deadline, so sending headers one byte at
                            // a time gains no time.
                            c->deadline = now + limits_.headerTimeout;
                        }
                        c->buffer.append(chunk, static_cast<size_t>(n));
                        continue;
                    }
                    if (n < 0 && errno == EINTR) continue;
                    // A drained socket reports EAGAIN and stays; end of stream or another error
                    // drops the connection.
                    gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
            }
            if (gone) {
                c.reset();
            } else if (c->HasHeaders()) {
                {
                    std::lock_guard lock(mutex_);
                    readyQueue_.push_back(std::move(c));
                }
                ready_.notify_one();
            } else if (c->Pending().size() > limits_.maxHeaderBytes) {
                // Complete headers were tested first, so body bytes that arrived with them do not
                // cause this refusal.
                SendAndForget(c->fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
                                     "Content-Length: 0\r\n\r\n");
                c.reset();
            } else if (now >= c->deadline) {
                // An idle connection has no request to answer, so it closes without a reply.
                if (!c->idle)
                    SendAndForget(c->fd, "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n"
                                         "Content-Length: 0\r\n\r\n");
                c.reset();
            }
        }
        std::erase(waiting, nullptr);

        if (fds[0].revents != 0) {
            char drain[256];
            // Drained before `returned_` is taken: a connection handed back later leaves a new
            // byte in the pipe and is picked up in the next round.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            std::lock_guard lock(mutex_);
            for (auto& c : returned_) waiting.push_back(std::move(c));
            returned_.clear();
        }

        if (fds[1].revents != 0) {
            while (waiting.size() < limits_.maxWaiting) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    // ECONNABORTED concerns one client that left early; others may still be
                    // queued.
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    if (errno != EAGAIN && errno != EWOULDBLOCK)
                        engine::Log::Warning("GatedHttpServer: accept failed: " + SystemError(errno));
                    break;
                }
                const int yes = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                auto c = std::make_unique<Connection>(fd);
                PeerOf(fd, c->remoteIp, c->remotePort, false);
                // The time for the headers runs from acceptance, so a client that connects and
                // sends nothing gets the 408 too.
                c->deadline = now + limits_.headerTimeout;
                waiting.push_back(std::move(c));
            }
        }
    }
    waitingCount_ = 0;
    // Waiting and idle connections close here.
}

void GatedHttpServer::RunWorker() {
    while (true) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !readyQueue_.empty(); });
            // Stopping wins over queued work; Serve() closes what remains in the queue.
            if (stopping_) return;
            c = std::move(readyQueue_.front());
            readyQueue_.pop_front();
            // Under the same lock as the `stopping_` test, so Stop() either finds this socket in
            // the set or the worker sees the stop.
            active_.insert(c->fd);
        }
        ServeConnection(std::move(c));
    }
}

void GatedHttpServer::ServeConnection(std::unique_ptr<Connection> c) {
    const auto readTimeout = FromTimeval(read_timeout_sec_, read_timeout_usec_);
    const auto writeTimeout = FromTimeval(write_timeout_sec_, write_timeout_usec_);
    bool keep = true;
    while (true) {
        // With a maximum of 3, the third request is the last, and httplib is told to close the
        // connection after it.
        const bool last = stopping_ || ++c->served >= keep_alive_max_count_;
        // A new stream for each request gives each its own read deadline.
        GateStream stream(*c, readTimeout, writeTimeout, Clock::now() + limits_.headerTimeout);
        bool closed = false;
        const bool ok = process_request(stream, last, closed, nullptr);
        keep = ok && !closed && !last && !stopping_;
        // A next request that came with this one (pipelined) is served at once.
        if (!keep || !c->HasHeaders()) break;
    }
    {
        std::lock_guard lock(mutex_);
        // Removed before `c` can close the socket; otherwise Stop() could shut down a reused
        // descriptor number.
        active_.erase(c->fd);
    }
    if (!keep) return;  // the connection closes with `c`
    c->Compact();
    c->idle = c->buffer.empty();
    // A keep-alive timeout of 5 gives 5000 ms of idle time; if part of the next request is already
    // here, the header limit applies from now.
    c->deadline = Clock::now() + (c->idle ? std::chrono::milliseconds(std::max<time_t>(keep_alive_timeout_sec_, 0) * 1000)
                                          : limits_.headerTimeout);
    ReturnToGate(std::move(c));
}

void GatedHttpServer::ReturnToGate(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        // Returning destroys `c`, which closes the connection.
        if (stopping_) return;
        returned_.push_back(std::move(c));
    }
    Wake();
}

}  // namespace content::server
