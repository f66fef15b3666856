// Downloader runs against a test server on 127.0.0.1 that can hold, fail, truncate and
// corrupt chosen files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Paths.h"
#include "base/testing/TempDir.h"
#include "boot/download/CachedList.h"
#include "boot/download/Downloader.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/web/WebClient.h"
#include "engine/web/testing/TestHttpServer.h"
#include "net/HTTPManager.h"

namespace {

namespace fs = std::filesystem;
using namespace Common::Utils;
using engine::HttpFault;
using ItemPtr = std::shared_ptr<DownloadItem>;

// Makes repeatable contents: the same seed and size give the same bytes, so a test can build the
// expected file again. Each byte is the top 8 bits of the generator's state, because the low bits
// of such a generator modulo 2^32 repeat after short periods.
std::string Bytes(int seed, size_t size) {
    std::string bytes(size, '\0');
    uint32_t x = 2166136261u ^ static_cast<uint32_t>(seed);
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A missing folder gives an empty list, because the error goes to `ec` instead of being thrown.
// The order is the file system's, so the tests compare the result with at most one file or look at
// the files singly.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out.push_back(it->path());
    return out;
}

// One server for the suite (a server's stop waits for its kept-alive connections);
// each test serves its files below a folder of its own, "/<test name>".
class DownloaderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { shared_ = std::make_unique<engine::TestHttpServer>(); }
    static void TearDownTestSuite() { shared_.reset(); }

    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ASSERT_TRUE(server_.ok()) << server_.startError();
        // The test's name keeps its paths apart on the shared server, so files and request counts
        // of another test do not mix in.
        folder_ = std::string("/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        StartEngine();
    }
    void TearDown() override {
        // The hook goes before the engine it was added to, and the HTTP manager after it.
        poll_.Reset();
        engine_.reset();
        HTTPManager::DestroyInstance();
        engine::Log::SetConsoleEnabled(true);
    }
    // A new engine on the same folders (a restart of the application).
    void StartEngine() {
        // Tests also call this in mid-test to restart, so the old hook, engine and manager are
        // taken down first, in the order TearDown uses. The folders in `dir_` are left alone, so
        // the new engine finds the files and the cache list of the old one.
        poll_.Reset();
        engine_.reset();
        HTTPManager::DestroyInstance();
        engine::EngineOptions eo;
        eo.persistentDataPath = Persistent();
        eo.streamingAssetsPath = dir_.path() / "streaming";
        eo.temporaryCachePath = dir_.path() / "tmp";
        eo.loadSettingsFiles = false;
        engine_ = std::make_unique<engine::Engine>(eo);
        // Transfers finish in the web client's poll, so this hook is what lets Step() carry a run
        // forward.
        poll_ = engine_->AddFrameHook(engine::FramePhase::EarlyUpdate, [] { engine::WebClient::PollDefault(); });
        // The test's folder is part of the content server address, so the key of "/<test
        // name>/a.bundle" is just "a.bundle".
        Game::GameDefine::ASSETS_CDN_URL() = server_.Url(folder_);
    }

    fs::path Persistent() const { return dir_.path() / "persistent"; }
    fs::path Cache() const { return Persistent() / "ContentCache"; }
    std::string UrlOf(const std::string& name) const { return server_.Url(Path(name)); }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Serves `bytes` as /dev/<name> and returns the item the catalog would give for it.
    ItemPtr Serve(const std::string& name, const std::string& bytes, std::vector<HttpFault> faults = {}) {
        // Each request uses up one fault, and once they are gone the file is served whole: one
        // Status(500) costs one attempt. Serving a name again does not reset its request count.
        server_.ServeFaulty(Path(name), bytes, std::move(faults));
        // The empty root stands for the downloader's own cache folder, "/ContentCache". The hash,
        // CRC and size are those of the undamaged bytes, so a damaged transfer cannot match them.
        return std::make_shared<DownloadItem>(UrlOf(name), "", base::Md5Hex(bytes), base::Crc32(bytes), bytes.size());
    }
    size_t Requests(const std::string& name) const { return server_.requestCount(Path(name)); }

    // Steps frames until `done` holds, and returns false after `seconds` of real time. The limit
    // is in time and not in frames because the server answers in real time; the short sleep keeps
    // the loop from spinning while it waits. `done` is tested before the first step, so a
    // condition that already holds costs no frame.
    bool StepUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine_->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Waits for the end of the run, not for its success: a failed run returns true as well.
    bool Finish(const DownloadResult& run) { return StepUntil([&] { return run.IsDone(); }); }

