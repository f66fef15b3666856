// The content server's connection gate: slow clients, idle kept-alive connections,
// pipelined requests and the stop, over raw sockets on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "content/server/ContentServer.h"
#include "content/tests/TestContent.h"
#include "engine/core/Log.h"

namespace {

using namespace std::chrono_literals;
using content::server::ContentServer;
using content::testing::TempDir;
using Clock = std::chrono::steady_clock;

// A socket connected to 127.0.0.1:port (-1 when the connection fails).
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, std::string_view bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Everything the peer sends until it closes, `until` has arrived, or `limit` passes.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds limit, std::string_view until = {}) {
    std::string got;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && (until.empty() || got.find(until) == std::string::npos)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// True when the peer has closed `fd` (a read gives end of file or an error).
bool ClosedByPeer(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

class GateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ASSERT_TRUE(base::WriteFileAtomic(dir_.path() / "a.txt", "hello"));
        server_ = std::make_unique<ContentServer>(dir_.path());
        server_->SetRequestLogging(false);
    }
    void TearDown() override {
        server_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    int Start(content::server::GateLimits limits = {}) {
        server_->SetGateLimits(limits);
        auto port = server_->Bind("127.0.0.1", 0);
        EXPECT_TRUE(port) << port.error();
        server_->Start();
        return port ? port.value() : 0;
    }

    TempDir dir_;
    std::unique_ptr<ContentServer> server_;
};

TEST_F(GateTest, SlowClientsAreCutAtTheHeaderTimeAndStarveNoOne) {
    content::server::GateLimits limits;
    limits.headerTimeout = 1500ms;
    limits.workers = 4;  // far fewer workers than slow clients
    const int port = Start(limits);

    // 200 clients that send a header byte every 200 ms: each byte is on time, the whole never is.
    constexpr int kSlow = 200;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        Send(fd, "G");
        slow.push_back(fd);
    }
    std::atomic<bool> trickle{true};
    std::thread trickler([&] {
        while (trickle) {
            for (int fd : slow) Send(fd, "E");
            std::this_thread::sleep_for(200ms);
        }
    });

    // Normal requests beside them are answered at once.
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(2, 0);
    for (int i = 0; i < 10; ++i) {
        const auto begin = Clock::now();
        auto res = client.Get("/a.txt");
        ASSERT_TRUE(res) << "request " << i;
        EXPECT_EQ(res->body, "hello");
        EXPECT_LT(Clock::now() - begin, 500ms) << "request " << i;
    }

    // Past the header time every slow client has been closed, although it kept sending.
    std::this_thread::sleep_for(limits.headerTimeout + 500ms);
    int closed = 0;
    for (int fd : slow) {
        const std::string reply = ReadUntilClosed(fd, 500ms);
        closed += reply.rfind("HTTP/1.1 408", 0) == 0 ? 1 : 0;
    }
    trickle = false;
    trickler.join();
    for (int fd : slow) ::close(fd);
    EXPECT_EQ(closed, kSlow);
}

TEST_F(GateTest, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
    const int port = Start();
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    // Two requests in one write, then a third on the same connection after a pause.
    Send(fd, "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /missing HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(100ms);
    Send(fd, "GET /a.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string replies = ReadUntilClosed(fd, 3s);
    ::close(fd);
    const size_t first = replies.find("HTTP/1.1 200");
    const size_t second = replies.find("HTTP/1.1 404");
    const size_t third = replies.find("HTTP/1.1 200", first + 1);
    ASSERT_NE(first, std::string::npos) << replies;
    ASSERT_NE(second, std::string::npos) << replies;
    ASSERT_NE(third, std::string::npos) << replies;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_F(GateTest, OversizedHeadersAreRefused) {
    content::server::GateLimits limits;
    limits.maxHeaderBytes = 1024;
    const int port = Start(limits);
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    Send(fd, "GET /a.txt HTTP/1.1\r\nX-Filler: " + std::string(4096, 'x'));
    const std::string reply = ReadUntilClosed(fd, 2s);
    ::close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 431", 0), 0u) << reply;
}

TEST_F(GateTest, StopClosesIdleAndWaitingConnectionsAtOnce) {
    const int port = Start();
    // An idle kept-alive connection (one request answered), a client in the middle of
    // its headers, and one that never sent anything.
    const int idle = Connect(port);
    ASSERT_GE(idle, 0);
    Send(idle, "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string reply = ReadUntilClosed(idle, 2s, "hello");
    ASSERT_NE(reply.find("hello"), std::string::npos) << reply;
    const int partial = Connect(port);
    Send(partial, "GET /a.t");
    const int silent = Connect(port);
    ASSERT_GE(partial, 0);
    ASSERT_GE(silent, 0);
    std::this_thread::sleep_for(50ms);

    const auto begin = Clock::now();
    server_->Stop();
    EXPECT_LT(Clock::now() - begin, 100ms);
    for (int fd : {idle, partial, silent}) {
        EXPECT_TRUE(ClosedByPeer(fd, 500ms)) << (fd == idle ? "idle" : fd == partial ? "partial" : "silent");
        ::close(fd);
    }
}

}  // namespace
