#include "boot/launcher/GameLauncher.h"

// The catalog check: the published hash against the cached catalog, the catalog
// download and the catalog update.
#include <filesystem>
#include <utility>

#include "base/Files.h"
#include "base/Strings.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherSettings.h"
#include "boot/launcher/LauncherSignature.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "data/FileHelper.h"
#include "define/GameDefine.h"
#include "content/Package.h"
#include "engine/core/Log.h"

namespace Game {

namespace fs = std::filesystem;
using Common::Utils::FileHelper;
using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;
using namespace LauncherSteps;

engine::Routine GameLauncher::CheckCatalog(content::RuntimeData runTimeData) {
    ResManager* res = ResManager::Instance();
    const std::optional<std::string> remote = res->AGetRemoteCatalogUrl(runTimeData);
    if (!remote) {
        Log::Error("checkHandler: the runtime data names no catalog; playing the content at hand");
        EnterGame(false);
        co_return;
    }
    const std::string url = *remote;
    const base::Result<std::string> cached = res->AGetCachedCatalogUrl(url);
    if (!cached) {
        Log::Error("checkHandler: " + ForLog(cached.error()) + "; playing the content at hand");
        EnterGame(false);
        co_return;
    }
    const std::string cachePath = cached.value();
    const std::string hashPath = LauncherCache::HashPathOf(cachePath);
    Log::Info("checkHandler check catalog url->" + ForLog(url));
    content::AsyncOperationHandle check = res->CheckCatalog(url, this);
    co_await WaitForHandle(check);
    Log::Info("checkHandler status->" + StatusText(check));
    const std::string* hashText = Succeeded(check) ? check.ResultAs<std::string>() : nullptr;
    if (!hashText) {
        // The check cannot be made: an installed update stays what plays; with none,
        // the player may try again.
        if (HasPlayableInstall(cachePath)) {
            // Named: GCC 12 mishandles temporaries in a co_await expression.
            const std::string why = "the remote catalog hash cannot be read (" +
                                    ForLog(check.IsValid() ? check.OperationException() : "") + ")";
            co_await PlayInstalled(cachePath, why);
            co_return;
        }
        OfferRetry("the remote catalog hash cannot be read");
        co_return;
    }
    const std::string remoteHash = base::Trim(*hashText);

    std::optional<std::string> cachedHash;
    if (FileHelper::FileExists(hashPath)) {
        cachedHash = FileHelper::SafeReadAllText(hashPath).value_or("");
    } else if (auto builtin = ReadText(BuiltinPath(GameDefine::ASSET_CATALOG_HASH))) {
        cachedHash = std::move(*builtin);
        // The built-in catalog becomes the cached one (with its signature, when it has one).
        if (!FileHelper::FileExists(cachePath) && !catalogText.empty()) {
            FileHelper::CheckFileDir(cachePath);
            if (auto written = base::WriteFileAtomic(cachePath, catalogText); !written)
                Log::Error("checkHandler: cannot copy the built-in catalog: " + written.error());
            const std::string builtinSignature =
                BuiltinPath(std::string(GameDefine::ASSET_CATALOG_INFO) + std::string(content::kSignatureSuffix));
            if (FileHelper::FileExists(builtinSignature))
                FileHelper::SafeCopyFile(builtinSignature, cachePath + std::string(content::kSignatureSuffix));
        }
    }
    Log::Info("checkHandler remoteHash->" + ForLog(remoteHash) + " cachedHash->" + ForLog(cachedHash.value_or("")));

    if (!cachedHash || base::Trim(*cachedHash) != remoteHash) {
        const std::string folder = GameDefine::ASSET_CACHED_PATH();
        if (VersionInfo::ClearCache()) {
            FileHelper::SafeDeleteFiles(folder, "??????????.json");
            FileHelper::SafeDeleteFiles(folder, "??????????.hash");
        }
        // The installed catalog and its hash file stay until the new catalog has
        // verified (InstallCatalog replaces them together): a download that fails any
        // check leaves the last verified catalog in place, and a start after an
        // interrupted download compares the installed hash with the published one
        // again and fetches the catalog again.
        DownloadCatalogs(url, cachePath, remoteHash);
    } else {
        const std::string md5 = LauncherCache::FileMd5(cachePath);
        Log::Info("checkHandler fileMd5->" + md5 + " cachedHash->" + ForLog(*cachedHash) + "  cachedJson ->" +
                  cachePath);
        // With a key set, the cached catalog is loaded only while it verifies; one that
        // does not is treated as one whose MD5 does not match.
        const std::shared_ptr<LauncherSignature> signature = LauncherSignature::ForPlayer();
        base::Status verified = base::Ok();
        if (md5 == base::Trim(*cachedHash) && signature) {
            const std::string signatureFile = cachePath + std::string(content::kSignatureSuffix);
            verified = signature->CheckLocal(cachePath, signatureFile);
            if (!verified) {
                Log::Format(LogLevel::Error, "checkHandler cached catalog signature refused! path->{0} err->{1}",
                            cachePath, verified.error());
                FileHelper::SafeDeleteFile(cachePath);
                FileHelper::SafeDeleteFile(signatureFile);
            }
        }
        if (md5 == base::Trim(*cachedHash) && verified) {
            co_await UpdateCatalogs(cachePath);
        } else {
            DownloadCatalogs(url, cachePath, remoteHash);
        }
    }
    co_await engine::NextFrame();
}

void GameLauncher::DownloadCatalogs(const std::string& url, const std::string& cachePath,
                                    const std::string& remoteHash) {
    Log::Info("downLoadHandler url->" + ForLog(url) + " path->" + cachePath);
    // The catalog arrives under a temporary name, with its signature beside it, and
    // replaces the installed catalog only once its bytes match the published hash,
    // its signature verifies and it reads as a catalog: a half-written, foreign or
    // malformed catalog is never loaded, now or at the next start, and the catalog
    // that was installed stays playable.
    const std::string download = cachePath + ".download";
    const std::string stagedSignature = download + std::string(content::kSignatureSuffix);
    FileHelper::SafeDeleteFile(download);
    FileHelper::SafeDeleteFile(stagedSignature);
    const LauncherSettings limits = LauncherSettings::FromEngine();
    engine::Handle<GameLauncher> self(this);
    auto discard = [download, stagedSignature] {
        FileHelper::SafeDeleteFile(download);
        FileHelper::SafeDeleteFile(stagedSignature);
    };
    HTTPManager::Instance()->DownloadFile(
        url, download,
        [self, url, cachePath, download, stagedSignature, remoteHash,
         discard](std::shared_ptr<engine::WebRequest> request) {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            if (!HTTPManager::Completed(request)) {
                discard();
                launcher->PlayInstalledLater(cachePath,
                                             "the catalog cannot be downloaded (" + TransferFailure(request) + ")");
                return;
            }
            const std::string md5 = LauncherCache::FileMd5(download);
            if (md5 != remoteHash) {
                discard();
                Log::Format(LogLevel::Error, "downLoadHandler catalog hash mismatch! url->{0} remoteHash->{1} fileMd5->{2}",
                            ForLog(url), ForLog(remoteHash), md5);
                launcher->PlayInstalledLater(cachePath, "the downloaded catalog does not match its hash");
                return;
            }
            auto install = [self, url, download, cachePath, remoteHash, discard] {
                GameLauncher* launcher = self.get();
                if (!launcher) return;
                // A catalog with any field the package refuses is refused whole, before it
                // replaces anything: one error line names the field.
                const std::optional<std::string> text = ReadText(download);
                auto locator = text ? content::LoadCatalogLocator(*text)
                                    : base::Result<std::shared_ptr<content::ResourceLocationMap>>(
                                          base::Fail("cannot read " + download));
                if (!locator) {
                    discard();
                    Log::Format(LogLevel::Error, "downLoadHandler catalog refused! url->{0} err->{1}", ForLog(url),
                                ForLog(locator.error()));
                    launcher->PlayInstalledLater(cachePath, "the downloaded catalog is not a valid catalog");
                    return;
                }
                if (!launcher->InstallCatalog(download, cachePath, remoteHash)) {
                    discard();
                    launcher->PlayInstalledLater(cachePath, "the downloaded catalog cannot be installed");
                    return;
                }
                launcher->SetProgress(100);
                launcher->Start(launcher->UpdateCatalogs(cachePath));
            };
            // Signed content: the catalog is installed (and loaded) only once its signature
            // verifies; the signature is kept beside it for later starts.
            LauncherSignature::Gate(url, download, stagedSignature, launcher->timeouts().version, install,
                                    [self, url, cachePath, discard](const std::string& why) {
                                        Log::Format(LogLevel::Error,
                                                    "downLoadHandler catalog signature refused! url->{0} err->{1}",
                                                    ForLog(url), ForLog(why));
                                        discard();
                                        if (GameLauncher* launcher = self.get())
                                            launcher->PlayInstalledLater(cachePath,
                                                                         "the downloaded catalog does not verify");
                                    });
        },
        [self](float fraction, uint64_t, uint64_t) {
            Log::Format(LogLevel::Log, "downLoadHandler percent->{0}", fraction);
            if (GameLauncher* launcher = self.get()) launcher->SetProgress(Text::TruncatedPercent(fraction));
        },
        limits.catalogTimeoutSeconds, content::Package::MaxCatalogBytes());
}

bool GameLauncher::InstallCatalog(const std::string& download, const std::string& cachePath,
                                  const std::string& remoteHash) {
    const std::string signature = cachePath + std::string(content::kSignatureSuffix);
    const std::string stagedSignature = download + std::string(content::kSignatureSuffix);
    if (!FileHelper::SafeRenameFile(download, cachePath)) return false;
    // The signature goes with its catalog; an older one must not stay beside a new catalog.
    if (FileHelper::FileExists(stagedSignature)) {
        if (!FileHelper::SafeRenameFile(stagedSignature, signature)) return false;
    } else {
        FileHelper::SafeDeleteFile(signature);
    }
    const std::string hashPath = LauncherCache::HashPathOf(cachePath);
    FileHelper::CheckFileDir(hashPath);
    if (auto written = base::WriteFileAtomic(hashPath, remoteHash); !written) {
        Log::Error("downLoadHandler: cannot write " + hashPath + ": " + written.error());
        return false;
    }
    (void)base::SyncPath(fs::path(cachePath).parent_path());
    return true;
}

bool GameLauncher::HasPlayableInstall(const std::string& cachePath) const {
    if (cachePath.empty() || !LauncherCache::IsInstalledPair(cachePath)) return false;
    const std::shared_ptr<LauncherSignature> signature = LauncherSignature::ForPlayer();
    if (!signature) return true;
    const base::Status verified = signature->CheckLocal(cachePath, cachePath + std::string(content::kSignatureSuffix));
    if (!verified)
        Log::Format(LogLevel::Error, "checkHandler cached catalog signature refused! path->{0} err->{1}", cachePath,
                    verified.error());
    return static_cast<bool>(verified);
}

engine::Routine GameLauncher::PlayInstalled(std::string cachePath, std::string why) {
    if (HasPlayableInstall(cachePath)) {
        Log::Warning("GameLauncher: " + why + "; playing the installed content");
        content::AsyncOperationHandle load = ResManager::Instance()->UpdateCatalogs(cachePath, this);
        co_await WaitForHandle(load);
        if (!Succeeded(load))
            Log::Error("GameLauncher: the installed catalog did not load (" +
                       ForLog(load.IsValid() ? load.OperationException() : "") + "); playing the content at hand");
    } else {
        Log::Warning("GameLauncher: " + why + "; playing the content at hand");
    }
    EnterGame(false);
}

void GameLauncher::PlayInstalledLater(const std::string& cachePath, const std::string& why) {
    Start(PlayInstalled(cachePath, why));
}

engine::Routine GameLauncher::UpdateCatalogs(std::string cachePath) {
    updateHandler = ResManager::Instance()->UpdateCatalogs(cachePath, this);
    co_await WaitForHandle(updateHandler);
    co_await CheckUpdateHandler(false);
}

}  // namespace Game