    // A missing file reads as "<missing>", so a comparison fails with a readable text instead of
    // an empty one.
    static std::string Read(const fs::path& file) { return base::ReadFile(file).value_or("<missing>"); }

    static inline std::unique_ptr<engine::TestHttpServer> shared_;
    base::testing::TempDir dir_;
    // Bound when the fixture object is built. The framework runs SetUpTestSuite before that, so
    // `shared_` already points to the server.
    engine::TestHttpServer& server_ = *shared_;
    std::string folder_;
    std::unique_ptr<engine::Engine> engine_;
    engine::FrameHook poll_;
    engine::LogCapture log_;
};

TEST_F(DownloaderTest, SevenFilesStartAsFiveTransfersAndEachFinishedOneStartsTheNext) {
    std::vector<ItemPtr> items;
    std::vector<std::string> bytes;
    for (int i = 0; i < 7; ++i) {
        bytes.push_back(Bytes(i, 3000 + i));
        // A held request stays open until the test releases it, so the number of transfers can be
        // examined at rest.
        items.push_back(Serve("f" + std::to_string(i) + ".bundle", bytes.back(), {HttpFault::Hold()}));
    }
    // The vector is copied but its pointers are shared, so `items` still shows the run's own items
    // afterwards.
    DownloadResult run = Downloader::CreateDownload(items);
    Downloader& d = *run.downloader();
    EXPECT_EQ(d.TotalCount(), 7);
    // Five transfers are started within CreateDownload itself, before any frame has run.
    EXPECT_EQ(d.Downloading.size(), 5u);
    EXPECT_EQ(d.DownloadItems.size(), 2u);
    auto held = [&] {
        size_t n = 0;
        for (int i = 0; i < 7; ++i) n += server_.heldCount(Path("f" + std::to_string(i) + ".bundle"));
        return n;
    };
    // `Downloading` says only what the client has started. Waiting for five held requests makes
    // sure they reached the server.
    ASSERT_TRUE(StepUntil([&] { return held() == 5; }));
    server_.ReleaseHeld(Path("f0.bundle"));
    // With f0 finished, f1 to f4 are still held and f5 takes the free place, which makes five
    // again and leaves only f6 queued.
    ASSERT_TRUE(StepUntil([&] { return d.DoneCount() == 1 && held() == 5; }));
    EXPECT_EQ(d.Downloading.size(), 5u);
    EXPECT_EQ(d.DownloadItems.size(), 1u);
    EXPECT_EQ(Requests("f6.bundle"), 0u);
    EXPECT_FALSE(run.IsDone());
    // f6 has not been requested yet, so its release has to count for a request that comes later.
    for (int i = 1; i < 7; ++i) server_.ReleaseHeld(Path("f" + std::to_string(i) + ".bundle"));
    ASSERT_TRUE(Finish(run));

    EXPECT_TRUE(run.IsSuccess());
    EXPECT_EQ(d.SucceesCount(), 7);
    EXPECT_EQ(d.FailedCount(), 0);
    EXPECT_LE(server_.maxConcurrentFaulty(), 5u);  // (over every test so far: none goes past five)
    EXPECT_EQ(run.CurrentSize(), run.TotalSize());
    EXPECT_FLOAT_EQ(run.Percent(), 1.0f);
    for (int i = 0; i < 7; ++i) {
        // The key "f0.bundle" gives the folder "f0", and the version's MD5 names the file in it.
        const fs::path file = Cache() / ("f" + std::to_string(i)) / (base::Md5Hex(bytes[i]) + ".bundle");
        EXPECT_EQ(Read(file), bytes[i]) << file;
    }
    EXPECT_TRUE(log_.Contains("Download Completed!!"));
    EXPECT_TRUE(log_.Contains("Download Succees Count->7!!"));
    EXPECT_TRUE(log_.Contains("Download Failed Count->0!!"));
    EXPECT_EQ(log_.Count("Download Item Success!!"), 7u);
    EXPECT_TRUE(log_.Contains("DownloadFile Hash->" + items[0]->m_Hash + " Path->/ContentCache!"));
    // The cache list on disk names all seven, done.
    CachedListRead list = ReadCachedList(Read(Downloader::CachedFile()), Persistent());
    ASSERT_TRUE(list.error.empty()) << list.error;
    ASSERT_EQ(list.items.size(), 7u);
    for (const auto& [key, item] : list.items) EXPECT_TRUE(item->IsVersionCached(item->m_Hash, item->m_Crc)) << key;
}

