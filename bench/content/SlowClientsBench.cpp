// A normal request to the content server (a new connection, GET of a small file,
// the whole reply) while N clients on the same address trickle their request
// headers one byte a second and never finish them: N = 0 is the baseline, N = 200
// the slow-client load. The slow clients stay within the header time limit for the
// whole run, so every one of them is waiting in the gate throughout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "content/server/ContentServer.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class SlowClients {
  public:
    SlowClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                fds_.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
        thread_ = std::thread([this] {
            while (running_) {
                for (int fd : fds_) (void)::send(fd, "G", 1, MSG_NOSIGNAL);
                for (int i = 0; i < 100 && running_; ++i) std::this_thread::sleep_for(10ms);
            }
        });
    }
    ~SlowClients() {
        running_ = false;
        thread_.join();
        for (int fd : fds_) ::close(fd);
    }
    size_t size() const { return fds_.size(); }

  private:
    std::vector<int> fds_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

void BM_NormalRequestBesideSlowClients(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const base::testing::TempDir dir;
    const fs::path root = dir.path();
    (void)base::WriteFileAtomic(root / "catalog.hash", std::string(32, 'a'));
    content::server::ContentServer server(root);
    server.SetRequestLogging(false);
    content::server::GateLimits limits;
    limits.headerTimeout = 600s;  // the slow clients stay for the whole measurement
    server.SetGateLimits(limits);
    auto port = server.Bind("127.0.0.1", 0);
    if (!port) {
        state.SkipWithError("cannot bind");
        return;
    }
    server.Start();
    SlowClients slow(port.value(), static_cast<int>(state.range(0)));
    std::this_thread::sleep_for(200ms);  // every slow client accepted and waiting
    for (auto _ : state) {
        httplib::Client client("127.0.0.1", port.value());
        client.set_read_timeout(10, 0);
        auto res = client.Get("/catalog.hash");
        if (!res || res->status != 200) {
            state.SkipWithError("the normal request failed");
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
    }
    state.counters["slow_clients"] = static_cast<double>(slow.size());
    server.Stop();
}
BENCHMARK(BM_NormalRequestBesideSlowClients)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
