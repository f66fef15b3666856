// Downloads over HTTP from a server on 127.0.0.1: several bundles at once, bad
// replies that must fail cleanly, resume of interrupted transfers, progress totals.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <random>
#include <thread>

#include "base/Files.h"
#include "base/Hash.h"
#include "content/BundleDownloader.h"
#include "content/EngineWebTransport.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "content/server/ContentServer.h"
#include "content/tests/TestContent.h"
#include "engine/core/Engine.h"
#include "engine/web/WebClient.h"
#include "engine/web/testing/TestHttpServer.h"

using namespace content;
using namespace content::testing;
using content::server::ContentServer;

namespace {

// One bundle as the catalog describes it and as it was built. Handlers that serve altered bytes
// work on copies, so `options` goes on stating the hash, CRC and size of the correct bundle, and a
// bad reply can be told from it.
struct TestBundle {
    std::string name;
    std::string bytes;
    AssetBundleRequestOptions options;
};

// Hash, CRC and size are taken from the finished bundle, not from the payload, because the
// finished file is what travels and is cached. BundleSize therefore differs from `payload`, and
// tests must compare with `options.BundleSize` or `bytes.size()`.
TestBundle MakeTestBundle(const std::string& name, size_t payload) {
    std::string data(payload, '\0');
    // Seeding from the name gives each bundle its own content, and the same name gives the same
    // bytes again within one run.
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(name)));
    for (auto& c : data) c = static_cast<char>(rng());  // does not compress: the bundle keeps its size
    auto bytes = build::MakeBundleBytes({{"Assets/" + name + ".txt", data}});
    EXPECT_TRUE(bytes);
    TestBundle b{name, bytes.value(), {}};
    b.options.Hash = base::Md5Hex(b.bytes);
    b.options.Crc = base::Crc32(b.bytes);
    b.options.BundleName = name;
    b.options.BundleSize = static_cast<int64_t>(b.bytes.size());
    return b;
}

// A catalog whose bundles all live at {CDN}/<name>.bundle.
LocatorPtr RemoteCatalog(const std::vector<TestBundle>& bundles) {
    // Each bundle adds two entries: the bundle itself at the {CDN} address and one text asset that
    // depends on it.
    ContentCatalogData c;
    for (const auto& b : bundles) {
        // Taken before the pushes, so `idx` is the bundle's own position and `idx + 1` the
        // asset's. For the third bundle idx is 4: the bundle is entry 4, the asset is entry 5 with
        // dependency {4}, and both keys point to 5. Another push in between would break these
        // indexes.
        int idx = static_cast<int>(c.entries.size());
        c.entries.push_back({b.name + "_" + b.options.Hash + ".bundle", "{CDN}/" + b.name + ".bundle",
                             kAssetBundleProvider, "IAssetBundleResource", b.options, {}});
        c.entries.push_back({"Assets/" + b.name + ".txt", "Assets/" + b.name + ".txt", kBundledAssetProvider, "TextAsset",
                             std::nullopt, {idx}});
        c.keys.push_back({"Assets/" + b.name + ".txt", {idx + 1}});
        // The key "all" is added once per bundle, each time with one entry. The tests rely on
        // these adding up: a download of "all" has to cover the whole list.
        c.keys.push_back({"all", {idx + 1}});
    }
    auto map = c.CreateLocator();
    EXPECT_TRUE(map);
    return map.value();
}

// Each test works in the same order: fill `routes`, call StartServer, then MakePackage, which
// needs the server's address, then add a RemoteCatalog. Publish only writes a file into the served
// folder, so it may also come after the start, as the retry test does.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir.path() / "server"); }

    // The file name has to match the "{CDN}/<name>.bundle" address that RemoteCatalog writes. A
    // bundle that is neither published nor given a route is answered with 404.
    void Publish(const TestBundle& b) {
        ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "server" / (b.name + ".bundle"), b.bytes));
    }

    void StartServer() {
        server = std::make_unique<ContentServer>(dir.path() / "server");
        server->SetRequestLogging(false);
        // The routes are handed over once, here; an entry pushed to `routes` after this call has
        // no effect.
        for (auto& [path, handler] : routes) server->http().Get(path, handler);
        ASSERT_TRUE(server->Bind());
        server->Start();
    }

    // Every call uses the same two folders below `dir`, so a second package finds what the first
    // one cached. That is how a restart is imitated.
    std::unique_ptr<Package> MakePackage() {
        PackageOptions options;
        options.runtimePath = dir.path() / "aa";
        options.persistentDataPath = dir.path() / "data";
        options.transport = &transport;
        // ManyBundlesInFlightProgressEndsAtTheTotal compares its highest count of simultaneous
        // requests with this number; change both together.
        options.maxConcurrentDownloads = 4;
        auto p = std::make_unique<Package>(options);
        // Fills in the {CDN} placeholder of the catalog addresses. `server` is null until
        // StartServer has run, so this line fixes the order of the two calls.
        p->RuntimeProperties().SetPropertyValue("CDN", server->BaseUrl());
        auto init = p->InitializeAsync();
        EXPECT_TRUE(PumpUntilDone(*p, init));
        init.Release();
        return p;
    }

    // The server goes last, after the client has closed its kept-alive connections.
    TempDir dir;
    // Members are destroyed in reverse order: the server stops after the transport and client, but
    // before `dir` removes the folder it serves from.
    std::unique_ptr<ContentServer> server;
    std::vector<std::pair<std::string, httplib::Server::Handler>> routes;
    engine::WebClient client;
    // Holds the address of `client`, so it must stay declared after it.
    EngineWebTransport transport{&client};
};

