// Interrupted updates: whatever state a killed update left behind, the next start
// finishes it, counts nothing half-written as present and fetches nothing verified again.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <ostream>

#include <atomic>
#include <chrono>
#include <thread>

#include "LauncherHarness.h"
#include "base/Hash.h"
#include "content/ContentCatalog.h"

// POSIX leaves the declaration of environ to the program; SpawnChild() passes it on so that the
// child inherits this process's environment.
extern char** environ;

namespace {

using namespace launcher_test;

// The v2 catalog's entry of a bundle.
content::AssetBundleRequestOptions BundleOf(const std::string& name) {
    // The parsed catalog lives only for this call, so the entry is returned as a copy.
    auto catalog = content::ContentCatalogData::Parse(ReadText(Sample().v2 / "server" / "catalog.json"));
    for (const auto& e : catalog.value().entries)
        if (e.bundle && e.bundle->BundleName == name) return *e.bundle;
    // A misspelt bundle name stops the test here instead of producing a cache path with an empty
    // hash.
    throw std::runtime_error("no bundle " + name);
}

// After the restart the update is complete and every file in the cache is whole.
void ExpectFinished(Device& device) {
    ASSERT_TRUE(device.RunToRest()) << device.LogText();
    // The prompt opens only if there is something to download, so both ways of reaching the game
    // are accepted.
    if (device.PromptOpen()) device.Confirm();
    ASSERT_TRUE(device.StepUntil([&] { return device.ScriptPrinted("Main: Init, content version 2"); }))
        << device.LogText();
    EXPECT_EQ(ReadText(device.Cache() / "catalog.json"), ReadText(Sample().v2 / "server" / "catalog.json"));
    // catalog.hash holds the MD5 of catalog.json as hex text. A matching pair matters because
    // either file can have been left behind by a different step of the update.
    EXPECT_EQ(base::Md5FileHex(device.Cache() / "catalog.json").value(),
              ReadText(device.Cache() / "catalog.hash"));
    EXPECT_TRUE(CorruptCachedBundles(device.Cache()).empty());
}

// A cache state as a killed update would leave it. prepare is a plain function pointer, so the
// lambdas in the table cannot capture anything and get the cache folder as their argument.
struct LeftBehind {
    const char* name;
    void (*prepare)(const fs::path& cache);
};
// Test names in ctest read as the case's name.
void PrintTo(const LeftBehind& c, std::ostream* os) {
    *os << c.name;
}

// Read once on first use and kept for the whole process, so the reference stays valid for every
// caller.
const std::string& V2Catalog() {
    static const std::string text = ReadText(Sample().v2 / "server" / "catalog.json");
    return text;
}
const std::string& V2Hash() {
    static const std::string text = ReadText(Sample().v2 / "server" / "catalog.hash");
    return text;
}

class Interrupted : public ::testing::TestWithParam<LeftBehind> {};

TEST_P(Interrupted, TheNextStartFinishesTheUpdate) {
    Server server(Sample().v2 / "server");
    server.Start();
    Folder data;
    DeviceOptions options{
        .data = data.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
    auto device = std::make_unique<Device>(options);
    // The leftovers are written after the device exists, because it supplies the cache path, and
    // before ExpectFinished() runs the launcher's first step.
    GetParam().prepare(device->Cache());
    ExpectFinished(*device);
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, Interrupted,
    ::testing::Values(
        // Killed after the new hash was recorded, before the catalog arrived.
        LeftBehind{"NewHashWithoutCatalog",
                   [](const fs::path& cache) { WriteText(cache / "catalog.hash", V2Hash()); }},
        LeftBehind{"OldCatalogWithNewHash",
                   [](const fs::path& cache) {
                       // The hash file already equals the server's while the catalog is still
                       // version 1. Comparing hash files alone would call this cache up to date;
                       // the catalog itself has to be checked against its hash.
                       WriteText(cache / "catalog.json", ReadText(Sample().v1 / "aa" / "catalog.json"));
                       WriteText(cache / "catalog.hash", V2Hash());
                   }},
        LeftBehind{"HalfACatalogDownload",
                   [](const fs::path& cache) {
                       WriteText(cache / "catalog.hash", V2Hash());
                       // Only the temporary name holds data; there is no catalog.json, so the half
                       // must not be taken for one.
                       WriteText(cache / "catalog.json.download",
                                 V2Catalog().substr(0, V2Catalog().size() / 2));
                   }},
        // Killed after the catalog was in place, before its bundles arrived.
        LeftBehind{"CatalogWithoutItsBundles",
                   [](const fs::path& cache) {
                       // Catalog and hash both match the server, so only the absent bundles show
                       // that the update is unfinished.
                       WriteText(cache / "catalog.json", V2Catalog());
                       WriteText(cache / "catalog.hash", V2Hash());
                   }},
        LeftBehind{"APartialBundleWithoutSideInformation",
                   [](const fs::path& cache) {
                       WriteText(cache / "catalog.json", V2Catalog());
                       WriteText(cache / "catalog.hash", V2Hash());
                       const auto scripts = BundleOf("scripts");
                       const std::string bytes = ReadText(Sample().v2 / "server" / "scripts.bundle");
                       // A finished bundle is stored as name/hash/__data; the .part suffix marks
                       // one still being fetched. This half has the right bytes but nothing beside
                       // it that says where they came from.
                       WriteText(cache / "scripts" / scripts.Hash / "__data.part",
                                 bytes.substr(0, bytes.size() / 2));
                   }},
        LeftBehind{"AZeroFilledPartial",
                   [](const fs::path& cache) {
                       WriteText(cache / "catalog.json", V2Catalog());
                       WriteText(cache / "catalog.hash", V2Hash());
                       const auto scripts = BundleOf("scripts");
                       // The partial already has the full BundleSize, so a check of the length
                       // alone would accept it; only its content gives it away.
                       WriteText(cache / "scripts" / scripts.Hash / "__data.part",
                                 std::string(static_cast<size_t>(scripts.BundleSize), '\0'));
                   }}),
    [](const ::testing::TestParamInfo<LeftBehind>& info) { return std::string(info.param.name); });

// ---- a real kill ----

// Serves `file` slowly while `throttle` holds (and counts the bytes sent), normally otherwise.
void Throttle(Server& server, const std::string& file, std::atomic<bool>& throttle,
              std::atomic<size_t>& sent) {
    server.http().Get("/dev/" + file, [&server, file, &throttle, &sent](const httplib::Request& req,
                                                                        httplib::Response& res) {
        // The flag is read for each request, so after the test clears it the same route hands over
        // to the server's usual file handling, request headers included.
        if (!throttle) {
            server.content().ServeFileAt(file, req, res);
            return;
        }
        // The provider runs after this handler has returned, so it shares ownership of the bytes.
        auto bytes = std::make_shared<std::string>(ReadText(server.folder() / file));
        res.set_content_provider(bytes->size(), "application/octet-stream",
                                 [bytes, &sent, &throttle](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Returning false breaks off the transfer, so a slow reply
                                     // still running does not go on once throttling ends.
                                     if (!throttle) return false;
                                     // 64 bytes every 20 ms is at most 3200 bytes a second, slow
                                     // enough to stop the child in the middle of a file. The last
                                     // piece is cut to what remains.
                                     const size_t n = std::min<size_t>(64, bytes->size() - offset);
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     if (!sink.write(bytes->data() + offset, n)) return false;
                                     // Counted only after the write succeeded, since the test uses
                                     // this number to decide when to kill.
                                     sent += n;
                                     return true;
                                 });
    });
}

pid_t SpawnChild(const fs::path& data, const std::string& lookupUrl) {
    // argv needs writable character arrays, hence the local copies. They may go when this function
    // returns, because the child has its own copy by then. A failed spawn gives 0, which the
    // caller's ASSERT_GT catches.
    std::string exe = LAUNCHER_CHILD;
    std::string dir = data.string();
    std::string url = lookupUrl;
    char* argv[] = {exe.data(), dir.data(), url.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
    return pid;
}

struct KillPoint {
    const char* name;
    const char* file;           // served slowly; the child is killed half way through it
    const char* verifiedFirst;  // a bundle that must be verified before the kill (nullptr: none)
};
// Test names in ctest read as the case's name.
void PrintTo(const KillPoint& c, std::ostream* os) {
    *os << c.name;
}

class Killed : public ::testing::TestWithParam<KillPoint> {};

TEST_P(Killed, MidDownloadAndRestarted) {
    const KillPoint& k = GetParam();
    Server server(Sample().v2 / "server");
    // Both are atomic because the server's threads and the test thread use them at the same time.
    std::atomic<bool> throttle{true};
    std::atomic<size_t> sent{0};
    Throttle(server, k.file, throttle, sent);
    server.Start();
    Folder data;
    // The child is given only this folder and the lookup URL, so the built-in content must already
    // be in place under it. The device started after the kill uses the same copy and therefore
    // sets no builtin option.
    CopyTree(Sample().v1 / "aa", data.path() / "StreamingAssets" / "aa");
    const size_t size = fs::file_size(server.folder() / k.file);
    const fs::path cache = data.path() / "PersistentData" / "ContentCache";
    fs::path verified;
    // The final name __data, without .part, is what shows that the bundle was verified; the wait
    // below looks for it.
    if (k.verifiedFirst) verified = cache / k.verifiedFirst / BundleOf(k.verifiedFirst).Hash / "__data";

    const pid_t child = SpawnChild(data.path(), server.LookupUrl());
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for half the file and, where one is named, for the verified bundle. For a file of 1000
    // bytes the first condition is met after eight pieces: 7 * 64 = 448 is below 500, 8 * 64 = 512
    // is not.
    while (std::chrono::steady_clock::now() < deadline &&
           (sent.load() < size / 2 || (!verified.empty() && !fs::exists(verified))))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the child gets no chance to tidy up. Waiting for it to end
    // means that nothing writes to the cache while it is inspected.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before the kill";
    // Together the two bounds prove that the kill fell inside the transfer; the lower one also
    // fails if the loop above ran into its deadline.
    ASSERT_GE(sent.load(), size / 2);
    EXPECT_LT(sent.load(), size);
    // Nothing half-written counts as present.
    EXPECT_TRUE(CorruptCachedBundles(cache).empty());
    // The catalog in the cache is one that verified (with its hash file), or the
    // built-in copy (which has none).
    if (fs::exists(cache / "catalog.hash")) {
        EXPECT_EQ(base::Md5FileHex(cache / "catalog.json").value(), ReadText(cache / "catalog.hash"));
    } else if (fs::exists(cache / "catalog.json")) {
        EXPECT_EQ(ReadText(cache / "catalog.json"), ReadText(data.path() / "StreamingAssets" / "aa" / "catalog.json"));
    }

    throttle = false;
    // Clears what the child requested, so the counts below belong to the restart alone.
    server.ClearRequests();
    DeviceOptions options{.data = data.path(), .lookupUrls = {server.LookupUrl()}};
    auto device = std::make_unique<Device>(options);
    ExpectFinished(*device);
    EXPECT_GE(server.Requests(k.file), 1u);
    // Verified before the kill: not fetched again.
    if (k.verifiedFirst) {
        EXPECT_EQ(server.Requests(std::string(k.verifiedFirst) + ".bundle"), 0u);
    }
}

// In the bundle case "texts" has to arrive complete while "scripts" is still trickling in, which
// leaves one whole and one partial bundle in the cache.
INSTANTIATE_TEST_SUITE_P(Launcher, Killed,
                         ::testing::Values(KillPoint{"DuringTheCatalog", "catalog.json", nullptr},
                                           KillPoint{"DuringABundle", "scripts.bundle", "texts"}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
