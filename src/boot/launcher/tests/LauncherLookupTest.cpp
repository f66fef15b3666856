// The download-server lookup: endpoints that answer, fail, time out or talk nonsense.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LauncherHarness.h"
#include "define/GameDefine.h"
#include "engine/core/Prefs.h"
#include "net/AES.h"

namespace {

using namespace launcher_test;

// Endpoints of a lookup service that misbehaves in every way, on 127.0.0.1.
class Endpoints {
  public:
    // The routes are registered before the listening thread starts, and the constructor returns
    // only once the server is running, so Url() gives a usable address from then on.
    Endpoints() {
        Serve("/sunkettle/fail", 500, "down");
        Serve("/sunkettle/garbage", 200, "<html>not json");
        // The "data" member is a string that itself holds JSON, hence the escaped quotes: a reader
        // has to parse twice to reach updateUrl, which is empty here.
        Serve("/sunkettle/empty", 200, R"({"code":200,"data":"{\"updateUrl\":\"\"}"})");
        Serve("/sunkettle/nodata", 200, R"({"code":200,"message":"nothing"})");
        Serve("/sunkettle/debug", 200,
              R"({"code":200,"data":"{\"updateUrl\":\"https://hot.test/tally_online_hotupdate\"}"})");
        Serve(
            "/device/resource", 200,
            Cipher(
                R"({"code":0,"data":{"resourceVersion":"12","server":{"address":"http://127.0.0.1","port":"1","path":"res"}}})"));
        Serve("/device/noserver", 200, Cipher(R"({"code":0,"data":{"resourceVersion":"12"}})"));
        Serve("/device/garbage", 200, "not enciphered");
        // Accepts the request and answers nothing until the endpoints go.
        http_.Get("/sunkettle/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // The wait gives up the mutex while it sleeps, so the destructor can set the flag. The
            // predicate also covers a request that arrives after the flag was set: it returns at
            // once.
            released_.wait(lock, [this] { return stopping_; });
            res.status = 503;
        });
        // An idle kept-alive connection is dropped after a second, so it does not hold up the join
        // in the destructor for long.
        http_.set_keep_alive_timeout(1);
        // The system picks a free port, so test processes running side by side do not collide.
        // Binding happens before the thread starts, so port_ is never written while another thread
        // runs.
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The stalled handlers have to be released before the join: listen_after_bind() returns only
    // when its request handlers are done, so one still waiting would hang the test here.
    ~Endpoints() {
        {
            // Setting the flag under the mutex means a handler either sees it before sleeping or
            // is already asleep when the notification comes; no wakeup is lost.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        http_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Serve(const std::string& path, int status, std::string body) {
        // Status and body are captured by value because the handler runs long after Serve() has
        // returned.
        http_.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    static std::string Cipher(const std::string& json) { return Common::Utils::AES::Encrypt(json).value(); }

    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
};

// A release build for Android: the platform entry says isDebug "false", platform "android".
const char* const kReleaseAndroid = R"(Version = {
    app_ver = "1.0.0", res_ver = "1", enable_update = "true", platform = "android_release",
    platform_list = { android_release = { platform = "android", isDebug = "false", }, },
})";

// Nothing listens there.
const char* kDead = "http://127.0.0.1:1/sunkettle/ServerLink/server/getUrl4codeAndType?code=x&type=all";

// One start of the launcher. The "@" words stand in for addresses that are known only at run time,
// since the servers choose their ports when they start.
struct LookupCase {
    const char* name;
    std::vector<std::string> endpoints;  // "@real" is the content server's own lookup, "@dead" nothing
    bool storedBefore;                   // CDN_URL holds the real content URL from an earlier run
    std::string expected;                // "@real" the real content URL, "@none" empty, else a literal
    // Whether the content server's own lookup gets a request. False in a row that lists "@real"
    // shows that the lookup ended at an earlier endpoint.
    bool realAsked;
    const char* localRecord = nullptr;  // the build's version record (nullptr: the sample's)
};
// Test names in ctest read as the case's name.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheContentServerOrKeepsTheLastOne) {
    const LookupCase& c = GetParam();
    // The servers and the data folder are declared before the device, so they are destroyed after
    // it and stay reachable for as long as it lives.
    Endpoints endpoints;
    Server server(Sample().v1 / "server");
    server.Start();
    // Any entry without one of the two "@" words is taken as a path on the misbehaving endpoints.
    auto resolve = [&](const std::string& e) {
        if (e == "@real") return server.LookupUrl();
        if (e == "@dead") return std::string(kDead);
        return endpoints.Url(e);
    };
    Folder data;
    DeviceOptions options{.data = data.path(), .builtin = Sample().v1 / "aa"};
    for (const auto& e : c.endpoints) options.lookupUrls.push_back(resolve(e));
    // A debug build swaps the production host for the test server's address.
    options.settings = {{"launcher.hotupdate_host", "hot.test"},
                        {"launcher.test_hotupdate_address", "127.0.0.1:1"}};
    auto device = std::make_unique<Device>(options);
    // The folder is known only through the device, so the record is replaced after construction,
    // but before RunToRest() makes the launcher read it.
    if (c.localRecord) WriteText(device->Builtin() / "version.txt", c.localRecord);
    if (c.storedBefore) engine::Prefs::SetString("CDN_URL", server.ContentUrl());
    // Short limits keep the stalled case to about a second; the elapsed-time check at the end
    // relies on the lookup limit.
    device->Launcher()->SetTimeouts({.lookup = 1, .version = 1});

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device->RunToRest()) << device->LogText();
    const std::string want = c.expected == "@real"   ? server.ContentUrl()
                             : c.expected == "@none" ? ""
                                                     : c.expected;
    EXPECT_EQ(Game::GameDefine::ASSETS_CDN_URL(), want) << device->LogText();
    const std::string stored = c.storedBefore ? server.ContentUrl() : "";
    // A lookup that yields an address overwrites CDN_URL; one that yields none must leave it
    // alone. With "@none" and nothing stored, both sides are empty strings.
    EXPECT_EQ(engine::Prefs::GetString("CDN_URL"), want.empty() ? stored : want);
    EXPECT_EQ(server.Requests("getUrl4codeAndType") > 0, c.realAsked);
    // Logged URLs never carry the access code.
    EXPECT_FALSE(device->log().Contains(Server::kAccessCode));
    // The masked form can appear only where the real lookup was asked, so the other rows skip this
    // check.
    if (c.realAsked) {
        EXPECT_TRUE(device->log().Contains("getUrl4codeAndType?code=****&type=all"));
    }
    // The name is turned into a std::string so that the text is compared and not the pointer. The
    // bound lies a little under the one-second limit to allow for timer slack; a shorter run would
    // mean the launcher never waited for the stalled endpoint.
    if (c.name == std::string("StalledEndpointTimesOut")) {
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launcher, Lookup,
    ::testing::Values(
        LookupCase{"FirstEndpointAnswers", {"@real"}, false, "@real", true},
        LookupCase{"RefusedEndpointTriesTheNext", {"@dead", "@real"}, false, "@real", true},
        LookupCase{"HttpErrorTriesTheNext", {"/sunkettle/fail", "@real"}, false, "@real", true},
        LookupCase{"StalledEndpointTimesOut", {"/sunkettle/stall", "@real"}, false, "@real", true},
        // An answer that cannot be read ends the lookup: no further endpoint, the stored value stays.
        LookupCase{"GarbageKeepsTheStoredServer", {"/sunkettle/garbage", "@real"}, true, "@real", false},
        LookupCase{"EmptyUpdateUrlKeepsTheStoredServer", {"/sunkettle/empty", "@real"}, true, "@real", false},
        LookupCase{"NoPayloadWithoutStoredServer", {"/sunkettle/nodata"}, false, "@none", false},
        LookupCase{"NoNetworkAndNothingStored", {"@dead"}, false, "@none", false},
        LookupCase{"NoNetworkUsesTheStoredServer", {"@dead"}, true, "@real", false},
        LookupCase{"DebugBuildUsesTheTestServer",
                   {"/sunkettle/debug"},
                   false,
                   "https://127.0.0.1:1/qpv_tally_test_hotupdate/dev",
                   false},
        // A release build keeps the answer as it is and adds its platform entry's platform.
        LookupCase{"ReleaseBuildKeepsTheUrl",
                   {"/sunkettle/debug"},
                   false,
                   "https://hot.test/tally_online_hotupdate/android",
                   false,
                   kReleaseAndroid},
        LookupCase{"DeviceResourceEndpoint", {"/device/resource"}, false, "http://127.0.0.1:1/res/12", false},
        LookupCase{"DeviceResourceWithoutServer", {"/device/noserver"}, true, "@real", false},
        LookupCase{"DeviceResourceGarbage", {"/device/garbage", "@real"}, true, "@real", false}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(LookupOff, WithUpdatesOffNoRequestIsSent) {
    Server server(Sample().v1 / "server");
    server.Start();
    Folder data;
    DeviceOptions options{
        .data = data.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
    auto device = std::make_unique<Device>(options);
    // The last argument switches updates off in the build's own record, so the decision has to be
    // made before any network access.
    WriteText(device->Builtin() / "version.txt", VersionRecord("1.0.0", "0", "false", "1", "false"));
    ASSERT_TRUE(device->RunToRest());
    EXPECT_TRUE(device->Entered());
    EXPECT_EQ(Game::GameDefine::ASSETS_CDN_URL(), "");
    // The server is up and its lookup URL is configured, so an empty list means the launcher chose
    // not to ask. It covers every path, not just the lookup.
    EXPECT_TRUE(server.Paths().empty());
    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
        << device->LogText();
}

// A first run without network stores nothing; a run with network stores the
// answer; a run after that without network updates from the stored server.
TEST(LookupAcrossRuns, TheLastAnswerIsRememberedForOfflineStarts) {
    Server server(Sample().v2 / "server");
    server.Start();
    // The three boots share this folder, and each device is destroyed at the end of its block
    // before the next one starts, as with real restarts.
    Folder data;
    auto boot = [&](std::vector<std::string> endpoints, bool install) {
        DeviceOptions options{.data = data.path(), .lookupUrls = std::move(endpoints)};
        // Only the first boot installs the built-in content; the later ones find it in the shared
        // folder.
        if (install) options.builtin = Sample().v1 / "aa";
        auto device = std::make_unique<Device>(options);
        device->Launcher()->SetTimeouts({.lookup = 1, .version = 1});
        return device;
    };
    {
        auto device = boot({kDead}, true);
        ASSERT_TRUE(device->RunToRest());
        EXPECT_TRUE(device->Entered());
        // HasKey is stricter than comparing the value: an empty string stored by the failed lookup
        // would also fail here.
        EXPECT_FALSE(engine::Prefs::HasKey("CDN_URL"));
    }
    {
        auto device = boot({server.LookupUrl()}, false);
        ASSERT_TRUE(device->RunToRest());
        EXPECT_EQ(engine::Prefs::GetString("CDN_URL"), server.ContentUrl());
        ASSERT_TRUE(device->PromptOpen());  // the changed content is offered; not taken this run
    }
    {
        auto device = boot({kDead}, false);
        ASSERT_TRUE(device->RunToRest()) << device->LogText();
        EXPECT_EQ(Game::GameDefine::ASSETS_CDN_URL(), server.ContentUrl());
        ASSERT_TRUE(device->PromptOpen()) << device->LogText();
        // The lookup is dead in this run, so reaching version 2 proves that the download itself
        // went to the remembered server.
        device->Confirm();
        ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); }))
            << device->LogText();
    }
}

}  // namespace
