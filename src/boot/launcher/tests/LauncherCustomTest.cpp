// The custom-downloader path, the launcher view as scripts use it, and the whole
// start from the entry scene.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>

#include "LauncherHarness.h"
#include "boot/launcher/CustomDownload.h"
#include "engine/core/Scene.h"
#include "resources/ResManager.h"

namespace {

using namespace launcher_test;

// A custom downloader that "downloads" over a few frames and then holds what it fetched.
class FakeDownloader : public Game::ICustomDownloader, public Common::Extend::ICustomBundleCache {
  public:
    // One run, moved forward only by being polled: the bytes grow inside CurrentSize, and a caller
    // that asks just IsDone would wait forever. It keeps a reference to its owner, which therefore
    // has to outlive it.
    class Run : public Game::ICustomDownloadResult {
      public:
        Run(FakeDownloader& owner, uint64_t total, bool succeed)
            : owner_(owner), total_(total), succeed_(succeed) {}
        bool IsDone() const override { return current_ >= total_; }
        // A failing run also counts up to its total. It is then done without success, which is how
        // the launcher sees a failed download.
        bool IsSuccess() const override { return IsDone() && succeed_; }
        uint64_t CurrentSize() const override {
            // Each poll adds a quarter of the total, but at least one byte so that tiny totals
            // finish too. A total of 10 goes 2, 4, 6, 8, 10; a total of 3 goes 1, 2, 3.
            current_ = std::min(total_, current_ + std::max<uint64_t>(1, total_ / 4));
            // The bundles count as held only once the run has finished well. After a failure they
            // are still missing, so a retry has something to fetch. Further polls insert the same
            // keys again, which changes nothing in a set.
            if (IsDone() && succeed_) owner_.held_.insert(owner_.pending_.begin(), owner_.pending_.end());
            return current_;
        }
        uint64_t TotalSize() const override { return total_; }

      private:
        FakeDownloader& owner_;
        uint64_t total_;
        bool succeed_;
        // Mutable because the interface declares CurrentSize const while this class advances in
        // it.
        mutable uint64_t current_ = 0;
    };

    std::shared_ptr<Game::ICustomDownloadResult> CreateDownload(
        std::vector<Game::CustomDownloadItem> items) override {
        uint64_t total = 0;
        pending_.clear();
        for (const auto& item : items) {
            total += item.size;
            // The key joins address and hash, so a bundle whose content changed under the same
            // address does not count as cached.
            pending_.insert(item.url + "#" + item.hash);
        }
        runs.push_back(items);
        // The run copies the succeed flag here. Changing it later affects the next run, not one
        // already under way.
        return std::make_shared<Run>(*this, total, succeed);
    }
    bool IsUrlCached(const std::string& url, const std::string& hash, uint32_t) override {
        return held_.count(url + "#" + hash) > 0;
    }
    // No file stands behind this path, so the tests that use this fake stop at entering the game
    // and do not wait for script output.
    std::string GetUrlCachedPath(const std::string& url, const std::string&) override { return url; }

    bool succeed = true;
    std::vector<std::vector<Game::CustomDownloadItem>> runs;

  private:
    std::set<std::string> pending_;
    std::set<std::string> held_;
};

class CustomPath : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<Server>(Sample().v2 / "server");
        // The version record has to be in place before the server starts and the device runs its
        // first check.
        WriteText(server_->folder() / "version.txt", VersionRecord("1.0.0", "0", "true"));
        server_->Start();
        DeviceOptions options{
            .data = data_.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server_->LookupUrl()}};
        device_ = std::make_unique<Device>(options);
    }
    void Install() {
        fake_ = std::make_shared<FakeDownloader>();
        device_->Launcher()->SetCustomDownloader(fake_);
        // The same object serves both sides: the launcher downloads through it, and the resource
        // manager asks it which bundles are held. With two separate objects, the check after the
        // download would still find everything missing.
        ResManager::Instance()->SetCustomDownloader(fake_);
    }
    // Members are destroyed in reverse order, so the device goes before the server it talks to and
    // the folder it writes in.
    Folder data_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Device> device_;
    std::shared_ptr<FakeDownloader> fake_;
};

