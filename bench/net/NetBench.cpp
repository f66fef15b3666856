// Web client, HTTPManager and payload cipher benchmarks, each against a
// baseline doing the same work in the same run:
//   Download100MB/*       our client into a file, HTTPManager::DownloadFile polled
//                         once per engine frame  vs  the curl command line into a file
//   Concurrent64/*        64 small GETs polled once per simulated frame: our client,
//                         HTTPManager::Get on engine frames  vs  plain curl multi
//   AesRoundTrip/*        AES encrypt+Base64, decode+decrypt: ours vs raw OpenSSL EVP + EVP_EncodeBlock
//   ParamsRoundTrip/*     HTTPManager::EncodeParams + DecodeResult<record>  vs  the same by hand:
//                         JSON text, raw EVP + EVP_EncodeBlock, "+" -> "%2B"; EVP_DecodeBlock,
//                         raw EVP, rapidjson parse
// Ratios go into bench/README.md.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <rapidjson/document.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/Strings.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebRequest.h"
#include "engine/web/testing/TestHttpServer.h"
#include "common/CoroutineController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "net/AES.h"
#include "net/HTTPManager.h"

// Measures HTTP transfers and enciphered round trips against baselines that do the same work with
// curl or OpenSSL directly. One in-process server, started on first use and kept until exit,
// answers the requests, while the client benchmarks each create their own client. Completion is
// seen by polling: the client benchmarks call Poll themselves, and the HTTPManager ones run engine
// frames whose hook polls the client. The rig that runs those frames also replaces the HTTPManager
// singleton, so it must exist before a manager pointer is taken or a parameter fixture is built.
// The cipher benchmarks do their network transfer during setup or not at all.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// 100 shifted left by 20 bits is 104,857,600 bytes, that is 100 MiB.
constexpr size_t kDownloadSize = 100u << 20;

// The server runs in this process, so a proxy named in the environment must not come between it
// and the client.
engine::WebClientOptions LocalOptions() {
    engine::WebClientOptions options;
    options.useEnvironmentProxy = false;
    return options;
}

// A server whose /big.bin is served straight from memory (no copy per request).
struct DownloadServer {
    // The handler and each content provider capture the shared pointer, so the buffer stays alive
    // for as long as a response may still read from it.
    DownloadServer() : bytes(std::make_shared<std::string>(engine::TestHttpServer::GeneratedBytes(0, kDownloadSize))) {
        auto data = bytes;
        server.server().Get("/big.bin", [data](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // The provider is called again with a higher offset until
                                         // the full length is sent. Capping a write at 1 MiB
                                         // splits the 100 MiB body into at least 100 calls.
                                         return sink.write(data->data() + offset, std::min<size_t>(length, 1 << 20));
                                     });
        });
        // Each small body is one letter repeated 512 times, starting again at 'a' after 26: number
        // 27 is filled with 'b'. The concurrent benchmarks check for the length 512.
        for (int i = 0; i < 64; ++i) server.ServeBytes("/small" + std::to_string(i), std::string(512, 'a' + i % 26));
    }
    static DownloadServer& Get() {
        static DownloadServer instance;
        return instance;
    }
    std::shared_ptr<std::string> bytes;
    engine::TestHttpServer server;
};

// Finds the line that starts with "VmRSS:" and parses what follows those six characters. stol
// skips the leading blanks and stops at the unit, so "VmRSS:   123456 kB" gives 123456. Returns 0
// when the file cannot be read or has no such line.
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
    // The peak starts at the base, so the reported growth cannot be negative. The thread is
    // started in the body, once the members it reads are initialised. As the server shares this
    // process, its memory counts in the samples too.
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
    // Joins the thread before reading the peak, so no sample can arrive afterwards. A second call,
    // such as the one from the destructor, finds nothing to join and returns the same figure. The
    // values are in kB: a growth of 5120 gives 5.0.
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
    // Atomic because Stop sets it on one thread while the sampling loop reads it on another.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// ---------------------------------------------------------------------------
// 100 MB download into a file