TEST_F(DownloaderTest, AFailureWithFourRunningStartsNothingNewAndFailsTheQueue) {
    std::vector<ItemPtr> items;
    // Five 404 answers use up the first attempt and the four retries. With four faults the last
    // attempt would get the file.
    items.push_back(Serve("f0.bundle", Bytes(0, 500), std::vector<HttpFault>(5, HttpFault::Status(404))));
    for (int i = 1; i < 7; ++i) items.push_back(Serve("f" + std::to_string(i) + ".bundle", Bytes(i, 500), {HttpFault::Hold()}));
    DownloadResult run = Downloader::CreateDownload(items);
    Downloader& d = *run.downloader();
    // The abort is set while f1 to f4 are still held, so the state between the failure and the end
    // of the run can be examined.
    ASSERT_TRUE(StepUntil([&] { return d.IsAbort; }));
    EXPECT_EQ(Requests("f0.bundle"), 5u);  // the first attempt and four retries
    EXPECT_EQ(d.FailedCount(), 1);
    // Gives the run 20 frames in which it could wrongly start f5 or f6, or count itself as done.
    for (int frame = 0; frame < 20; ++frame) engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(d.Downloading.size(), 4u);
    EXPECT_EQ(d.DownloadItems.size(), 2u);
    EXPECT_FALSE(run.IsDone());
    for (int i = 1; i < 5; ++i) server_.ReleaseHeld(Path("f" + std::to_string(i) + ".bundle"));
    ASSERT_TRUE(Finish(run));
    EXPECT_FALSE(run.IsSuccess());
    // f1 to f4 were already running and still succeed. The two queued items are counted as failed
    // only at the end, so FailedCount goes from 1 to 3 and 4 + 3 makes the total of 7.
    EXPECT_EQ(d.SucceesCount(), 4);
    EXPECT_EQ(d.FailedCount(), 3);  // the failed file and the two never started
    EXPECT_EQ(d.DoneCount(), 7);
    EXPECT_EQ(Requests("f5.bundle") + Requests("f6.bundle"), 0u);
    EXPECT_TRUE(log_.Contains("Download Item Failed!!"));
    EXPECT_TRUE(log_.Contains("Download Failed Count->3!!"));
}

TEST_F(DownloaderTest, AFailedAttemptIsRetriedAndOnlyAWholeVerifiedFileCounts) {
    struct Case {
        const char* what;
        HttpFault fault;
    };
    const Case cases[] = {
        {"server error", HttpFault::Status(500)},
        {"truncated", HttpFault::Truncate(1000)},
        {"corrupted", HttpFault::Corrupt()},
        {"slow", HttpFault::Delay(std::chrono::milliseconds(50))},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "r" + std::to_string(n) + ".bundle";
        // `n` moves on here, after the name was built from it; this is why the folder below uses n
        // - 1.
        const std::string bytes = Bytes(100 + n++, 20000);
        ItemPtr item = Serve(name, bytes, {c.fault});
        DownloadResult run = Downloader::CreateDownload({item});
        ASSERT_TRUE(Finish(run)) << c.what;
        EXPECT_TRUE(run.IsSuccess()) << c.what;
        // The delay only makes the answer late, so the first attempt succeeds. The other faults
        // spoil one attempt and need a second, which lowers the retry count from 4 to 3.
        const size_t attempts = c.fault.kind == HttpFault::Kind::Delay ? 1u : 2u;
        EXPECT_EQ(Requests(name), attempts) << c.what;
        EXPECT_EQ(item->RetryCount(), 4 - static_cast<int>(attempts - 1)) << c.what;
        // Progress is not counted twice across attempts.
        EXPECT_EQ(run.CurrentSize(), bytes.size()) << c.what;
        const fs::path folder = Cache() / ("r" + std::to_string(n - 1));
        // Exactly one file may remain, so temporary files of the spoiled attempt have to be gone
        // too.
        EXPECT_EQ(FilesBelow(folder), std::vector<fs::path>{folder / (item->m_Hash + ".bundle")}) << c.what;
        EXPECT_EQ(Read(folder / (item->m_Hash + ".bundle")), bytes) << c.what;
    }
}

