#pragma once
// The framework's custom bundle downloader (Common::Utils::Downloader,
// boot/download) in the launcher's custom download path and in the redirect rule.
//
//   Game::GameLauncher::InstallHook();
//   Game::InstallCustomDownloader();   // the app does this once its engine exists
//
// From then on, for the current engine, the resource manager's redirect rule asks the
// downloader's cache, and the launcher downloads through it whenever the server's
// version record turns "custom_downloader" on. The launcher gets it when the entry
// starts the launcher (LauncherHook::CheckUpdate), or at once when the launcher exists
// already; a downloader someone set on the launcher or the resource manager before
// is kept. Main thread only.
#include <memory>
#include <vector>

#include "boot/launcher/CustomDownload.h"

namespace Game {

// ICustomDownloader over Common::Utils::Downloader: one run per CreateDownload.
class BuiltInCustomDownloader final : public ICustomDownloader {
  public:
    std::shared_ptr<ICustomDownloadResult> CreateDownload(std::vector<CustomDownloadItem> items) override;
};

void InstallCustomDownloader();

}  // namespace Game