// The finished file lies under the bundle's name and then its hash, so two versions of a bundle do
// not share a folder. The tests add ".part" to this path to find an unfinished download.
fs::path CachedFile(Package& p, const TestBundle& b) {
    return p.CacheFolder() / b.options.BundleName / b.options.Hash / "__data";
}

}  // namespace

// Three good bundles are mixed with three that fail in different ways: too short, altered, and
// absent. One operation has to report all three failures and still keep the good files.
TEST_F(DownloadTest, BadRepliesFailCleanlyAndTheRestArrive) {
    std::vector<TestBundle> bundles;
    for (const char* n : {"good1", "truncated", "good2", "corrupt", "good3", "missing"})
        bundles.push_back(MakeTestBundle(n, 40000));
    // `rfind("good", 0) == 0` means "starts with good". Only these become files; "truncated" and
    // "corrupt" are answered by routes below, and "missing" by nothing.
    for (const auto& b : bundles)
        if (b.name.rfind("good", 0) == 0) Publish(b);
    // Half the file, sent with set_content, so the Content-Length is that of the half. As HTTP the
    // reply is complete; only the size or checksum from the catalog shows that it is too short.
    const std::string truncated = bundles[1].bytes.substr(0, bundles[1].bytes.size() / 2);
    std::string corrupt = bundles[3].bytes;
    // XOR with a nonzero value is sure to change the byte while the length stays the same. The
    // size check has nothing to object to, and a CRC-32 detects any change within a single byte.
    corrupt[corrupt.size() / 2] ^= 0x5a;
    routes.push_back({"/truncated.bundle", [truncated](const httplib::Request&, httplib::Response& res) {
                          res.set_content(truncated, "application/octet-stream");
                      }});
    routes.push_back({"/corrupt.bundle", [corrupt](const httplib::Request&, httplib::Response& res) {
                          res.set_content(corrupt, "application/octet-stream");
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog(bundles));

    auto h = package->DownloadDependenciesAsync({std::string("all")});
    // The expected total includes the three bundles that will fail, since the sizes come from the
    // catalog and not from the replies. It is compared before the package is pumped.
    int64_t total = 0;
    for (const auto& b : bundles) total += b.options.BundleSize;
    EXPECT_EQ(h.GetDownloadStatus().TotalBytes, total);  // known before the first byte
    ASSERT_TRUE(PumpUntilDone(*package, h));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    // One message has to carry every failure: the short file by its name, the altered one by its
    // CRC, the absent one by its status. An operation that stopped at the first error would lose
    // the others.
    const std::string why = h.OperationException();
    EXPECT_NE(why.find("truncated.bundle"), std::string::npos) << why;
    EXPECT_NE(why.find("CRC mismatch"), std::string::npos) << why;
    EXPECT_NE(why.find("HTTP 404"), std::string::npos) << why;
    for (const auto& b : bundles) {
        bool good = b.name.rfind("good", 0) == 0;
        EXPECT_EQ(package->BundleCache().IsVersionCached(b.options.BundleName, b.options.Hash), good) << b.name;
        EXPECT_EQ(fs::exists(CachedFile(*package, b)), good) << b.name;
        if (good) {
            EXPECT_EQ(base::ReadFile(CachedFile(*package, b)).value(), b.bytes) << b.name;
        }
    }
    // Wrong bytes are not kept for a later resume either.
    EXPECT_FALSE(fs::exists(CachedFile(*package, bundles[3]).string() + ".part"));
    // A reply that ended normally but is too short leaves no partial. This differs from the
    // dropped connection in AnInterruptedDownloadResumesWithARange, where the bytes so far are
    // kept.
    EXPECT_FALSE(fs::exists(CachedFile(*package, bundles[1]).string() + ".part"));
    h.Release();

    // A restart sees the good bundles in the cache: only the bad ones are still to fetch.
    package.reset();
    auto again = MakePackage();
    again->AddResourceLocator(RemoteCatalog(bundles));
    auto size = again->GetDownloadSizeAsync({std::string("all")});
    // Indexes 1, 3 and 5 are "truncated", "corrupt" and "missing". A good bundle lost from the
    // cache, or a bad one wrongly kept there, would change this sum.
    EXPECT_EQ(*size.ResultAs<int64_t>(),
              bundles[1].options.BundleSize + bundles[3].options.BundleSize + bundles[5].options.BundleSize);
    size.Release();
}

TEST_F(DownloadTest, ManyBundlesInFlightProgressEndsAtTheTotal) {
    std::vector<TestBundle> bundles;
    for (int i = 0; i < 12; ++i) bundles.push_back(MakeTestBundle(std::string("b").append(std::to_string(i)), 30000));
    // The counters are shared pointers because the handlers are copied into the server and run on
    // its threads, while the test thread reads `peak` at the end.
    auto active = std::make_shared<std::atomic<int>>(0);
    auto peak = std::make_shared<std::atomic<int>>(0);
    for (const auto& b : bundles) {
        std::string bytes = b.bytes;
        routes.push_back({"/" + b.name + ".bundle", [bytes, active, peak](const httplib::Request&, httplib::Response& res) {
                              int now = ++*active;
                              int seen = peak->load();
                              // Raises `peak` to `now` unless it is already as high. A failed
                              // exchange reloads `seen`: if this handler has now = 3 and another
                              // stores 4 first, `seen` becomes 4, 3 > 4 is false and the loop ends
                              // without lowering the peak.
                              while (now > seen && !peak->compare_exchange_weak(seen, now)) {
                              }
                              // Holds the request open so that others can overlap with it. Without
                              // the pause each handler could finish before the next request
                              // arrives, and the peak might stay at 1.
                              std::this_thread::sleep_for(std::chrono::milliseconds(30));
                              // Counted down before the reply leaves, since httplib sends the
                              // content after the handler returns. The client can start its next
                              // transfer only after receiving this reply, so a finished request is
                              // not counted together with its successor.
                              --*active;
                              res.set_content(bytes, "application/octet-stream");
                          }});
    }
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog(bundles));
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    // Remembered before pumping, to show at the end that the total did not shift while the bundles
    // arrived.
    const int64_t total = h.GetDownloadStatus().TotalBytes;
    float last = 0;
    bool monotonic = true;
    // The condition is also the probe: it samples the progress each time it is evaluated and notes
    // any step backwards.
    ASSERT_TRUE(PumpUntil(*package, [&] {
        float p = h.PercentComplete();
        // The small tolerance lets float rounding pass; a real step back, such as a bundle's bytes
        // being dropped from the sum, is larger.
        if (p + 1e-6f < last) monotonic = false;
        last = p;
        return h.IsDone();
    }));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    EXPECT_TRUE(monotonic);
    EXPECT_GT(peak->load(), 1);   // several at once
    EXPECT_LE(peak->load(), 4);   // but no more than the limit
    auto status = h.GetDownloadStatus();
    EXPECT_EQ(status.TotalBytes, total);
    EXPECT_EQ(status.DownloadedBytes, total);
    EXPECT_FLOAT_EQ(h.PercentComplete(), 1.0f);
    h.Release();
    // With the cache intact nothing is fetched again.
    const uint64_t requests = server->RequestCount();
    auto second = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, second));
    EXPECT_EQ(second.Status(), AsyncOperationStatus::Succeeded);
    // Cached bundles add nothing to the total, so a download with nothing left to do succeeds with
    // 0 bytes instead of reporting the full size again.
    EXPECT_EQ(second.GetDownloadStatus().TotalBytes, 0);
    EXPECT_EQ(server->RequestCount(), requests);
    second.Release();
}

