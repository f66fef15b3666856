#pragma once
// Game::GameLauncher: the hot update, from the entry scene to the scripts.
//
//   GameLauncher::Instance()->CheckUpdate();   // the entry behaviour's second frame
//
// The chain, each step a routine on the persistent routine runner
// (Common::Utils::CoroutineController), with the launcher as the owner of every
// content operation (ResManager::AUnload(launcher) in EnterGame releases them):
//
//   CheckUpdate -> CheckCDN (server lookup, GetDownloadServerUrl)
//               -> CheckContentPackage (built-in catalog, cache check, package start,
//                  scheduler, texts) -> LoadRuntimeData -> CheckVersion (server's
//                  version record: store prompt, downgrade, or go on)
//               -> CheckCatalog (remote hash vs cached) -> DownloadCatalogs -> UpdateCatalogs
//               -> CheckUpdateHandler -> GetDownloadSize -> DownloadFiles -> CheckUpdateHandler ...
//               -> EnterGame (release, reload texts, LuaManager::RestartLua)
//
// Failures end in a prompt or in the game, never in a launcher that waits with
// nothing to do. A check that fails or cannot be verified (a version record,
// remote hash or catalog that cannot be had whole, is too large, is late, does
// not match its hash or signature, or is not a valid catalog) keeps the content
// that last verified: the installed catalog (catalog.json with its catalog.hash
// in the content cache, see LauncherCache::IsInstalledPair) is loaded and the
// game starts with it; only without one does the built-in content play. Runtime
// data or a size query that cannot be read, and a remote hash that cannot be read
// while nothing is installed, offer the download-failure prompt, whose confirm
// starts CheckUpdate again.
//
// Every server text has a size limit and a time limit (LauncherSettings, and the
// package's content.max_catalog_bytes), and a transfer counts only when it ended
// whole (HTTPManager::Completed), whatever its status code said.
//
// Crash safety: the version record and the catalog are downloaded to temporary
// files and renamed into place only when complete; the catalog, its signature and
// its hash file replace the installed ones only once the catalog verified, so the
// pair in the cache is always the last verified catalog. Bundles go through the
// content package's cache, which counts a bundle only once verified. A start after
// an interrupted update finds a catalog with missing bundles (or a pair that does
// not match) and finishes the update; nothing verified is fetched again.
//
// Main thread only. The sources follow the chain: GameLauncher.cpp (life cycle,
// view, start and EnterGame), LauncherLookup.cpp, LauncherPackage.cpp,
// LauncherVersion.cpp, LauncherCatalog.cpp, LauncherDownload.cpp, and the helpers
// they share in LauncherSteps.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/UpdateView.h"
#include "boot/launcher/CustomDownload.h"
#include "common/UGlobalSingleton.h"
#include "content/AsyncOperation.h"
#include "content/ContentCatalog.h"
#include "content/ResourceLocation.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "net/HTTPManager.h"
#include "resources/ResManager.h"

namespace content {
class Package;
}
namespace Framework::Lua {
struct LuaHostServices;
}

namespace Game {

class GameLauncher : public Common::Template::UGlobalSingleton<GameLauncher> {
    STOREY_COMPONENT(GameLauncher)

  public:
    // How long the server lookup and the version download may take (seconds).
    struct Timeouts {
        int lookup = 5;
        int version = 5;
    };

    GameLauncher();
    ~GameLauncher() override;

    // The launcher view, made by Init().
    std::shared_ptr<UpdateView> updater;

    // The launcher's start: shows and clears the view, then looks the content server
    // up (first run of the process), enters the game (updates switched off), or
    // checks the content.
    void CheckUpdate();
    // Shows the launcher view and clears it.
    void Reset();
    void Show();
    void Hide();
    // True when the view is not active (or gone).
    bool IsHide() const;
    // Sets the view's progress text while the view is active.
    void SetNewProgressMsg(const std::string& msg);
    // Leaves the launcher: releases its content operations, reloads the texts and
    // restarts the scripts. `realy` has no effect.
    void EnterGame(bool realy = false);

    // The custom bundle downloader (none by default: the package path is taken).
    void SetCustomDownloader(std::shared_ptr<ICustomDownloader> downloader) {
        customDownloader_ = std::move(downloader);
    }
    ICustomDownloader* CustomDownloader() const { return customDownloader_.get(); }

