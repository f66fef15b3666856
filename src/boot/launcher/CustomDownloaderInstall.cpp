/*
 * Connects the framework downloader to the two places that use it: the resource manager gets a
 * bundle cache, and the launcher gets an adapter that turns its item list into one downloader run.
 * Both slots are filled at once where their owners exist. The launcher hook is then wrapped so
 * that they are checked again before each launcher start.
 */
#include "boot/launcher/CustomDownloaderInstall.h"

#include <utility>

#include "boot/LauncherHook.h"
#include "boot/download/Downloader.h"
#include "boot/launcher/GameLauncher.h"
#include "resources/ResManager.h"

namespace Game {

namespace {

class BuiltInDownloadResult final : public ICustomDownloadResult {
  public:
    explicit BuiltInDownloadResult(Common::Utils::DownloadResult run) : run_(std::move(run)) {}
    bool IsDone() const override { return run_.IsDone(); }
    bool IsSuccess() const override { return run_.IsSuccess(); }
    uint64_t CurrentSize() const override { return run_.CurrentSize(); }
    uint64_t TotalSize() const override { return run_.TotalSize(); }

  private:
    Common::Utils::DownloadResult run_;
};

// Sets the downloader where none is set yet.
void Fill(GameLauncher* launcher) {
    // The two slots are tested separately, so a null launcher skips only its own half.
    if (ResManager* resources = ResManager::Instance(); resources && !resources->CustomDownloader())
        resources->SetCustomDownloader(std::make_shared<Common::Utils::DownloaderBundleCache>());
    if (launcher && !launcher->CustomDownloader())
        launcher->SetCustomDownloader(std::make_shared<BuiltInCustomDownloader>());
}

}  // namespace

std::shared_ptr<ICustomDownloadResult> BuiltInCustomDownloader::CreateDownload(std::vector<CustomDownloadItem> items) {
    std::vector<std::shared_ptr<Common::Utils::DownloadItem>> downloads;
    downloads.reserve(items.size());
    for (CustomDownloadItem& item : items)
        downloads.push_back(std::make_shared<Common::Utils::DownloadItem>(item.url, std::move(item.path),
                                                                        std::move(item.hash), item.crc, item.size));
    return std::make_shared<BuiltInDownloadResult>(Common::Utils::Downloader::CreateDownload(std::move(downloads)));
}

void InstallCustomDownloader() {
    Fill(GameLauncher::InstanceIfExists());
    LauncherHook& hook = LauncherHook::Current();
    if (!hook.Installed()) return;  // no launcher in this engine (InstallHook fills the slot)
    // The capture takes the old callback out before the new lambda replaces it, so the launcher's
    // own check still runs, after the fill. GameLauncher::InstallHook has to come first, since a
    // later call would overwrite this wrapper.
    hook.CheckUpdate = [next = std::move(hook.CheckUpdate)] {
        // The resource manager may have been made again since: fill both each time.
        Fill(GameLauncher::Instance());
        if (next) next();
    };
}

}  // namespace Game