void Download100MB_StoreyClient(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    base::testing::TempDir temp;
    engine::WebClient client(LocalOptions());
    double peakMb = 0;
    for (auto _ : state) {
        // Created before the request, so the memory the request takes counts as growth over the
        // base.
        RssSampler sampler;
        auto req = engine::WebRequest::Create(ds.server.Url("/big.bin"));
        req->SetDownloadHandler(std::make_shared<engine::DownloadHandlerFile>(temp.path() / "big.bin"));
        (void)req->Send(client);
        req->Wait(60s);
        client.Poll();
        peakMb = std::max(peakMb, sampler.Stop());
        // The size is checked as well as the result, so a short body cannot pass as a fast
        // download. SkipWithError does not leave the loop by itself, hence the break.
        if (req->result() != engine::WebResult::Success || req->downloadedBytes() != kDownloadSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
    state.counters["peak_rss_growth_MB"] = peakMb;
}
// Real time is used because much of the work happens outside the benchmark thread, whose CPU time
// would leave it out.
BENCHMARK(Download100MB_StoreyClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Download100MB_CurlCommandLine(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    base::testing::TempDir temp;
    const std::string out = (temp.path() / "big.bin").string();
    const std::string url = ds.server.Url("/big.bin");
    for (auto _ : state) {
        std::vector<std::string> args = {"curl", "-s", "-S", "--noproxy", "*", "-o", out, url};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until the process has
        // been spawned.
        for (auto& a : args) argv.push_back(a.data());
        // posix_spawnp finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Returns an error number directly, with 0 for success. The program is searched for in
        // PATH.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot run curl");
            break;
        }
        int status = 0;
        // Blocks until curl exits, so an iteration covers process start, transfer and writing the
        // file.
        waitpid(pid, &status, 0);
        // The exit status means something only after a normal exit, so WIFEXITED is tested first;
        // a curl ended by a signal counts as a failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(Download100MB_CurlCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The real pause between two polls. It is separate from the 1/60 s of simulated time that FrameRig
// passes to each engine step.
constexpr auto kFrame = 1ms;

// An engine whose frame polls `client`, with a fresh HTTPManager sending on it.
// The console log is off (as in a release build, where the engine log is off).
class FrameRig {
public:
    // Keeps a reference to the client, so callers declare the client before the rig. The hook
    // captures this, which ties it to the rig's address. Any earlier manager is destroyed first,
    // so that the benchmark starts with fresh manager state.
    explicit FrameRig(engine::WebClient& client) : client_(client) {
        engine::Log::SetConsoleEnabled(false);
        engine::EngineOptions options;
        options.loadSettingsFiles = false;
        engine_ = std::make_unique<engine::Engine>(options);
        poll_ = engine_->AddFrameHook(engine::FramePhase::EarlyUpdate, [this] { client_.Poll(); });
        HTTPManager::DestroyInstance();
        HTTPManager::Instance()->SetClient(&client_);
        HTTPManager::Instance()->SetDebugLog(false);
    }
    // Takes things down in reverse order of use: the manager goes while its client and the engine
    // still exist, and the hook is released before the engine it was registered on.
    ~FrameRig() {
        HTTPManager::DestroyInstance();
        poll_.Reset();
        engine_.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    // One frame, then the rest of a 1 ms frame when `done` does not hold yet.
    template <typename Done>
    void RunUntil(Done done) {
        // The step comes before the test, so work that completes in the first frame costs no
        // sleep. The condition has to become true through the frames being run, as nothing else
        // ends the loop.
        while (true) {
            engine_->Step(1.0f / 60.0f);
            if (done()) return;
            std::this_thread::sleep_for(kFrame);
        }
    }

private:
    engine::WebClient& client_;
    std::unique_ptr<engine::Engine> engine_;
    engine::FrameHook poll_;
};

void Download100MB_HTTPManager(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    engine::WebClient client(LocalOptions());
    FrameRig rig(client);
    const std::string target = (std::filesystem::path(engine::Application::persistentDataPath()) / "big.bin").string();
    double peakMb = 0;
    for (auto _ : state) {
        RssSampler sampler;
        // Declared inside the loop, so it is null again for each download. The callback writes to
        // it by reference, which stays valid because RunUntil returns only after it has been set.
        std::shared_ptr<engine::WebRequest> finished;
        HTTPManager::Instance()->DownloadFile(ds.server.Url("/big.bin"), target,
                                              [&](std::shared_ptr<engine::WebRequest> r) { finished = std::move(r); });
        rig.RunUntil([&] { return finished != nullptr; });
        peakMb = std::max(peakMb, sampler.Stop());
        if (finished->result() != engine::WebResult::Success || finished->downloadedBytes() != kDownloadSize) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
    state.counters["peak_rss_growth_MB"] = peakMb;
}
BENCHMARK(Download100MB_HTTPManager)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---------------------------------------------------------------------------
// 64 concurrent small GETs, polled once per simulated frame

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
            // Recounts the whole list after each poll, since the requests may finish in any order.
            done = static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](auto& r) { return r->isDone(); }));
            // Skipped once the last request is done, so the final frame adds no idle time to the
            // result.
            if (done < requests.size()) std::this_thread::sleep_for(kFrame);  // the rest of the frame
        }
        for (auto& r : requests) {
            if (r->text().size() != 512) state.SkipWithError("bad reply");
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(Concurrent64_StoreyClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Concurrent64_HTTPManager(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    engine::WebClient client(LocalOptions());
    FrameRig rig(client);
    std::vector<std::string> urls;
    for (int i = 0; i < 64; ++i) urls.push_back(ds.server.Url("/small" + std::to_string(i)));
    for (auto _ : state) {
        size_t done = 0;
        bool bad = false;
        for (const auto& url : urls) {
            // The callback holds references to done and bad, which belong to this iteration.
            // RunUntil waits until 64 callbacks have been counted, so none is left to run after
            // they are gone.
            HTTPManager::Instance()->Get(url, std::nullopt, [&](std::shared_ptr<engine::WebRequest> r) {
                // Once set, bad stays set, so one wrong reply among the 64 is enough to fail the
                // iteration.
                bad = bad || r->text().size() != 512;
                ++done;
            });
        }
        rig.RunUntil([&] { return done == urls.size(); });
        if (bad) state.SkipWithError("bad reply");
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(Concurrent64_HTTPManager)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// libcurl may deliver a body in several pieces, so each is appended. Returning anything other than
// the size received would make curl abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void Concurrent64_PlainCurlMulti(benchmark::State& state) {
    auto& ds = DownloadServer::Get();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // One multi handle serves the whole run, so connections it keeps open can be reused by later
    // iterations.
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        // Sized up front because each handle keeps a pointer to its own string; growing the vector
        // later would move the strings.
        std::vector<std::string> bodies(64);
        std::vector<CURL*> handles;
        for (int i = 0; i < 64; ++i) {
            CURL* e = curl_easy_init();
            std::string url = ds.server.Url("/small" + std::to_string(i));
            // libcurl copies string options, so url may go out of scope at the end of this pass.
            curl_easy_setopt(e, CURLOPT_URL, url.c_str());
            // Keeps libcurl from using signals, which suits a process that also runs server
            // threads.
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
            // Does the work that is ready now and returns without waiting. The running count is
            // not used; completion is counted from the messages below.
            curl_multi_perform(multi, &running);  // the frame's poll
            int left = 0;
            // One perform call can finish several transfers, so the queue is drained until it
            // returns null.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) ++finished;
            }
            if (finished < 64) std::this_thread::sleep_for(kFrame);
        }
        for (CURL* e : handles) {
            // An easy handle has to leave the multi handle before it is cleaned up.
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
    // Steps through the 90 characters from '!' (33) to 'z' (122). As 7 and 90 share no factor,
    // each appears once in every 90 bytes: index 0 gives '!', index 1 gives '(' (40), and the step
    // wraps at index 13, where 91 % 90 is 1.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('!' + (i * 7) % 90);
    return text;
}

void AesRoundTrip_Storey(benchmark::State& state) {
    const std::string plain = Payload(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto cipher = Common::Utils::AES::Encrypt(plain);
        auto back = Common::Utils::AES::Decrypt(std::string_view(*cipher));
        // Compares the length, not the content, which keeps the check cheap beside the work being
        // timed.
        if (!back || back->size() != plain.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
// The argument is the plain text size: 1 KiB shows the fixed cost per call, 1 MiB the throughput.
BENCHMARK(AesRoundTrip_Storey)->Arg(1 << 10)->Arg(1 << 20);

void AesRoundTrip_RawEvp(benchmark::State& state) {
    const std::string plain = Payload(static_cast<size_t>(state.range(0)));
    // The cipher takes 32 key bytes and 16 IV bytes through bare pointers with no length, so the
    // literals must be at least that long.
    const unsigned char* key = reinterpret_cast<const unsigned char*>("r7wq2#ht9z!b6xe0=pu4nc&j8s*lm5va");
    const unsigned char* iv = reinterpret_cast<const unsigned char*>("pintarok27490138");
    for (auto _ : state) {
        // Encrypt
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        // CBC padding adds 1 to 16 bytes, a full block when the input already fills its last one:
        // 1024 bytes become 1040.
        std::vector<unsigned char> cipher(plain.size() + 16);
        int n = 0, tail = 0;
        EVP_EncryptUpdate(ctx, cipher.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
        // Writes the padded last block right behind the n bytes already produced, so the cipher
        // text is n + tail bytes long.
        EVP_EncryptFinal_ex(ctx, cipher.data() + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        cipher.resize(static_cast<size_t>(n + tail));
        // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
        // terminating zero, hence the extra byte. For 1040 bytes that is 347 * 4 + 1 = 1389, cut
        // to 1388 by the resize.
        std::string b64((cipher.size() + 2) / 3 * 4 + 1, '\0');
        int b64Len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), cipher.data(), static_cast<int>(cipher.size()));
        b64.resize(static_cast<size_t>(b64Len));
        // Decode + decrypt
        std::vector<unsigned char> decoded(b64.size() / 4 * 3);
        int decodedLen = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
        // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off here. 1388
        // characters decode to 1041 bytes; one '=' at the end brings that back to the 1040 that
        // were encrypted.
        size_t pad = (b64.size() >= 1 && b64.back() == '=') + (b64.size() >= 2 && b64[b64.size() - 2] == '=');
        decoded.resize(static_cast<size_t>(decodedLen) - pad);
        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        // Decryption may need up to one block more room than its input, so 16 spare bytes are
        // added and trimmed off later.
        std::string back(decoded.size() + 16, '\0');
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(back.data()), &n, decoded.data(), static_cast<int>(decoded.size()));
        // Returns 0 when the padding of the last block is wrong. That block is held back until
        // this call, so the update alone does not give the full text.
        int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(back.data()) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        back.resize(static_cast<size_t>(n + tail));
        if (!ok || back.size() != plain.size()) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(AesRoundTrip_RawEvp)->Arg(1 << 10)->Arg(1 << 20);

// ---------------------------------------------------------------------------
// Parameter block out, enciphered JSON reply back

struct PayloadRecord {
    std::string payload;
    std::string kind;
    static void DeclareJsonFields(Common::Utils::JsonFields<PayloadRecord>& f) {
        f.Add("payload", &PayloadRecord::payload).Add("kind", &PayloadRecord::kind);
    }
};

// The parameter table of the round trip, and a finished request whose body is
// the reply a server would send for it: the same JSON, enciphered, in Base64.
struct ParamsFixture {
    // Encodes through the current HTTPManager singleton, so the rig must be set up first. The
    // transfer happens here, once, and the benchmarks then decode the finished request again and
    // again without network time.
    explicit ParamsFixture(size_t size) {
        params.Set("payload", Payload(size));
        params.Set("kind", "bench");
        auto block = HTTPManager::Instance()->EncodeParams(params);
        // The size is part of the path, so the 1 KiB and 1 MiB replies do not replace each other
        // on the shared server.
        const std::string path = "/reply" + std::to_string(size);
        // Undoes the escaping meant for a request, since a reply body is plain Base64. '%' is not
        // a Base64 character, so the replacement cannot hit other text.
        DownloadServer::Get().server.ServeBytes(path, base::ReplaceAll(*block, "%2B", "+"));
        engine::WebClient client(LocalOptions());
        reply = engine::WebRequest::Get(DownloadServer::Get().server.Url(path));
        (void)reply->Send(client);
        reply->Wait(10s);
        client.Poll();
    }
    HTTPManager::Table params;
    std::shared_ptr<engine::WebRequest> reply;
};

void ParamsRoundTrip_HTTPManager(benchmark::State& state) {
    engine::WebClient client(LocalOptions());
    FrameRig rig(client);
    // Taken after the rig is built, because the rig destroys the previous manager and a pointer
    // from before would dangle.
    auto* http = HTTPManager::Instance();
    ParamsFixture fixture(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto block = http->EncodeParams(fixture.params);
        auto record = http->DecodeResult<PayloadRecord>(fixture.reply);
        // The result has two levels, an outer one and the record inside it. Both are tested before
        // the payload is read, and the order of the tests matters.
        if (!block || !record || !*record || (*record)->payload.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(block);
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(ParamsRoundTrip_HTTPManager)->Arg(1 << 10)->Arg(1 << 20);

void ParamsRoundTrip_RawEvp(benchmark::State& state) {
    engine::WebClient client(LocalOptions());
    // Needed here as well, because the fixture encodes its reply through the manager even though
    // the timed loop does not use it.
    FrameRig rig(client);
    ParamsFixture fixture(static_cast<size_t>(state.range(0)));
    const unsigned char* key = reinterpret_cast<const unsigned char*>("r7wq2#ht9z!b6xe0=pu4nc&j8s*lm5va");
    const unsigned char* iv = reinterpret_cast<const unsigned char*>("pintarok27490138");
    for (auto _ : state) {
        // Out: JSON text (the payload needs no escaping), encipher, Base64, "+" -> "%2B".
        std::string json = "{";
        bool first = true;
        for (const auto& [k, v] : fixture.params) {
            // Puts a comma before each entry but the first, so the order and number of entries do
            // not matter.
            if (!first) json += ',';
            first = false;
            json += '"' + k + "\":\"" + v + '"';
        }
        json += '}';
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        // With a 1024-byte payload the JSON text is 1053 bytes, which padding brings to 1056,
        // within the 16 spare bytes.
        std::vector<unsigned char> cipher(json.size() + 16);
        int n = 0, tail = 0;
        EVP_EncryptUpdate(ctx, cipher.data(), &n, reinterpret_cast<const unsigned char*>(json.data()), static_cast<int>(json.size()));
        EVP_EncryptFinal_ex(ctx, cipher.data() + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        cipher.resize(static_cast<size_t>(n + tail));
        std::string b64((cipher.size() + 2) / 3 * 4 + 1, '\0');
        b64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), cipher.data(),
                                                       static_cast<int>(cipher.size()))));
        // In form data a bare '+' is read as a space, so it has to travel as "%2B".
        std::string block = base::ReplaceAll(b64, "+", "%2B");
        benchmark::DoNotOptimize(block);

        // Back: the reply body, Base64 decode, decipher, parse.
        const std::string body = fixture.reply->text();
        std::vector<unsigned char> decoded(body.size() / 4 * 3);
        int decodedLen = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
        size_t pad = (body.size() >= 1 && body.back() == '=') + (body.size() >= 2 && body[body.size() - 2] == '=');
        decoded.resize(static_cast<size_t>(decodedLen) - pad);
        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        std::string plain(decoded.size() + 16, '\0');
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, decoded.data(), static_cast<int>(decoded.size()));
        int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        plain.resize(static_cast<size_t>(n + tail));
        rapidjson::Document doc;
        // The length is passed explicitly, so the parser does not depend on a terminating zero.
        doc.Parse(plain.data(), plain.size());
        PayloadRecord record;
        // HasMember may be called only on an object, so IsObject comes first. If any test fails,
        // the record stays empty and the size check below reports the error.
        if (ok && doc.IsObject() && doc.HasMember("payload") && doc["payload"].IsString())
            record.payload.assign(doc["payload"].GetString(), doc["payload"].GetStringLength());
        if (record.payload.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(record);
    }
    // Counts the payload once per round trip, as the HTTPManager version does, so the two rates
    // can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(ParamsRoundTrip_RawEvp)->Arg(1 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
