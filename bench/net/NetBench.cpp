// Web client and payload cipher benchmarks, each against a baseline doing the
// same work in the same run:
//   Download100MB/*       our client into a file   vs  the curl command line into a file
//   Concurrent64/*        64 small GETs polled once per simulated frame: our client vs plain curl multi
//   AesRoundTrip/*        AES encrypt+Base64, decode+decrypt: ours vs raw OpenSSL EVP + EVP_EncodeBlock
// Ratios go into bench/README.md.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "engine/web/testing/TestHttpServer.h"
#include "net/AES.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr size_t kDownloadSize = 100u << 20;

engine::WebClientOptions LocalOptions() {
    engine::WebClientOptions options;
    options.useEnvironmentProxy = false;
    return options;
}

// A server whose /big.bin is served straight from memory (no copy per request).
struct DownloadServer {
    DownloadServer() : bytes(std::make_shared<std::string>(engine::TestHttpServer::GeneratedBytes(0, kDownloadSize))) {
        auto data = bytes;
        server.server().Get("/big.bin", [data](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(data->data() + offset, std::min<size_t>(length, 1 << 20));
                                     });
        });
        for (int i = 0; i < 64; ++i) server.ServeBytes("/small" + std::to_string(i), std::string(512, 'a' + i % 26));
    }
    static DownloadServer& Get() {
        static DownloadServer instance;
        return instance;
    }
    std::shared_ptr<std::string> bytes;
    engine::TestHttpServer server;
};

long ReadRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Samples the resident set every millisecond while it lives; reports the peak growth.
class RssSampler {
public:
    RssSampler() : base_(ReadRssKb()), peak_(base_) {
        thread_ = std::thread([this] {
            while (!stop_) {
                long now = ReadRssKb();
                if (now > peak_) peak_ = now;
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~RssSampler() { Stop(); }
    double Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return static_cast<double>(peak_ - base_) / 1024.0;
    }

private:
    long base_;
    std::atomic<long> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---------------------------------------------------------------------------
// 100 MB download into a file

void Download100MB_StoreyClient(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    engine::TempFolder temp;
    engine::WebClient client(LocalOptions());
    double peakMb = 0;
    for (auto _ : state) {
        RssSampler sampler;
        auto req = engine::WebRequest::Create(ds.server.Url("/big.bin"));
        req->SetDownloadHandler(std::make_shared<engine::DownloadHandlerFile>(temp / "big.bin"));
        (void)req->Send(client);
        req->Wait(60s);
        client.Poll();
        peakMb = std::max(peakMb, sampler.Stop());
        if (req->result() != engine::WebResult::Success || req->downloadedBytes() != kDownloadSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
    state.counters["peak_rss_growth_MB"] = peakMb;
}
BENCHMARK(Download100MB_StoreyClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Download100MB_CurlCommandLine(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    engine::TempFolder temp;
    const std::string out = (temp / "big.bin").string();
    const std::string url = ds.server.Url("/big.bin");
    for (auto _ : state) {
        std::vector<std::string> args = {"curl", "-s", "-S", "--noproxy", "*", "-o", out, url};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot run curl");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(Download100MB_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------------------
// 64 concurrent small GETs, polled once per simulated frame

constexpr auto kFrame = 1ms;

void Concurrent64_StoreyClient(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    engine::WebClient client(LocalOptions());
    for (auto _ : state) {
        std::vector<std::shared_ptr<engine::WebRequest>> requests;
        for (int i = 0; i < 64; ++i) {
            requests.push_back(engine::WebRequest::Get(ds.server.Url("/small" + std::to_string(i))));
            (void)requests.back()->Send(client);
        }
        size_t done = 0;
        while (done < requests.size()) {
            client.Poll();  // the frame's poll
            done = static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](auto& r) { return r->isDone(); }));
            if (done < requests.size()) std::this_thread::sleep_for(kFrame);  // the rest of the frame
        }
        for (auto& r : requests) {
            if (r->text().size() != 512) state.SkipWithError("bad reply");
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(Concurrent64_StoreyClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void Concurrent64_PlainCurlMulti(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        std::vector<std::string> bodies(64);
        std::vector<CURL*> handles;
        for (int i = 0; i < 64; ++i) {
            CURL* e = curl_easy_init();
            std::string url = ds.server.Url("/small" + std::to_string(i));
            curl_easy_setopt(e, CURLOPT_URL, url.c_str());
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_PROXY, "");
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CollectBody);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies[static_cast<size_t>(i)]);
            curl_multi_add_handle(multi, e);
            handles.push_back(e);
        }
        int finished = 0;
        while (finished < 64) {
            int running = 0;
            curl_multi_perform(multi, &running);  // the frame's poll
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) ++finished;
            }
            if (finished < 64) std::this_thread::sleep_for(kFrame);
        }
        for (CURL* e : handles) {
            curl_multi_remove_handle(multi, e);
            curl_easy_cleanup(e);
        }
        for (auto& b : bodies) {
            if (b.size() != 512) state.SkipWithError("bad reply");
        }
    }
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(Concurrent64_PlainCurlMulti)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------------------
// AES round trip

std::string Payload(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + (i * 7) % 90);
    return text;
}

void AesRoundTrip_Storey(benchmark::State& state) {
    const std::string plain = Payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto cipher = Common::Utils::AES::Encrypt(plain);
        auto back = Common::Utils::AES::Decrypt(std::string_view(*cipher));
        if (!back || back->size() != plain.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(AesRoundTrip_Storey)->Arg(1 << 10)->Arg(1 << 20);

void AesRoundTrip_RawEvp(benchmark::State& state) {
    const std::string plain = Payload(static_cast<size_t>(state.range(0)));
    const unsigned char* key = reinterpret_cast<const unsigned char*>("r7wq2#ht9z!b6xe0=pu4nc&j8s*lm5va");
    const unsigned char* iv = reinterpret_cast<const unsigned char*>("pintarok27490138");
    for (auto _ : state) {
        // Encrypt
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        std::vector<unsigned char> cipher(plain.size() + 16);
        int n = 0, tail = 0;
        EVP_EncryptUpdate(ctx, cipher.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, cipher.data() + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        cipher.resize(static_cast<size_t>(n + tail));
        std::string b64((cipher.size() + 2) / 3 * 4 + 1, '\0');
        int b64Len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), cipher.data(), static_cast<int>(cipher.size()));
        b64.resize(static_cast<size_t>(b64Len));
        // Decode + decrypt
        std::vector<unsigned char> decoded(b64.size() / 4 * 3);
        int decodedLen = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
        size_t pad = (b64.size() >= 1 && b64.back() == '=') + (b64.size() >= 2 && b64[b64.size() - 2] == '=');
        decoded.resize(static_cast<size_t>(decodedLen) - pad);
        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        std::string back(decoded.size() + 16, '\0');
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(back.data()), &n, decoded.data(), static_cast<int>(decoded.size()));
        int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(back.data()) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        back.resize(static_cast<size_t>(n + tail));
        if (!ok || back.size() != plain.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(AesRoundTrip_RawEvp)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