TEST_F(CustomPath, DownloadsThroughTheCustomDownloaderAndChecksAgainWithoutAsking) {
    Install();
    ASSERT_TRUE(device_->RunToRest()) << device_->LogText();
    ASSERT_TRUE(device_->PromptOpen());
    // The custom path writes the size with one decimal.
    EXPECT_TRUE(std::regex_search(device_->PromptText(), std::regex(R"(\d+\.\dMB)")))
        << device_->PromptText();
    EXPECT_FALSE(std::regex_search(device_->PromptText(), std::regex(R"(\d+\.\d\dMB)")))
        << device_->PromptText();
    device_->Confirm();
    // Waiting for either outcome makes an unwanted second prompt fail at once in the checks below,
    // instead of running into the time limit.
    ASSERT_TRUE(device_->StepUntil([&] { return device_->Entered() || device_->PromptOpen(); }))
        << device_->LogText();
    EXPECT_TRUE(device_->Entered());
    EXPECT_FALSE(device_->PromptOpen());
    // This path keeps the decimal at the end, "[100.0%]", where the package's own download writes
    // "[100%]".
    EXPECT_TRUE(device_->LastProgressLine().ends_with("[100.0%]")) << device_->LastProgressLine();
    // Has to be an assertion, since the first run is indexed below.
    ASSERT_EQ(fake_->runs.size(), 1u);
    // The changed bundles, each from the content server with the catalog's hash, CRC and size.
    std::set<std::string> urls;
    for (const auto& item : fake_->runs[0]) {
        urls.insert(item.url);
        // 32 characters is the length of an MD5 in hex.
        EXPECT_EQ(item.hash.size(), 32u);
        EXPECT_NE(item.crc, 0u);
        EXPECT_GT(item.size, 0u);
        EXPECT_EQ(item.path, "");
    }
    EXPECT_EQ(urls, (std::set<std::string>{server_->ContentUrl() + "/scripts.bundle",
                                           server_->ContentUrl() + "/texts.bundle",
                                           server_->ContentUrl() + "/audio.bundle"}));
    EXPECT_EQ(server_->Requests(".bundle"), 0u);  // the package fetched nothing itself
}

TEST_F(CustomPath, AFailedRunOffersARetryThatDoesNotAskAgain) {
    Install();
    fake_->succeed = false;
    ASSERT_TRUE(device_->RunToRest());
    ASSERT_TRUE(device_->PromptOpen());
    device_->Confirm();
    // The text checked next tells this prompt from the question about the size, which was answered
    // just before.
    ASSERT_TRUE(device_->StepUntil([&] { return device_->PromptOpen(); })) << device_->LogText();
    EXPECT_EQ(device_->PromptText(), "The download failed. Try again?");
    EXPECT_TRUE(device_->log().Contains("downloadHadler DownloadFiles Error!"));
    // Has to be set before the prompt is confirmed, because the new run copies the flag when it is
    // created.
    fake_->succeed = true;
    device_->Confirm();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->Entered() || device_->PromptOpen(); }))
        << device_->LogText();
    EXPECT_TRUE(device_->Entered()) << device_->PromptText();
    EXPECT_EQ(fake_->runs.size(), 2u);
}

// Install is left out on purpose: the version record is the same as in the other tests, and the
// launcher has to fall back to the package's download instead of stopping.
TEST_F(CustomPath, WithoutACustomDownloaderThePackageDownloads) {
    ASSERT_TRUE(device_->RunToRest());
    EXPECT_TRUE(device_->log().Contains("the custom downloader is not available"));
    ASSERT_TRUE(device_->PromptOpen());
    device_->Confirm();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->ScriptPrinted("Main: Init, content version 2"); }))
        << device_->LogText();
    EXPECT_EQ(server_->Requests("scripts.bundle"), 1u);
}

