// Failures on the way: a download that breaks off, catalogs and hashes that cannot
// be read or do not match, runtime data that cannot be read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LauncherHarness.h"
#include "base/Hash.h"
#include "platform/RecordingDevice.h"

namespace {

using namespace launcher_test;

constexpr const char* kFailText = "The download failed. Try again?";

// The folder is the caller's and must outlive the device. The tests declare it before the device,
// so it is destroyed after it.
std::unique_ptr<Device> Boot(const Folder& data, Server& server) {
    DeviceOptions options{
        .data = data.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
    return std::make_unique<Device>(options);
}

TEST(LauncherFailure, ADownloadThatBreaksOffHalfWayOffersARetryThatSucceeds) {
    Server server(Sample().v2 / "server");
    // Both are atomic because the handler uses them on a server thread while the test thread sets
    // and reads them.
    std::atomic<bool> failing{true};
    std::atomic<int> broken{0};
    const std::string bundle = ReadText(server.folder() / "scripts.bundle");
    server.http().Get("/dev/scripts.bundle", [&](const httplib::Request& req, httplib::Response& res) {
        if (!failing) {
            server.content().ServeFileAt("scripts.bundle", req, res);
            return;
        }
        ++broken;
        // The reply announces the full size but delivers half of it, so the client can tell a
        // broken transfer from a short file.
        res.set_content_provider(bundle.size(), "application/octet-stream",
                                 [&bundle](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = bundle.size() / 2;
                                     if (offset < half) sink.write(bundle.data() + offset, half - offset);
                                     return false;  // the connection drops half way
                                 });
    });
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    ASSERT_TRUE(device->RunToRest());
    ASSERT_TRUE(device->PromptOpen());
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->PromptOpen(); })) << device->LogText();
    // The exact number is left open, since the download may try again by itself before it gives
    // up.
    EXPECT_GE(broken.load(), 1);
    EXPECT_EQ(device->PromptText(), kFailText);
    // The player can only try again here, because the content is not complete enough to go on.
    EXPECT_FALSE(device->PromptHasCancel());
    EXPECT_TRUE(device->log().Contains("downloadHadler DownloadFiles Error!"));
    EXPECT_FALSE(device->Entered());
    EXPECT_TRUE(CorruptCachedBundles(device->Cache()).empty());

    // The server has to be healthy before the prompt is answered, as the retry starts from that
    // answer.
    failing = false;
    device->Confirm();
    // The retry does not ask again: it downloads and enters the game.
    ASSERT_TRUE(device->StepUntil([&] { return device->Entered() || device->PromptOpen(); }))
        << device->LogText();
    EXPECT_FALSE(device->PromptOpen()) << device->PromptText();
    EXPECT_TRUE(device->LastProgressLine().ends_with("[100%]")) << device->LastProgressLine();
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); }))
        << device->LogText();
    EXPECT_TRUE(CorruptCachedBundles(device->Cache()).empty());
}

TEST(LauncherFailure, ACatalogThatDoesNotMatchItsHashIsNeverUsed) {
    Server server(Sample().v2 / "server");
    // This hash differs from the cached one, so the catalog is fetched, and it also differs from
    // the MD5 of the fetched catalog, so the result is rejected.
    WriteText(server.folder() / "catalog.hash", "0123456789abcdef0123456789abcdef");
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    ASSERT_TRUE(device->RunToRest());
    // A rejected catalog does not lead to a retry prompt. The game starts on the content it
    // already has.
    EXPECT_TRUE(device->Entered());
    EXPECT_EQ(server.Requests("/dev/catalog.json"), 1u);
    EXPECT_TRUE(device->log().Contains("downLoadHandler catalog hash mismatch!"));
    // The cached catalog is still the built-in copy, and the hash file names no new catalog.
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json"), ReadText(Sample().v1 / "aa" / "catalog.json"));
    EXPECT_FALSE(fs::exists(device->Cache() / "catalog.hash"));
    EXPECT_FALSE(fs::exists(device->Cache() / "catalog.json.download"));
    // Bundles are named by the catalog, so a rejected catalog must not lead to a single bundle
    // request.
    EXPECT_EQ(server.Requests(".bundle"), 0u);
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
        << device->LogText();
}

TEST(LauncherFailure, ACatalogThatCannotBeDownloadedPlaysTheContentAtHand) {
    Server server(Sample().v2 / "server");
    // The hash is still served, so the launcher learns that there is a new catalog and fails only
    // when it fetches it.
    fs::remove(server.folder() / "catalog.json");
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    ASSERT_TRUE(device->RunToRest());
    EXPECT_TRUE(device->Entered());
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json"), ReadText(Sample().v1 / "aa" / "catalog.json"));
    EXPECT_FALSE(fs::exists(device->Cache() / "catalog.json.download"));
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
        << device->LogText();
}