TEST_F(DownloaderTest, AFileThatNeverArrivesWholeFailsAfterFiveAttemptsAndLeavesNothing) {
    // Five damaged answers match the five attempts, so no request is left that would get the good
    // file. The damage shows in the CRC, not in the status.
    ItemPtr corrupt = Serve("c.bundle", Bytes(1, 5000), std::vector<HttpFault>(5, HttpFault::Corrupt()));
    DownloadResult run = Downloader::CreateDownload({corrupt});
    ASSERT_TRUE(Finish(run));
    EXPECT_FALSE(run.IsSuccess());
    EXPECT_EQ(Requests("c.bundle"), 5u);
    EXPECT_EQ(corrupt->RetryCount(), 0);
    EXPECT_FALSE(corrupt->m_IsDone);
    EXPECT_TRUE(FilesBelow(Cache() / "c").empty());
    EXPECT_TRUE(log_.Contains("CRC mismatch"));
    EXPECT_FALSE(Downloader::IsUrlCached(UrlOf("c.bundle"), corrupt->m_Hash, corrupt->m_Crc));
}

TEST_F(DownloaderTest, TheServersSizeCorrectsTheExpectedOne) {
    const std::string bytes = Bytes(3, 1000);
    server_.ServeFaulty(Path("s.bundle"), bytes);
    // "S1" is not the MD5 of the bytes and the run still succeeds: the hash names a version and is
    // not compared with the content.
    auto item = std::make_shared<DownloadItem>(UrlOf("s.bundle"), "", "S1", 0, 999);
    DownloadResult run = Downloader::CreateDownload({item});
    ASSERT_TRUE(Finish(run));
    EXPECT_TRUE(run.IsSuccess());
    EXPECT_EQ(item->TotalSize(), 1000u);
    // The size differs by one byte, 999 against 1000, which is enough to be corrected, and the
    // correction is logged once.
    EXPECT_EQ(log_.Count("init size->999 real size->1000"), 1u);
}

TEST_F(DownloaderTest, AHeldVersionQueuesNothingButCountsItsSize) {
    const std::string a = Bytes(1, 4000);
    const std::string b = Bytes(2, 6000);
    // The temporary result lives until Finish returns, and it is what keeps the run alive for that
    // long.
    ASSERT_TRUE(Finish(Downloader::CreateDownload({Serve("a.bundle", a)})));
    DownloadResult run = Downloader::CreateDownload({Serve("a.bundle", a), Serve("b.bundle", b)});
    // Only b is queued, but both sizes count: 4000 held and 6000 to fetch make 10000. Progress
    // therefore starts at 4000 and can still reach the total.
    EXPECT_EQ(run.downloader()->TotalCount(), 1);
    EXPECT_EQ(run.TotalSize(), a.size() + b.size());
    ASSERT_TRUE(Finish(run));
    EXPECT_TRUE(run.IsSuccess());
    EXPECT_EQ(Requests("a.bundle"), 1u);
    EXPECT_EQ(run.CurrentSize(), run.TotalSize());
    // Only held files: done at once, nothing to wait for.
    DownloadResult again = Downloader::CreateDownload({Serve("a.bundle", a), Serve("b.bundle", b)});
    // No frame is stepped before this: with a total of 0 the run is done from the start.
    EXPECT_TRUE(again.IsDone());
    EXPECT_TRUE(again.IsSuccess());
    EXPECT_FLOAT_EQ(again.Percent(), 1.0f);
    DownloadResult empty = Downloader::CreateDownload({});
    EXPECT_TRUE(empty.IsDone());
    EXPECT_TRUE(empty.IsSuccess());
    // A result without a run is not done, unlike a run over an empty list.
    EXPECT_FALSE(DownloadResult().IsDone());
}