// ---- the view and the start ----

class LauncherView : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<Server>(Sample().v1 / "server");
        server_->Start();
        DeviceOptions options{
            .data = data_.path(), .builtin = Sample().v1 / "aa", .lookupUrls = {server_->LookupUrl()}};
        device_ = std::make_unique<Device>(options);
    }
    Folder data_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Device> device_;
};

TEST_F(LauncherView, ScriptsHideAndShowTheViewAndSetItsText) {
    Game::GameLauncher* launcher = device_->Launcher();
    ASSERT_TRUE(launcher->updater);
    // Shown explicitly, so the test does not depend on the state the view starts in.
    launcher->Show();
    EXPECT_FALSE(launcher->IsHide());
    launcher->SetNewProgressMsg("Loading the lobby");
    EXPECT_EQ(device_->ProgressText(), "Loading the lobby");
    launcher->Hide();
    EXPECT_TRUE(launcher->IsHide());
    // A message sent while the view is hidden is dropped, not kept for later: the old text is
    // still there.
    launcher->SetNewProgressMsg("not while hidden");
    EXPECT_EQ(device_->ProgressText(), "Loading the lobby");
    launcher->Reset();
    EXPECT_FALSE(launcher->IsHide());
    EXPECT_EQ(device_->ProgressText(), "");
    EXPECT_FLOAT_EQ(device_->Progress(), 0.0f);
}

TEST_F(LauncherView, EnterGameRestartsTheScriptsEvenWithNothingToRelease) {
    ASSERT_TRUE(device_->RunToGame());
    ASSERT_TRUE(device_->StepUntil([&] { return device_->ScriptPrinted("Main: Init, content version 1"); }));
    // The first start has already logged this line, so only a count that grows proves a second
    // start.
    const size_t before = device_->log().Count("lua: Main: Awake");
    device_->Launcher()->EnterGame(false);
    ASSERT_TRUE(device_->StepUntil([&] { return device_->log().Count("lua: Main: Awake") > before; }))
        << device_->LogText();
    // One entry comes from the normal start, the other from the direct call above.
    EXPECT_EQ(device_->Launcher()->EnterGameCount(), 2);
}

TEST_F(LauncherView, TheEntrySceneStartsTheWholeChain) {
    // Nothing here calls RunToRest or RunToGame. Loading the scene with its GameEntry component is
    // what sets the chain going.
    auto scene = engine::SceneManager::LoadSceneFromJson(
        R"({"name": "Entry", "objects": [{"name": "GameEntry", "components": [{"type": "GameEntry"}]}]})");
    ASSERT_TRUE(scene) << scene.error();
    ASSERT_TRUE(device_->StepUntil([&] {
        // The first run offers the audio bundle, so the prompt has to be answered while stepping
        // or the chain would stand still.
        if (device_->PromptOpen()) device_->Confirm();
        return device_->ScriptPrinted("Main: Init, content version 1");
    })) << device_->LogText();
    EXPECT_EQ(device_->Launcher()->EnterGameCount(), 1);
    EXPECT_EQ(server_->Requests("getUrl4codeAndType"), 1u);
}

}  // namespace

// ---- the framework's own custom downloader, end to end ----