// The same address behaves in two ways, switched by `cut`: first it breaks off after `keep` bytes,
// then it serves normally. The file left by the first attempt must be continued by the second.
TEST_F(DownloadTest, AnInterruptedDownloadResumesWithARange) {
    TestBundle b = MakeTestBundle("big", 300000);
    Publish(b);
    auto cut = std::make_shared<std::atomic<bool>>(true);
    auto ranges = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    std::string bytes = b.bytes;
    // This one number is used three times: where the server stops sending, how long the ".part"
    // file must be, and where the second request must begin.
    const size_t keep = bytes.size() / 3;
    ASSERT_GT(keep, 1000u);
    // First reply: announces the whole file, sends 100000 bytes, drops the connection.
    routes.push_back({"/big.bundle", [=](const httplib::Request& req, httplib::Response& res) {
                          {
                              // The handler runs on a server thread while the vector belongs to
                              // the test, so both sides take the lock. A request without a Range
                              // header is recorded as an empty string.
                              std::lock_guard lock(*mutex);
                              ranges->push_back(req.get_header_value("Range"));
                          }
                          if (!cut->load()) {
                              // The server answers the Range itself (206 with Content-Range).
                              res.set_content(bytes, "application/octet-stream");
                              return;
                          }
                          res.set_content_provider(bytes.size(), "application/octet-stream",
                                                   [bytes, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                                       // httplib calls the provider again until the
                                                       // announced length is reached. The first call has
                                                       // offset 0 and writes `keep` bytes; the second has
                                                       // offset == keep and returns false, which closes the
                                                       // connection with two thirds of the announced bytes
                                                       // unsent.
                                                       if (offset >= keep) return false;  // connection dropped
                                                       sink.write(bytes.data() + offset, keep - offset);
                                                       return true;
                                                   });
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    auto first = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, first));
    // The attempt counts as failed although its bytes are worth keeping: the partial stays on disk
    // at exactly the length received, and the cache must not list it as a finished version.
    EXPECT_EQ(first.Status(), AsyncOperationStatus::Failed);
    first.Release();
    fs::path part = CachedFile(*package, b).string() + ".part";
    ASSERT_TRUE(fs::exists(part));
    EXPECT_EQ(fs::file_size(part), keep);
    EXPECT_FALSE(package->BundleCache().IsVersionCached("big", b.options.Hash));

    // From here the handler takes the normal branch. Only the server's behaviour changes; package,
    // catalog and partial file stay as they are.
    cut->store(false);
    auto second = package->DownloadDependenciesAsync({std::string("all")});
    // The resumed bytes count as downloaded from the start: nothing is counted twice.
    PumpUntil(*package, [&] { return second.GetDownloadStatus().DownloadedBytes > 0 || second.IsDone(); });
    ASSERT_TRUE(PumpUntilDone(*package, second));
    EXPECT_EQ(second.Status(), AsyncOperationStatus::Succeeded) << second.OperationException();
    // The third kept from the first attempt is part of this number. Counting only the new bytes
    // would give about two thirds of BundleSize, and counting a full reply on top of the kept
    // bytes would give more than the whole.
    EXPECT_EQ(second.GetDownloadStatus().DownloadedBytes, b.options.BundleSize);
    second.Release();
    EXPECT_EQ(base::ReadFile(CachedFile(*package, b)).value(), b.bytes);
    EXPECT_FALSE(fs::exists(part));
    std::lock_guard lock(*mutex);
    ASSERT_GE(ranges->size(), 2u);
    // The open-ended form asks for everything from the first absent byte: with keep = 100000 it
    // reads "bytes=100000-". Offsets start at 0, so the partial's length is itself the next
    // offset.
    EXPECT_EQ(ranges->back(), "bytes=" + std::to_string(keep) + "-");
}

// The partial here is correct, but the server sends the file from its beginning. Appending the
// reply would leave 20000 bytes in front of a complete copy, so the downloader has to start the
// file again.
TEST_F(DownloadTest, AServerThatIgnoresTheRangeStartsTheFileAgain) {
    TestBundle b = MakeTestBundle("plain", 50000);
    std::string bytes = b.bytes;
    // Always the whole file with 200, whatever the Range says (a chunked reply is never cut to a range).
    auto sawRange = std::make_shared<std::atomic<bool>>(false);
    routes.push_back({"/plain.bundle", [bytes, sawRange](const httplib::Request& req, httplib::Response& res) {
                          if (req.has_header("Range")) *sawRange = true;
                          res.set_chunked_content_provider("application/octet-stream",
                                                           [bytes](size_t offset, httplib::DataSink& sink) {
                                                               // The first call has offset 0 and sends everything;
                                                               // the next has offset equal to the size and ends the
                                                               // chunked reply with done().
                                                               if (offset < bytes.size())
                                                                   sink.write(bytes.data() + offset, bytes.size() - offset);
                                                               else
                                                                   sink.done();
                                                               return true;
                                                           });
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    // A partial with its side information, as an earlier interrupted run leaves it.
    auto partPath = package->BundleCache().PartialFilePath("plain", b.options.Hash);
    // No download has run for this bundle yet, so the test makes the folder itself.
    fs::create_directories(partPath->parent_path());
    ASSERT_TRUE(base::WriteFileAtomic(partPath.value(), bytes.substr(0, 20000)));
    // Four lines: the resolved address, the full size, the CRC and the hash. They agree with the
    // catalog entry, so the partial counts as belonging to this version and a Range request is
    // made.
    ASSERT_TRUE(base::WriteFileAtomic(partPath->parent_path() / "__data.info",
                                      server->BaseUrl() + "/plain.bundle\n" + std::to_string(b.options.BundleSize) + "\n" +
                                          std::to_string(b.options.Crc) + "\n" + b.options.Hash + "\n"));
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, h));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    EXPECT_EQ(base::ReadFile(CachedFile(*package, b)).value(), bytes);  // not 20000 bytes twice
    // Shows that a resume was really attempted. A downloader that simply deleted the partial would
    // pass the other checks too.
    EXPECT_TRUE(sawRange->load());
    h.Release();
}

// The server refuses any Range with 416, Range Not Satisfiable. The downloader must then check
// what it has, find that it is not the bundle, and ask again without a Range.
TEST_F(DownloadTest, ARangeTheServerCannotServeMeansVerifyThenStartAgain) {
    TestBundle b = MakeTestBundle("stale", 50000);
    std::string bytes = b.bytes;
    auto ranges = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    routes.push_back({"/stale.bundle", [bytes, ranges, mutex](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(*mutex);
                          ranges->push_back(req.get_header_value("Range"));
                          if (req.has_header("Range")) {
                              res.status = 416;
                              return;
                          }
                          res.set_content(bytes, "application/octet-stream");
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    // A partial with its side file whose bytes are not the start of this version.
    auto partPath = package->BundleCache().PartialFilePath("stale", b.options.Hash);
    fs::create_directories(partPath->parent_path());
    // The side file below matches the catalog, so only the content gives this partial away. That
    // is why the first request still asks to continue at 20000.
    ASSERT_TRUE(base::WriteFileAtomic(partPath.value(), std::string(20000, 'z')));
    ASSERT_TRUE(base::WriteFileAtomic(partPath->parent_path() / "__data.info",
                                      server->BaseUrl() + "/stale.bundle\n" + std::to_string(b.options.BundleSize) + "\n" +
                                          std::to_string(b.options.Crc) + "\n" + b.options.Hash + "\n"));
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, h));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    EXPECT_EQ(base::ReadFile(CachedFile(*package, b)).value(), bytes);
    h.Release();
    std::lock_guard lock(*mutex);
    // Exactly two requests: one for the rest, one for the whole. A third would mean that the
    // refused Range was tried again or the good reply was not accepted.
    ASSERT_EQ(ranges->size(), 2u);
    EXPECT_EQ((*ranges)[0], "bytes=20000-");
    EXPECT_EQ((*ranges)[1], "");
}

TEST_F(DownloadTest, APartialWithoutSideInformationIsVerifiedThenRestarted) {
    TestBundle b = MakeTestBundle("lost", 50000);
    Publish(b);
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    auto partPath = package->BundleCache().PartialFilePath("lost", b.options.Hash);
    fs::create_directories(partPath->parent_path());
    // Wrong bytes of the right length and no side file: must not be trusted or appended to.
    ASSERT_TRUE(base::WriteFileAtomic(partPath.value(), std::string(b.bytes.size(), 'x')));
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, h));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << h.OperationException();
    // Equality with the original bytes rules out both mistakes: keeping the 'x' file, and adding
    // the real bundle behind it.
    EXPECT_EQ(base::ReadFile(CachedFile(*package, b)).value(), b.bytes);
    h.Release();
}

// With a single bundle no other transfer is left whose end could finish the operation, so the
// failure itself has to do it.
TEST_F(DownloadTest, TheLastTransferFailingStillEndsTheOperation) {
    TestBundle b = MakeTestBundle("only", 1000);  // never published: 404
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    int calls = 0;
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    h.Completed([&](AsyncOperationHandle) { ++calls; });
    ASSERT_TRUE(PumpUntilDone(*package, h));
    package->Update();
    // PumpUntilDone has already seen the operation end, and the extra Update gives a second
    // notification the chance to show up. The callback must have run once, not twice.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    h.Release();
    // A retry starts a new attempt instead of handing back the failed one.
    Publish(b);
    // The file is published while the server is running, and the retry goes through the asset,
    // whose dependency brings the bundle in. A remembered 404 would make this load fail as well.
    auto retry = package->LoadAssetAsync("Assets/only.txt", types::TextAsset);
    ASSERT_TRUE(PumpUntilDone(*package, retry));
    EXPECT_EQ(retry.Status(), AsyncOperationStatus::Succeeded) << retry.OperationException();
    retry.Release();
}

// Uses a packed sample with its own runtime settings instead of the made-up catalog, and follows
// the remote path in order: the hash, the catalog, a bundle, and that bundle again after its
// cached file is gone.
TEST_F(DownloadTest, RemoteAssetsLoadThroughTheCacheAndTheRemoteHashIsRead) {
    PackSample(dir.path() / "out");
    // SetUp has already created this folder, and renaming onto an existing one does not work on
    // every platform.
    fs::remove_all(dir.path() / "server");
    fs::rename(dir.path() / "out" / "server", dir.path() / "server");
    fs::rename(dir.path() / "out" / "aa", dir.path() / "aa");
    StartServer();
    PackageOptions options;
    options.runtimePath = dir.path() / "aa";
    options.persistentDataPath = dir.path() / "data";
    options.transport = &transport;
    // Built by hand because the sample's addresses use another property than the "CDN" that
    // MakePackage sets. The property is again set before InitializeAsync.
    Package package(options);
    package.RuntimeProperties().SetPropertyValue("Game.GameDefine.ASSETS_CDN_URL", server->BaseUrl());
    auto init = package.InitializeAsync();
    ASSERT_TRUE(PumpUntilDone(package, init));
    // The remote ".hash" named by the runtime settings.
    std::string hashUrl = package.ResolveInternalId(package.runtimeData()->CatalogLocations[0]->InternalId());
    auto hashLoc = std::make_shared<ResourceLocationBase>(hashUrl, hashUrl, kTextDataProvider, types::String);
    auto hash = package.ProvideResource(hashLoc, types::String);
    ASSERT_TRUE(PumpUntilDone(package, hash));
    ASSERT_EQ(hash.Status(), AsyncOperationStatus::Succeeded) << hash.OperationException();
    EXPECT_EQ(*hash.ResultAs<std::string>(), base::ReadFile(dir.path() / "aa" / "catalog.hash").value());
    // The remote catalog itself, loaded from its URL, becomes a locator.
    package.ClearResourceLocators();
    auto catalog = package.LoadContentCatalogAsync(server->BaseUrl() + "/catalog.json");
    ASSERT_TRUE(PumpUntilDone(package, catalog));
    ASSERT_EQ(catalog.Status(), AsyncOperationStatus::Succeeded) << catalog.OperationException();
    // The locators were cleared just before, so the single one here, and the clip loaded next,
    // come from the remote catalog and not from the local one.
    ASSERT_EQ(package.ResourceLocators().size(), 1u);
    catalog.Release();
    // A remote bundle: fetched into the cache, then loaded from there.
    auto clip = package.LoadAssetAsync("Assets/Res/Audio/Click.wav", types::AudioClip);
    ASSERT_TRUE(PumpUntilDone(package, clip));
    ASSERT_EQ(clip.Status(), AsyncOperationStatus::Succeeded) << clip.OperationException();
    EXPECT_EQ(clip.ResultObjectAs<AudioClip>()->frequency(), 22050);
    // One bundle for one clip: nothing the clip does not need was fetched.
    EXPECT_EQ(package.BundleCache().CachedCount(), 1u);
    clip.Release();
    // The launcher may empty the cache folder by itself: the next load fetches the bundle again.
    fs::remove_all(package.CacheFolder());
    // The clip was released first, so this load has to go back to its bundle. It must notice that
    // the file is gone from disk although this same package cached it earlier.
    auto again = package.LoadAssetAsync("Assets/Res/Audio/Click.wav", types::AudioClip);
    ASSERT_TRUE(PumpUntilDone(package, again));
    EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded) << again.OperationException();
    again.Release();
    init.Release();
    hash.Release();
}

