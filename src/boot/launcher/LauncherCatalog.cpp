#include "boot/launcher/GameLauncher.h"

// The catalog check: the published hash against the cached catalog, the catalog
// download and the catalog update.
#include <filesystem>
#include <utility>

#include "base/Files.h"
#include "base/Strings.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherSignature.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "data/FileHelper.h"
#include "define/GameDefine.h"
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
    Log::Info("checkHandler check catalog url->" + ForLog(url));
    content::AsyncOperationHandle check = res->CheckCatalog(url, this);
    co_await WaitForHandle(check);
    Log::Info("checkHandler status->" + StatusText(check));
    const std::string* hashText = Succeeded(check) ? check.ResultAs<std::string>() : nullptr;
    if (!hashText) {
        OfferRetry("the remote catalog hash cannot be read");
        co_return;
    }
    const std::string remoteHash = base::Trim(*hashText);
    const base::Result<std::string> cached = res->AGetCachedCatalogUrl(url);
    if (!cached) {
        Log::Error("checkHandler: " + ForLog(cached.error()) + "; playing the content at hand");
        EnterGame(false);
        co_return;
    }
    const std::string cachePath = cached.value();
    const std::string hashPath = LauncherCache::HashPathOf(cachePath);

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
    Log::Info("checkHandler remoteHash->" + remoteHash + " cachedHash->" + cachedHash.value_or(""));

    if (!cachedHash || base::Trim(*cachedHash) != remoteHash) {
        const std::string folder = GameDefine::ASSET_CACHED_PATH();
        if (VersionInfo::ClearCache()) {
            FileHelper::SafeDeleteFiles(folder, "??????????.json");
            FileHelper::SafeDeleteFiles(folder, "??????????.hash");
        }
        // Recorded before the download: a start that finds this hash without a
        // matching catalog knows the catalog must be fetched again.
        FileHelper::CheckFileDir(hashPath);
        if (auto written = base::WriteFileAtomic(hashPath, remoteHash); !written)
            Log::Error("checkHandler: cannot write " + hashPath + ": " + written.error());
        DownloadCatalogs(url, cachePath, remoteHash);
    } else {
        const std::string md5 = LauncherCache::FileMd5(cachePath);
        Log::Info("checkHandler fileMd5->" + md5 + " cachedHash->" + *cachedHash + "  cachedJson ->" +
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
    FileHelper::SafeDeleteFile(cachePath);
    // The catalog arrives under a temporary name and is renamed into place only
    // once its bytes match the published hash: a half-written or foreign catalog is
    // never loaded, now or at the next start.
    const std::string download = cachePath + ".download";
    FileHelper::SafeDeleteFile(download);
    engine::Handle<GameLauncher> self(this);
    HTTPManager::Instance()->DownloadFile(
        url, download,
        [self, url, cachePath, download, remoteHash](std::shared_ptr<engine::WebRequest> request) {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            if (!request || request->responseCode() != 200) {
                Log::Warning(
                    "downLoadHandler: the catalog cannot be downloaded; playing the content at hand");
                FileHelper::SafeDeleteFile(download);
                launcher->EnterGame(false);
                return;
            }
            const std::string md5 = LauncherCache::FileMd5(download);
            if (md5 != remoteHash) {
                FileHelper::SafeDeleteFile(download);
                Log::Format(LogLevel::Error,
                            "downLoadHandler catalog hash mismatch! url->{0} remoteHash->{1} fileMd5->{2}; "
                            "playing the "
                            "content at hand",
                            ForLog(url), remoteHash, md5);
                launcher->EnterGame(false);
                return;
            }
            auto install = [self, download, cachePath] {
                GameLauncher* launcher = self.get();
                if (!launcher) return;
                if (!FileHelper::SafeRenameFile(download, cachePath)) {
                    launcher->EnterGame(false);
                    return;
                }
                (void)base::SyncPath(fs::path(cachePath).parent_path());
                launcher->SetProgress(100);
                launcher->Start(launcher->UpdateCatalogs(cachePath));
            };
            // Signed content: the catalog is renamed into place (and loaded) only once
            // its signature verifies; the signature is kept beside it for later starts.
            LauncherSignature::Gate(
                url, download, cachePath + std::string(content::kSignatureSuffix), launcher->timeouts().version,
                install, [self, url](const std::string& why) {
                    Log::Format(LogLevel::Error,
                                "downLoadHandler catalog signature refused! url->{0} err->{1}; playing the content "
                                "at hand",
                                ForLog(url), why);
                    if (GameLauncher* launcher = self.get()) launcher->EnterGame(false);
                });
        },
        [self](float fraction, uint64_t, uint64_t) {
            Log::Format(LogLevel::Log, "downLoadHandler percent->{0}", fraction);
            if (GameLauncher* launcher = self.get()) launcher->SetProgress(Text::TruncatedPercent(fraction));
        },
        0);
}

engine::Routine GameLauncher::UpdateCatalogs(std::string cachePath) {
    updateHandler = ResManager::Instance()->UpdateCatalogs(cachePath, this);
    co_await WaitForHandle(updateHandler);
    co_await CheckUpdateHandler(false);
}

}  // namespace Game
