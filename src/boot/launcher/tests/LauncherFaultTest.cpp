// A broken or hostile content server, starting from a device that already holds a
// verified update (content version 2): whatever the server does to the version
// record, the remote hash or the catalog, the player starts within its time limit
// with the installed update, and the content cache is exactly as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <thread>

#include "LauncherHarness.h"
#include "base/Hash.h"

namespace {

using namespace launcher_test;

// ---- the fault server: the v2 content, with one reply made bad ----

enum class Fault {
    Oversized,      // a 200 whose body never ends (64 MiB announced)
    StallAfter200,  // the head and a few bytes, then nothing
    CutShort,       // half of the body, then the connection closes
    BadField,       // a catalog with one bad bundle name, served with its correct hash
    DeepJson,       // 200 KB of nested brackets, served with its correct hash
};

struct FaultCase {
    const char* name;
    const char* file;  // the reply that goes wrong: "version.txt", "catalog.hash" or "catalog.json"
    Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Routes the fault onto the served copy of the v2 content. The handlers that hold a
// connection open end when `release` is set (before the server stops).
void Break(Server& server, const FaultCase& c, std::shared_ptr<std::atomic<bool>> release) {
    const std::string path = std::string("/dev/") + c.file;
    if (std::string_view(c.file) == "catalog.json" && c.fault != Fault::BadField && c.fault != Fault::DeepJson) {
        // The server publishes a newer catalog, so the device fetches it (and gets the bad reply).
        const std::string newer = ReadText(server.folder() / "catalog.json") + " ";
        WriteText(server.folder() / "catalog.json", newer);
        WriteText(server.folder() / "catalog.hash", base::Md5Hex(newer));
    }
    const auto body = std::make_shared<std::string>(ReadText(server.folder() / c.file));
    switch (c.fault) {
        case Fault::Oversized:
            server.http().Get(path, [release](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(64ull << 20, "text/plain",
                                         [release](size_t offset, size_t length, httplib::DataSink& sink) {
                                             static const std::string chunk(64 * 1024, 'a');
                                             (void)offset;
                                             return !release->load() &&
                                                    sink.write(chunk.data(), std::min(length, chunk.size()));
                                         });
            });
            break;
        case Fault::StallAfter200:
            server.http().Get(path, [release, body](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(body->size(), "text/plain",
                                         [release, body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset == 0) return sink.write(body->data(), 4);
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             return !release->load();
                                         });
            });
            break;
        case Fault::CutShort:
            server.http().Get(path, [body](const httplib::Request&, httplib::Response& res) {
                res.set_content_provider(body->size(), "text/plain",
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             const size_t half = body->size() / 2;
                                             if (offset < half) sink.write(body->data() + offset, half - offset);
                                             return false;  // the connection drops half way
                                         });
            });
            break;
        case Fault::BadField:
        case Fault::DeepJson: {
            std::string catalog = *body;
            if (c.fault == Fault::BadField) {
                const std::string name = "\"BundleName\":\"scripts\"";
                const size_t at = catalog.find(name);
                ASSERT_NE(at, std::string::npos);
                catalog.replace(at, name.size(), "\"BundleName\":\"../scripts\"");
            } else {
                catalog = std::string(200 * 1024, '[');
            }
            WriteText(server.folder() / "catalog.json", catalog);
            WriteText(server.folder() / "catalog.hash", base::Md5Hex(catalog));
            break;
        }
    }
}

// Every file below the content cache with the MD5 of its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& cache) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), cache).generic_string()] = base::Md5FileHex(entry.path()).value_or("?");
    }
    return files;
}

// A data folder with the built-in v1 content and the v2 update installed and verified,
// made once and copied for every case.
const fs::path& InstalledUpdate() {
    static Folder folder;
    static const bool made = [] {
        Server server(Sample().v2 / "server");
        server.Start();
        DeviceOptions options{
            .data = folder.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
        auto device = std::make_unique<Device>(options);
        if (!device->RunToGame()) return false;
        return device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); });
    }();
    EXPECT_TRUE(made) << "the update could not be installed";
    return folder.path();
}

class LauncherFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LauncherFault, TheInstalledUpdatePlaysAndTheCacheStaysAsItWas) {
    const FaultCase& c = GetParam();
    Folder data;
    CopyTree(InstalledUpdate(), data.path());
    const fs::path cache = data.path() / "PersistentData" / "ContentCache";
    const auto before = Snapshot(cache);
    ASSERT_TRUE(before.count("catalog.json")) << "no installed catalog";

    Server server(Sample().v2 / "server");
    auto release = std::make_shared<std::atomic<bool>>(false);
    Break(server, c, release);
    server.Start();
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { *flag = true; }
    } letGo{release};

    // Short limits, so a stalled reply ends soon; sizes as a player has them, except the
    // catalog's, kept small so the oversized catalog is refused after 1 MiB.
    DeviceOptions options{.data = data.path(),
                          .lookupUrls = {server.LookupUrl()},
                          .settings = {{"content.text_timeout_seconds", "1"},
                                       {"launcher.catalog_timeout_seconds", "1"},
                                       {"content.max_catalog_bytes", "1048576"}}};
    auto device = std::make_unique<Device>(options);
    device->Launcher()->SetTimeouts({.lookup = 5, .version = 1});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->RunToRest(15)) << device->LogText();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_TRUE(device->Entered()) << device->PromptText() << "\n" << device->LogText();
    EXPECT_FALSE(device->PromptOpen());
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); }, 10))
        << device->LogText();
    EXPECT_TRUE(device->log().Contains("playing the installed content")) << device->LogText();
    EXPECT_FALSE(device->ScriptPrinted("Main: Init, content version 1"));
    // Nothing of the bad reply stays: the cache holds the same files with the same bytes.
    EXPECT_EQ(Snapshot(cache), before);
    EXPECT_EQ(server.Requests(".bundle"), 0u);
    // Server text reaches the log cut short.
    for (const auto& line : device->log().Lines()) EXPECT_LT(line.size(), 8000u) << line.substr(0, 200);
    if (c.fault == Fault::BadField) {
        EXPECT_TRUE(device->log().Contains("locations[")) << "the refusal names the field\n" << device->LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, LauncherFault,
    ::testing::Values(FaultCase{"OversizedVersionRecord", "version.txt", Fault::Oversized},
                      FaultCase{"OversizedHash", "catalog.hash", Fault::Oversized},
                      FaultCase{"OversizedCatalog", "catalog.json", Fault::Oversized},
                      FaultCase{"VersionRecord200ThenStall", "version.txt", Fault::StallAfter200},
                      FaultCase{"Hash200ThenStall", "catalog.hash", Fault::StallAfter200},
                      FaultCase{"Catalog200ThenStall", "catalog.json", Fault::StallAfter200},
                      FaultCase{"VersionRecordCutShort", "version.txt", Fault::CutShort},
                      FaultCase{"HashCutShort", "catalog.hash", Fault::CutShort},
                      FaultCase{"CatalogCutShort", "catalog.json", Fault::CutShort},
                      FaultCase{"CatalogWithABadField", "catalog.json", Fault::BadField},
                      FaultCase{"DeepJsonCatalogWithItsHash", "catalog.json", Fault::DeepJson}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