// The package is destroyed between the first and the last byte of a transfer, while the client,
// the transport and the test's handle live on.
TEST_F(DownloadTest, DroppingThePackageMidTransferIsSafe) {
    TestBundle b = MakeTestBundle("slow", 200000);
    std::string bytes = b.bytes;
    routes.push_back({"/slow.bundle", [bytes](const httplib::Request&, httplib::Response& res) {
                          res.set_chunked_content_provider("application/octet-stream",
                                                           [bytes](size_t offset, httplib::DataSink& sink) {
                                                               if (offset >= bytes.size()) {
                                                                   sink.done();
                                                                   return true;
                                                               }
                                                               // 8192 bytes every 20 ms makes about 25 pieces for
                                                               // this bundle, so the transfer lasts roughly half a
                                                               // second and can be interrupted in the middle.
                                                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                                               sink.write(bytes.data() + offset, std::min<size_t>(8192, bytes.size() - offset));
                                                               return true;
                                                           });
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    // Worked out now, because the path is asked of the package and is still needed after the
    // package is gone.
    fs::path cached = CachedFile(*package, b);
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    PumpUntil(*package, [&] { return h.GetDownloadStatus().DownloadedBytes > 0; });
    package.reset();  // mid-transfer: the transfer is aborted, late replies are dropped
    // The handle outlives its package and must say so instead of referring to a destroyed
    // operation.
    EXPECT_FALSE(h.IsValid());
    // Keeps polling for at least 200 ms, so that replies still queued for the destroyed package
    // are delivered while the test watches.
    for (int i = 0; i < 100; ++i) {
        transport.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(fs::exists(cached));
}

TEST_F(DownloadTest, AStalledServerFailsTheDownloadAtItsTimeLimit) {
    TestBundle b = MakeTestBundle("stuck", 1000);
    // Must be set before RemoteCatalog copies the options into the catalog.
    b.options.Timeout = 1;  // the catalog's limit, in seconds
    auto release = std::make_shared<std::atomic<bool>>(false);
    routes.push_back({"/stuck.bundle", [release](const httplib::Request&, httplib::Response& res) {
                          // Waits up to 300 times 10 ms, about 3 s, which is well past the limit
                          // of 1 s, so the client gives up first. `release` ends the wait early
                          // once the result is known, so that stopping the server need not sit it
                          // out.
                          for (int i = 0; i < 300 && !release->load(); ++i)
                              std::this_thread::sleep_for(std::chrono::milliseconds(10));
                          res.status = 503;
                      }});
    StartServer();
    auto package = MakePackage();
    package->AddResourceLocator(RemoteCatalog({b}));
    auto h = package->DownloadDependenciesAsync({std::string("all")});
    ASSERT_TRUE(PumpUntilDone(*package, h));
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    release->store(true);
    h.Release();
    // With no limit given (0) the time is worked out from the size: 64 seconds for 256 KiB. A
    // limit that is given, such as 7, is used as it stands.
    EXPECT_EQ(TransferTimeoutSeconds(0, 256 * 1024), 64);
    EXPECT_EQ(TransferTimeoutSeconds(7, 256 * 1024), 7);
}

// A server that accepts the connection and then says nothing: text fetches (the
// remote ".hash", a catalog by URL) end with a failure once their time limit passes.
TEST(TextFetch, AStalledServerFailsTheFetchInsteadOfHanging) {
    engine::TestHttpServer stalled;
    ASSERT_TRUE(stalled.ok()) << stalled.startError();
    stalled.Stall("/catalog.hash");
    stalled.Stall("/catalog.json");
    TempDir dir;
    engine::EngineOptions eo;
    eo.persistentDataPath = dir.path() / "data";
    // Keeps settings files out, so the only value that matters is the one set below.
    eo.loadSettingsFiles = false;
    engine::Engine engine(eo);
    // The engine is not handed to the package, yet its setting governs the package's text fetches.
    // It is therefore created and set before the first fetch, and declared first so that it
    // outlives the package.
    engine.settings().Set("content.text_timeout_seconds", "1");
    engine::WebClient client;
    EngineWebTransport transport{&client};
    PackageOptions options;
    options.runtimePath = dir.path() / "aa";
    options.persistentDataPath = dir.path() / "data";
    options.transport = &transport;
    Package package(options);

    const std::string hashUrl = stalled.Url("/catalog.hash");
    auto hashLoc = std::make_shared<ResourceLocationBase>(hashUrl, hashUrl, kTextDataProvider, types::String);
    auto hash = package.ProvideResource(hashLoc, types::String);
    auto catalog = package.LoadContentCatalogAsync(stalled.Url("/catalog.json"));
    // Both fetches run side by side and both must end. Waiting for one alone would miss the other
    // hanging.
    ASSERT_TRUE(PumpUntil(package, [&] { return hash.IsDone() && catalog.IsDone(); }));
    EXPECT_EQ(hash.Status(), AsyncOperationStatus::Failed);
    EXPECT_EQ(catalog.Status(), AsyncOperationStatus::Failed);
    // A catalog that failed to arrive must not leave an empty locator behind.
    EXPECT_TRUE(package.ResourceLocators().empty());
    hash.Release();
    catalog.Release();
}

namespace {

// A package on its own client and transport over a fresh folder, for text fetches.
struct TextWorld {
    // The order matters on destruction, which runs from the bottom up: the package goes before the
    // transport it uses, the transport before its client, and the folder last.
    TempDir dir;
    std::unique_ptr<engine::Engine> engine;
    engine::WebClient client;
    // Transport and package are pointers so that a test can drop them early, as
    // ThePackageGoesAwayDuringALargeTextTransfer does, while the client stays.
    std::unique_ptr<EngineWebTransport> transport;
    std::unique_ptr<Package> package;

    using Settings = std::vector<std::pair<std::string, std::string>>;
    explicit TextWorld(const Settings& settings = Settings()) {
        engine::EngineOptions eo;
        eo.persistentDataPath = dir.path() / "data";
        eo.loadSettingsFiles = false;
        engine = std::make_unique<engine::Engine>(eo);
        // Applied before the package exists, so a value is in place whether it is read on
        // construction or at the first fetch.
        for (const auto& [key, value] : settings) engine->settings().Set(key, value);
        transport = std::make_unique<EngineWebTransport>(&client);
        PackageOptions options;
        options.runtimePath = dir.path() / "aa";
        options.persistentDataPath = dir.path() / "data";
        options.transport = transport.get();
        package = std::make_unique<Package>(options);
    }
};

// Sends `chunk`-sized pieces without end (no Content-Length) until the client goes or
// `limit` bytes went out; counts what it sent.
void ServeEndless(engine::TestHttpServer& server, const std::string& path, std::atomic<uint64_t>& sent,
                  uint64_t limit = 256ull << 20) {
    server.server().Get(path, [&sent, limit](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&sent, limit](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            // `sent` is shared by all requests to this path, so the limit holds for their sum
            // until the test resets it. It also ends the stream for a client that would read on
            // for ever: 256 MiB is 4096 chunks.
            if (sent.load() >= limit) return false;
            // A failed write means that the client has closed the connection; returning false ends
            // the reply. The chunk is counted only after a successful write.
            if (!sink.write(chunk.data(), chunk.size())) return false;
            sent += chunk.size();
            // Slows the stream to at most 64 KiB per millisecond, so a client that stops has time
            // to do so before much more is sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    });
}

}  // namespace

// Every text fetch has a size limit that fits its kind: a reply past it fails at
// once, announced (Content-Length) or not, and nothing of it is kept.
TEST(TextFetch, ATextPastItsLimitFails) {
    engine::TestHttpServer server;
    ASSERT_TRUE(server.ok()) << server.startError();
    // 64 MiB against a limit of 256 bytes, so this reply is far too large from the start.
    server.ServeGenerated("/announced.hash", 64ull << 20);
    std::atomic<uint64_t> sent{0};
    ServeEndless(server, "/endless.json", sent);
    TextWorld world(TextWorld::Settings{{"content.max_catalog_bytes", "1048576"}});

    // A hash location asks for 256 bytes at most.
    const std::string hashUrl = server.Url("/announced.hash");
    auto hashLoc = std::make_shared<ResourceLocationBase>(hashUrl, hashUrl, kTextDataProvider, types::String);
    hashLoc->SetData(TextRequestOptions{256, 0});
    auto hash = world.package->ProvideResource(hashLoc, types::String);
    // A catalog is capped by content.max_catalog_bytes.
    auto catalog = world.package->LoadContentCatalogAsync(server.Url("/endless.json"));
    ASSERT_TRUE(PumpUntil(*world.package, [&] { return hash.IsDone() && catalog.IsDone(); }));
    EXPECT_EQ(hash.Status(), AsyncOperationStatus::Failed);
    // The word "limit" separates this failure from others, such as a time limit that ran out or a
    // refused connection, whose status would also be Failed.
    EXPECT_NE(hash.OperationException().find("limit"), std::string::npos) << hash.OperationException();
    EXPECT_EQ(catalog.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(catalog.OperationException().find("limit"), std::string::npos) << catalog.OperationException();
    // The cap is 1 MiB and the endless stream would go on to 256 MiB, so 64 MiB leaves wide room
    // for buffered data and still catches a client that reads everything.
    EXPECT_LT(sent.load(), 64ull << 20);  // the transfer stopped soon after the limit (socket buffers aside)
    hash.Release();
    catalog.Release();

    // A local file past the limit is not read either.
    std::filesystem::create_directories(world.dir.path() / "aa");
    // 2 MiB of spaces, twice the 1 MiB set for catalogs above. The same limit has to hold when the
    // address is a path and not a URL.
    ASSERT_TRUE(base::WriteFileAtomic(world.dir.path() / "aa" / "big.json", std::string(2 << 20, ' ')));
    auto local = world.package->LoadContentCatalogAsync((world.dir.path() / "aa" / "big.json").generic_string());
    ASSERT_TRUE(PumpUntilDone(*world.package, local));
    EXPECT_EQ(local.Status(), AsyncOperationStatus::Failed);
    local.Release();
}

// The package goes away while a large text is still arriving: the transfer thread
// keeps what it needs alive until it has let go of the transfer (run under the
// address sanitizer, a freed callback shows up here).
TEST(TextFetch, ThePackageGoesAwayDuringALargeTextTransfer) {
    engine::TestHttpServer server;
    ASSERT_TRUE(server.ok()) << server.startError();
    std::atomic<uint64_t> sent{0};
    ServeEndless(server, "/large.json", sent, 64ull << 20);
    // One server serves all rounds, but each round has a fresh client, transport and package,
    // which gives a fault in the timing three chances to appear.
    for (int round = 0; round < 3; ++round) {
        sent = 0;
        TextWorld world;
        bool called = false;
        world.package->FetchText(server.Url("/large.json"), [&called](base::Result<std::string>) { called = true; },
                                 TextLimits{32ull << 20, 30});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The package is dropped after 1, 2 and 3 MiB in turn, so each round cuts the transfer at
        // another point, all far below the 32 MiB the fetch allows. The deadline keeps a dead
        // transfer from looping for ever.
        while (sent.load() < (round + 1) * (1ull << 20) && std::chrono::steady_clock::now() < deadline) {
            world.package->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(sent.load(), 0u);
        // Package and transport first, while bytes still arrive; the client (and its
        // transfer thread) last.
        world.package.reset();
        world.transport.reset();
        // Gives the transfer thread time to receive more data after its receiver is gone, which is
        // the moment under test.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The transport is gone, so the client is polled directly to hand out anything still
        // waiting.
        world.client.Poll();
        EXPECT_FALSE(called);  // a reply after the package is gone is dropped
    }
}
