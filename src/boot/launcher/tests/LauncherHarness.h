#pragma once
// Test support for the launcher: the sample content built once per process, a
// content server (with the server lookup) on 127.0.0.1, and a "device": an
// engine on a data folder whose streaming assets hold the built-in content.
// A device can be torn down and made again on the same folder (a restart).
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/TempDir.h"
#include "boot/launcher/GameLauncher.h"
#include "content/ContentSignature.h"
#include "content/server/ContentServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace launcher_test {

namespace fs = std::filesystem;

// The sample game packed twice: v1 (the build) and v2 (sample/v2 laid over it).
struct SampleBuild {
    fs::path root;
    fs::path v1;  // v1/aa (built-in), v1/server
    fs::path v2;
};
const SampleBuild& Sample();
// The same, with every catalog and version record signed by SampleKey().
const SampleBuild& SignedSample();
const content::SigningKey& SampleKey();

// A fresh temporary folder, removed with the object.
using Folder = base::testing::TempDir;

void WriteText(const fs::path& path, std::string_view text);
// A version record like the sample's, with the given application version, force
// mode and custom-downloader switch. An empty `delCache` leaves "del_cache" out.
std::string VersionRecord(std::string_view appVer, std::string_view forceUpdate = "0",
                          std::string_view customDownloader = "false", std::string_view resVer = "2",
                          std::string_view enableUpdate = "true", std::string_view delCache = "false");
std::string ReadText(const fs::path& path);
void CopyTree(const fs::path& from, const fs::path& to);

// A copy of a packed server folder, served with the server lookup.
class Server {
  public:
    static constexpr const char* kAccessCode = "00000000-1111-2222-3333-444444444444";

    explicit Server(const fs::path& serverFolder);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The served copy (may be changed at any time).
    const fs::path& folder() const { return folder_.path(); }
    // Routes added before Start() win over the files.
    httplib::Server& http() { return server_->http(); }
    content::server::ContentServer& content() { return *server_; }
    void Start();
    void Stop();

    std::string BaseUrl() const { return server_->BaseUrl(); }
    std::string LookupUrl() const;
    // Where the lookup sends players of the default platform.
    std::string ContentUrl() const { return BaseUrl() + "/dev"; }

    // Requests whose path contains `part`, and every path seen, in order.
    size_t Requests(std::string_view part) const;
    std::vector<std::string> Paths() const;
    void ClearRequests();

  private:
    Folder folder_;
    std::unique_ptr<content::server::ContentServer> server_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

struct DeviceOptions {
    fs::path data;     // the device's data folder (kept across restarts)
    fs::path builtin;  // a packed "aa" folder to install as built-in content (empty: keep what is there)
    std::vector<std::string> lookupUrls;
    std::vector<std::pair<std::string, std::string>> settings;
    // Installs the framework's custom bundle downloader, as the app does.
    bool customDownloader = false;
};

// One run of the application on a data folder.
class Device {
  public:
    explicit Device(DeviceOptions options);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    engine::Engine& engine() { return *engine_; }
    Game::GameLauncher* Launcher();
    fs::path Persistent() const { return options_.data / "PersistentData"; }
    fs::path Cache() const { return Persistent() / "ContentCache"; }
    fs::path Streaming() const { return options_.data / "StreamingAssets"; }
    // The built-in content folder ("<streaming assets>/aa").
    fs::path Builtin() const { return Streaming() / "aa"; }

    // Steps frames until `done` holds or `seconds` of wall time pass. True when done.
    bool StepUntil(const std::function<bool()>& done, double seconds = 30);
    void Steps(int frames);
    // Starts the chain as the entry does and runs it until the launcher entered the
    // game or a prompt is open.
    bool RunToRest(double seconds = 30);
    // The same, confirming every download prompt, until the launcher entered the game.
    bool RunToGame(double seconds = 30);
    bool Entered() const;

    // The open prompt.
    bool PromptOpen() const;
    std::string PromptText() const;
    bool PromptHasCancel() const;
    void Confirm();
    void Cancel();

    // The launcher view, and every progress text it showed, one per frame that changed it.
    std::string ProgressText() const;
    float Progress() const;
    // The launcher's log label: the last non-empty progress text.
    std::string LastProgressLine() const;
    const std::vector<std::string>& ProgressTexts() const { return progress_; }

    const engine::LogCapture& log() const { return *log_; }
    // The whole log of this run, one line per entry (for failure messages).
    std::string LogText() const;
    // Lines the scripts printed ("lua: " + text).
    bool ScriptPrinted(std::string_view text) const;

  private:
    void Record();

    DeviceOptions options_;
    std::unique_ptr<engine::LogCapture> log_;
    std::unique_ptr<engine::Engine> engine_;
    engine::FrameHook poll_;
    std::vector<std::string> progress_;
};

// The verified bundle files ("<name>/<hash>/__data") below `cache` whose bytes
// do not have the MD5 their folder names.
std::vector<std::string> CorruptCachedBundles(const fs::path& cache);

}  // namespace launcher_test
