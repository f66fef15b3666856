#pragma once
// Shared helpers of the web client tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "engine/web/testing/TestHttpServer.h"

namespace engine::webtest {

using namespace std::chrono_literals;

inline WebClientOptions LocalOptions() {
    WebClientOptions options;
    options.useEnvironmentProxy = false;  // tests talk to 127.0.0.1 only
    return options;
}

// Runs simulated frames (Poll, then a short sleep) until the request is done.
inline bool RunFrames(WebClient& client, const std::shared_ptr<WebRequest>& request,
                      std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        client.Poll();
        if (request->isDone()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return request->isDone();
}

template <typename Condition>
bool RunFramesUntil(WebClient& client, Condition condition, std::chrono::milliseconds limit = 20s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        client.Poll();
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

// A gate a route can wait at. It opens for good when destroyed, and its state is
// shared with the routes that wait at it, so a server thread still waking up
// never touches a destroyed mutex.
class Gate {
public:
    ~Gate() { Open(); }
    void Open() { state_->Open(); }
    void WaitOpen() { state_->WaitOpen(); }

    struct State {
        void Open() {
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            changed.notify_all();
        }
        void WaitOpen() {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 30s, [this] { return open; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> state() const { return state_; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A route that sends the first `first` bytes of GeneratedBytes, then waits at the gate, then the rest.
inline void ServeGated(TestHttpServer& server, const std::string& path, size_t total, size_t first, Gate& gate) {
    server.server().Get(path, [total, first, state = gate.state()](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(total, "application/octet-stream",
                                 [first, state](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset < first) {
                                         std::string chunk = TestHttpServer::GeneratedBytes(offset, std::min(length, first - offset));
                                         return sink.write(chunk.data(), chunk.size());
                                     }
                                     state->WaitOpen();
                                     std::string chunk = TestHttpServer::GeneratedBytes(offset, length);
                                     return sink.write(chunk.data(), chunk.size());
                                 });
    });
}

// A loopback port with nothing listening: bound, never listened on, so connects are refused.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t len = sizeof(addr);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace engine::webtest