TEST_F(DownloaderTest, ADeletedFileIsNoLongerHeldAndAnUnlistedKeyKeepsItsUrl) {
    const std::string a = Bytes(1, 4000);
    ItemPtr item = Serve("ui/a.bundle", a);
    ASSERT_TRUE(Finish(Downloader::CreateDownload({item})));
    const std::string url = UrlOf("ui/a.bundle");
    const fs::path file = Cache() / "ui" / "a" / (item->m_Hash + ".bundle");
    EXPECT_TRUE(Downloader::IsUrlCached(url, item->m_Hash, item->m_Crc));
    EXPECT_TRUE(Downloader::IsUrlCached(url, item->m_Hash, 0));
    EXPECT_FALSE(Downloader::IsUrlCached(url, item->m_Hash, item->m_Crc + 1));
    EXPECT_EQ(Downloader::GetUrlCachedPath(url, item->m_Hash), base::Generic(file));
    // The key of "other.bundle" is not in the list, so the question is answered with the URL
    // itself.
    EXPECT_EQ(Downloader::GetUrlCachedPath(UrlOf("other.bundle"), item->m_Hash), UrlOf("other.bundle"));
    EXPECT_FALSE(Downloader::IsUrlCached(UrlOf("other.bundle"), item->m_Hash, 0));

    fs::remove(file);
    // The question itself forgets the version whose file has gone. The next check depends on this
    // call: the record is removed, but the item stays in the list.
    EXPECT_FALSE(Downloader::IsUrlCached(url, item->m_Hash, item->m_Crc));
    EXPECT_EQ(Downloader::CachedList().at("ui/a.bundle")->m_CachedHash.size(), 0u);
    // The next run fetches it again.
    DownloadResult run = Downloader::CreateDownload({Serve("ui/a.bundle", a)});
    ASSERT_TRUE(Finish(run));
    // The first run made one request, so 2 means that exactly one more was needed.
    EXPECT_EQ(Requests("ui/a.bundle"), 2u);
    EXPECT_EQ(Read(file), a);
}

TEST_F(DownloaderTest, ANewVersionReplacesTheOldOne) {
    const std::string v1 = Bytes(1, 3000);
    const std::string v2 = Bytes(2, 3500);
    ItemPtr first = Serve("v.bundle", v1);
    ASSERT_TRUE(Finish(Downloader::CreateDownload({first})));
    ItemPtr second = Serve("v.bundle", v2);
    // What a process stopped in mid-transfer leaves beside the files goes too.
    std::ofstream(Cache() / "v" / (first->m_Hash + ".bundle.tmp.999.0")) << "partial";
    std::ofstream(Cache() / "v" / (second->m_Hash + ".bundle.tmp.999.1")) << "partial";
    DownloadResult run = Downloader::CreateDownload({second});
    ASSERT_TRUE(Finish(run));
    EXPECT_TRUE(run.IsSuccess());
    const ItemPtr& listed = Downloader::CachedList().at("v.bundle");
    // The run was given `second`, but the list keeps the object it got from the first run and
    // takes over the new version's values. Code that holds a listed item therefore sees the
    // change, while `second` itself is not in the list.
    EXPECT_EQ(listed.get(), first.get());  // one item per key for the whole run of the engine
    EXPECT_EQ(listed->m_CachedHash.size(), 1u);
    EXPECT_TRUE(listed->IsVersionCached(second->m_Hash, second->m_Crc));
    // Of the old file, the new file and the two leftovers, only the new file remains.
    EXPECT_EQ(FilesBelow(Cache() / "v"), std::vector<fs::path>{Cache() / "v" / (second->m_Hash + ".bundle")});
}

TEST_F(DownloaderTest, TheCacheListSurvivesARestartAndAnIntactCacheFetchesNothing) {
    const std::string a = Bytes(1, 4000);
    ItemPtr item = Serve("a.bundle", a);
    ASSERT_TRUE(Finish(Downloader::CreateDownload({item})));
    StartEngine();
    // The new engine has no list in memory, so this answer comes from the file that the first run
    // wrote.
    EXPECT_TRUE(Downloader::IsUrlCached(UrlOf("a.bundle"), item->m_Hash, item->m_Crc));
    DownloadResult run = Downloader::CreateDownload({Serve("a.bundle", a)});
    // Done without a single step: the held file is recognised in CreateDownload, and the one
    // request below is that of the first run.
    EXPECT_TRUE(run.IsDone());
    EXPECT_EQ(Requests("a.bundle"), 1u);
}

TEST_F(DownloaderTest, AnUnreadableCacheListIsLoggedAndItsFilesAreFetchedAgain) {
    const std::string a = Bytes(1, 4000);
    ASSERT_TRUE(Finish(Downloader::CreateDownload({Serve("a.bundle", a)})));
    // Cuts the JSON off after a member name, while the bundle itself stays in the cache.
    ASSERT_TRUE(base::WriteFileAtomic(Downloader::CachedFile(), "{\"a.bundle\": {\"m_Key\": "));
    StartEngine();
    ItemPtr item = Serve("a.bundle", a);
    // This first question to the new engine reads the list and so produces the log line checked
    // next. The bundle is still on disk, but without a record it does not count as held.
    EXPECT_FALSE(Downloader::IsUrlCached(UrlOf("a.bundle"), item->m_Hash, item->m_Crc));
    EXPECT_TRUE(log_.Contains("CustomCached.txt is not a cache list"));
    DownloadResult run = Downloader::CreateDownload({item});
    ASSERT_TRUE(Finish(run));
    EXPECT_TRUE(run.IsSuccess());
    EXPECT_EQ(Requests("a.bundle"), 2u);
    // The run has replaced the unreadable list with one that parses.
    EXPECT_TRUE(ReadCachedList(Read(Downloader::CachedFile()), Persistent()).error.empty());
    // No temporary file of the list is left beside it.
    for (const fs::path& file : FilesBelow(Cache()))
        EXPECT_TRUE(file.filename() == "CustomCached.txt" || file.extension() == ".bundle") << file;
}