// A missing hash is handled differently from a missing catalog: the launcher cannot tell whether
// its content is current, so it asks for a retry and does not enter the game.
TEST(LauncherFailure, AnUnreadableRemoteHashOffersARetry) {
    Server server(Sample().v2 / "server");
    const std::string hash = ReadText(server.folder() / "catalog.hash");
    fs::remove(server.folder() / "catalog.hash");
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    ASSERT_TRUE(device->RunToRest());
    ASSERT_TRUE(device->PromptOpen()) << device->LogText();
    EXPECT_EQ(device->PromptText(), kFailText);
    EXPECT_FALSE(device->Entered());

    WriteText(server.folder() / "catalog.hash", hash);
    device->Confirm();
    // The retry repeats the hash check and then goes on to the usual question, now with the
    // server's version, 10000.2.
    ASSERT_TRUE(device->StepUntil([&] { return device->PromptOpen(); })) << device->LogText();
    EXPECT_NE(device->PromptText().find("10000.2"), std::string::npos) << device->PromptText();
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); }))
        << device->LogText();
}

// A content server that takes the ".hash" request and never answers: the fetch
// ends at its time limit and the player is offered a retry instead of a frozen view.
TEST(LauncherFailure, AStalledRemoteHashOffersARetry) {
    Server server(Sample().v2 / "server");
    std::atomic<bool> stalling{true};
    server.http().Get("/dev/catalog.hash", [&](const httplib::Request& req, httplib::Response& res) {
        while (stalling) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.content().ServeFileAt("catalog.hash", req, res);
    });
    server.Start();
    // Lets a held request go before the server stops.
    struct Release {
        // A reference, so the destructor reaches the flag the handler is polling. It also runs
        // when an assertion leaves the test early, where a plain statement at the end would be
        // skipped and the handler would loop on.
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{stalling};
    Folder data;
    DeviceOptions options{.data = data.path(),
                          .builtin = Sample().v1 / "aa",
                          .lookupUrls = {server.LookupUrl()},
                          .settings = {{"content.text_timeout_seconds", "1"}}};
    auto device = std::make_unique<Device>(options);
    ASSERT_TRUE(device->RunToRest()) << device->LogText();
    ASSERT_TRUE(device->PromptOpen()) << device->LogText();
    EXPECT_EQ(device->PromptText(), kFailText);
    EXPECT_FALSE(device->Entered());
    EXPECT_TRUE(device->log().Contains("the remote catalog hash cannot be read")) << device->LogText();

    stalling = false;
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->PromptOpen(); })) << device->LogText();
    EXPECT_NE(device->PromptText().find("10000.2"), std::string::npos) << device->PromptText();
}

TEST(LauncherFailure, UnreadableRuntimeDataIsReportedAndOffersARetry) {
    Server server(Sample().v1 / "server");
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    // The built-in folder comes with the device, so the file can be damaged only after Boot, and
    // it has to happen before RunToRest reads it. The good text is kept for the retry.
    const std::string settings = ReadText(device->Builtin() / "settings.json");
    WriteText(device->Builtin() / "settings.json", "{ broken");
    RecordingDevice::Install();  // the tracking event reaches the journal
    ASSERT_TRUE(device->RunToRest());
    ASSERT_TRUE(device->PromptOpen()) << device->LogText();
    EXPECT_EQ(device->PromptText(), kFailText);
    // The whole event is compared as text, including the Chinese description, so this source has
    // to stay UTF-8.
    EXPECT_TRUE(device->log().Contains(R"(device.Track(init, {"init_id":20,"init_desc":"热更新失败"}))"))
        << device->LogText();
    EXPECT_TRUE(device->log().Contains("dataHandler Status->Failed"));

    // The retry reads the runtime data again in the same process. A failed read must not be
    // remembered as the final answer.
    WriteText(device->Builtin() / "settings.json", settings);
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->PromptOpen(); })) << device->LogText();
    EXPECT_NE(device->PromptText().find("10000.1"), std::string::npos) << device->PromptText();
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
        << device->LogText();
}

TEST(LauncherFailure, RuntimeDataWithoutACatalogLocationPlaysTheContentAtHand) {
    Server server(Sample().v1 / "server");
    server.Start();
    Folder data;
    auto device = Boot(data, server);
    // This is valid JSON with an empty list. Unlike the broken file above, it counts as having no
    // remote content, so the game starts without a prompt.
    WriteText(device->Builtin() / "settings.json",
              R"({"version": 1, "buildTarget": "Linux", "contentVersion": "1.0.0", "catalogLocations": []})");
    ASSERT_TRUE(device->RunToRest()) << device->LogText();
    EXPECT_TRUE(device->Entered());
    // The address of the version record is derived from the catalog's address. Without a catalog
    // there is nothing to ask for.
    EXPECT_EQ(server.Requests("version.txt"), 0u);
    EXPECT_TRUE(device->log().Contains("names no catalog"));
}

}  // namespace