    void SetTimeouts(Timeouts timeouts) { timeouts_ = timeouts; }
    const Timeouts& timeouts() const { return timeouts_; }

    // How often EnterGame ran.
    int EnterGameCount() const { return enterGameCount_; }

    // The bundle download as it stands, in bytes, for views beside the launcher's own
    // (the terminal): `started` counts the downloads begun so far, `running` is true
    // while one is under way.
    struct DownloadProgress {
        uint64_t started = 0;
        bool running = false;
        double done = 0;
        double total = 0;
    };
    const DownloadProgress& downloadProgress() const { return downloadProgress_; }
    // Why the last check or download failed (the text behind the failure prompt, with
    // the system's reason and the file where there is one); "" when none has failed
    // since the last download began.
    const std::string& LastFailure() const { return lastFailure_; }

    // The stored setting that keeps the last looked-up content server.
    static constexpr const char* kCdnUrlKey = "CDN_URL";

    // Fills the entry's launcher hook (Game::LauncherHook) with this launcher, for
    // the current engine. The app calls it once its engine exists.
    static void InstallHook();
    // Fills the Lua host's launcher slot: the bar follows the script start-up.
    static void InstallHostServices(Framework::Lua::LuaHostServices& services);

  protected:
    void Init() override;
    void OnDestroy() override;

  private:
    // ---- lookup ----
    engine::Routine CheckCDN();
    engine::Routine GetDownloadServerUrl(int index, HTTPManager::Table form);
    // ---- checks ----
    engine::Routine CheckContentPackage();
    engine::Routine LoadRuntimeData();
    void CheckVersion(const content::RuntimeData& runTimeData);
    engine::Routine CheckCatalog(content::RuntimeData runTimeData);
    void DownloadCatalogs(const std::string& url, const std::string& cachePath,
                          const std::string& remoteHash);
    // Puts a downloaded catalog that verified in place of the installed one: the
    // catalog, its signature (when it has one) and then its hash file.
    bool InstallCatalog(const std::string& download, const std::string& cachePath, const std::string& remoteHash);
    // Plays the content that last verified: the installed catalog at `cachePath`
    // (when its pair is whole and, for signed content, it verifies) replaces the
    // locators, then EnterGame. `why` goes to the log. Without an installed
    // catalog (or with an empty path) the content at hand plays.
    engine::Routine PlayInstalled(std::string cachePath, std::string why);
    // The same, started on the runner from a callback.
    void PlayInstalledLater(const std::string& cachePath, const std::string& why);
    // True when an installed catalog at `cachePath` can be played.
    bool HasPlayableInstall(const std::string& cachePath) const;
    engine::Routine UpdateCatalogs(std::string cachePath);
    // ---- downloads ----
    engine::Routine CheckUpdateHandler(bool ignoreHint);
    engine::Routine GetDownloadSize(ResManager::KeyList keys, bool ignoreHint);
    engine::Routine GetDownloadSize(content::LocationList keyList, bool ignoreHint);
    engine::Routine DownloadFiles(ResManager::KeyList keys, float totalSize);
    engine::Routine DownloadFiles(content::LocationList keyList, float totalSize);

    // Starts a routine on the persistent runner; kept so the launcher can stop it.
    void Start(engine::Routine routine);
    // The download-failure prompt whose confirm starts CheckUpdate again.
    void OfferRetry(const std::string& why);
    // The content package, created when none runs yet.
    content::Package* EnsurePackage();
    // Empties the content cache folder (an installed application newer than the content).
    void ClearContentCache();
    void SetProgressText(const std::string& text);
    void SetProgress(double percent);
    // downloadProgress() and LastFailure() around one bundle download.
    void BeginDownloadProgress(double total);
    void EndDownloadProgress(bool succeeded, const std::string& failure);

    std::string catalogText;
    content::AsyncOperationHandle updateHandler;

    std::unique_ptr<content::Package> ownedPackage_;
    std::shared_ptr<ICustomDownloader> customDownloader_;
    std::vector<engine::RoutineHandle> routines_;
    Timeouts timeouts_;
    int enterGameCount_ = 0;
    DownloadProgress downloadProgress_;
    std::string lastFailure_;
};

}  // namespace Game