TEST_F(DownloaderTest, KeysAndHashesThatLeadOutOfTheCacheAreRefused) {
    // Lies beside the persistent folder, where "../../outside" leads from the cache root: one step
    // up from "ContentCache" to "persistent", one more to the test's folder.
    const fs::path canary = dir_.path() / "outside" / "canary.bundle";
    fs::create_directories(canary.parent_path());
    std::ofstream(canary) << "keep";
    // A list entry that points outside: dropped with a warning when the list is read.
    fs::create_directories(Cache());
    ASSERT_TRUE(base::WriteFileAtomic(
        Downloader::CachedFile(),
        R"({"../../outside/canary.bundle":{"m_Key":"../../outside/canary.bundle","m_Path":"/ContentCache",)"
        R"("m_CachedHash":{"old":1},"m_Hash":"new","m_Crc":0,"m_IsDone":true}})"));
    StartEngine();
    // Reading the list here is what drops the entry and logs the warning checked next.
    EXPECT_TRUE(Downloader::CachedList().empty());
    EXPECT_TRUE(log_.Contains("CustomCached.txt: dropped entry \"../../outside/canary.bundle\""));

    // Catalog items that would write outside, or to the bare cache root, fail with an error.
    server_.ServeFaulty("/outside/canary.bundle", "evil");
    const std::string bytes = Bytes(1, 100);
    server_.ServeFaulty(Path("h.bundle"), bytes);
    // In order: a key that climbs, a hash that climbs, a root that leaves the persistent folder,
    // and no hash. The hash would start from "ContentCache/h" and its three ".." would reach the
    // test's folder, so the file written would be the canary itself.
    const std::vector<ItemPtr> refused = {
        std::make_shared<DownloadItem>(UrlOf("../outside/canary.bundle"), "", "new", 0, 4),
        std::make_shared<DownloadItem>(UrlOf("h.bundle"), "", "../../../outside/canary", 0, 4),
        std::make_shared<DownloadItem>(UrlOf("h.bundle"), "/../outside", "abc", 0, 4),
        std::make_shared<DownloadItem>(UrlOf("h.bundle"), "", "", 0, 4),
    };
    // Each item gets a run of its own, because a failure in a shared run would stop the items
    // behind it from being tried. A refused item still has to finish its run, or Finish would time
    // out.
    for (const ItemPtr& item : refused) {
        DownloadResult run = Downloader::CreateDownload({item});
        ASSERT_TRUE(Finish(run));
        EXPECT_FALSE(run.IsSuccess()) << item->m_Key << " " << item->m_Hash;
    }
    // No request at all: the refusal comes before the transfer, not when the file is stored.
    EXPECT_EQ(server_.requestCount("/outside/canary.bundle") + Requests("h.bundle"), 0u);
    EXPECT_EQ(Read(canary), "keep");
    EXPECT_TRUE(log_.Contains("DownloadFile refused for h.bundle: it has no hash"));
    EXPECT_TRUE(fs::is_directory(Cache()));
    EXPECT_FALSE(fs::exists(Persistent() / "outside"));
}

TEST_F(DownloaderTest, TheSameKeyTwiceInOneListIsFetchedOnce) {
    const std::string a = Bytes(1, 4000);
    DownloadResult run = Downloader::CreateDownload({Serve("a.bundle", a), Serve("a.bundle", a)});
    EXPECT_EQ(run.downloader()->TotalCount(), 1);
    // The second item with the same key adds nothing to the total either: 4000, not 8000.
    // Otherwise CurrentSize could not reach TotalSize after one fetch.
    EXPECT_EQ(run.TotalSize(), a.size());
    ASSERT_TRUE(Finish(run));
    EXPECT_TRUE(run.IsSuccess());
    EXPECT_EQ(Requests("a.bundle"), 1u);
    EXPECT_EQ(run.CurrentSize(), run.TotalSize());
}

}  // namespace