namespace {

using namespace launcher_test;

class BuiltInCustomPath : public ::testing::Test {
  protected:
    // The server is prepared but not started, so a test can still register its own handlers before
    // it calls Boot.
    void SetUp() override {
        server_ = std::make_unique<Server>(Sample().v2 / "server");
        WriteText(server_->folder() / "version.txt", VersionRecord("1.0.0", "0", "true"));
    }
    void Boot() {
        server_->Start();
        StartDevice();
    }
    void StartDevice() {
        // The old device has to be gone before the new one is built. Assigning directly would
        // construct the new one first, and two devices would share one data folder for a moment.
        device_.reset();
        DeviceOptions options{.data = data_.path(),
                              .builtin = Sample().v1 / "aa",
                              .lookupUrls = {server_->LookupUrl()},
                              .customDownloader = true};
        device_ = std::make_unique<Device>(options);
    }
    // The custom cache's files of a bundle ("<name>/<hash>.bundle").
    std::vector<fs::path> CustomFiles(const std::string& name) const {
        // With the error code, a bundle folder that does not exist yields an empty list instead of
        // an exception. The retry test counts on that.
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(device_->Cache() / name, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".bundle") out.push_back(entry.path());
        return out;
    }
    Folder data_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<Device> device_;
};

TEST_F(BuiltInCustomPath, DownloadsIntoTheCustomCacheAndTheGameReadsItFromThere) {
    Boot();
    ASSERT_TRUE(device_->RunToGame()) << device_->LogText();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->ScriptPrinted("Main: Init, content version 2"); }))
        << device_->LogText();
    EXPECT_TRUE(device_->log().Contains("Download Completed!!"));
    EXPECT_TRUE(device_->LastProgressLine().ends_with("[100.0%]")) << device_->LastProgressLine();
    for (const char* name : {"scripts", "texts", "audio"}) {
        EXPECT_EQ(server_->Requests(std::string("/dev/") + name + ".bundle"), 1u) << name;
        EXPECT_EQ(CustomFiles(name).size(), 1u) << name;
    }
    EXPECT_TRUE(fs::exists(device_->Cache() / "CustomCached.txt"));
    EXPECT_TRUE(device_->log().Contains("Redirect Path->" + device_->Cache().generic_string() + "/scripts/"))
        << device_->LogText();

    // A restart with the cache intact downloads nothing and plays the same content.
    server_->ClearRequests();
    // StartDevice and not Boot, because the server is already running.
    StartDevice();
    ASSERT_TRUE(device_->RunToGame()) << device_->LogText();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->ScriptPrinted("Main: Init, content version 2"); }))
        << device_->LogText();
    EXPECT_EQ(server_->Requests(".bundle"), 0u);
}

TEST_F(BuiltInCustomPath, AFileThatKeepsFailingOffersTheRetryAndTheRetryFinishes) {
    // The first five requests for the scripts bundle fail: its first attempt and all retries.
    auto failures = std::make_shared<std::atomic<int>>(5);
    const fs::path scripts = server_->folder() / "scripts.bundle";
    // The handler runs on the server's threads and stays registered after the test body has
    // returned, so it holds the counter and the path by value.
    server_->http().Get("/dev/scripts.bundle", [failures, scripts](const httplib::Request&, httplib::Response& res) {
        // fetch_sub returns the value before the subtraction: requests one to five see 5, 4, 3, 2,
        // 1 and fail, the sixth sees 0 and gets the file.
        if (failures->fetch_sub(1) > 0) {
            res.status = 503;
            return;
        }
        res.set_content(ReadText(scripts), "application/octet-stream");
    });
    Boot();
    ASSERT_TRUE(device_->RunToRest()) << device_->LogText();
    ASSERT_TRUE(device_->PromptOpen());
    device_->Confirm();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->PromptOpen(); })) << device_->LogText();
    EXPECT_EQ(device_->PromptText(), "The download failed. Try again?");
    EXPECT_TRUE(device_->log().Contains("Download Failed Count->"));
    // All five failures are used up before the prompt appears, so the first request after the
    // retry succeeds.
    EXPECT_EQ(server_->Requests("/dev/scripts.bundle"), 5u);
    // A failed download must leave no bundle file behind that a later start could take for a
    // finished one.
    EXPECT_TRUE(CustomFiles("scripts").empty());
    device_->Confirm();
    ASSERT_TRUE(device_->StepUntil([&] { return device_->ScriptPrinted("Main: Init, content version 2"); }))
        << device_->LogText();
    EXPECT_EQ(CustomFiles("scripts").size(), 1u);
}

}  // namespace
