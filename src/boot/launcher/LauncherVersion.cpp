#include "boot/launcher/GameLauncher.h"

// The version check: the server's version record against the application's.
#include <utility>

#include "boot/HintView.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherSettings.h"
#include "boot/launcher/LauncherSignature.h"
#include "boot/launcher/LauncherSteps.h"
#include "boot/launcher/LauncherText.h"
#include "data/FileHelper.h"
#include "data/LuaTableText.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "platform/DeviceInfo.h"

namespace Game {

using Common::Utils::FileHelper;
using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;
using namespace LauncherSteps;

namespace {

// Why a downloaded version record cannot be used, or "" when it can: it must parse
// and carry an "app_ver" with a version number in it.
std::string UnusableVersionRecord(const std::string& text) {
    auto parsed = Common::Utils::LuaTableText::ParseFromStringEx(text);
    if (!parsed) return "it does not parse: " + parsed.error();
    const std::shared_ptr<Common::Utils::LuaTableText>& record = parsed.value();
    const std::optional<std::string> appVer = record ? record->GetField("app_ver") : std::nullopt;
    if (!appVer) return "no \"app_ver\"";
    if (std::none_of(appVer->begin(), appVer->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "\"app_ver\" holds no version number";
    return {};
}

}  // namespace

void GameLauncher::CheckVersion(const content::RuntimeData& runTimeData) {
    ResManager* res = ResManager::Instance();
    const std::optional<std::string> catalogUrl = res->AGetRemoteCatalogUrl(runTimeData);
    if (!catalogUrl) {
        Log::Error("checkHandler: the runtime data names no catalog; playing the content at hand");
        EnterGame(false);
        return;
    }
    const std::string url = LauncherCache::VersionUrlOf(*catalogUrl);
    const base::Result<std::string> path = res->AGetCachedCatalogUrl(url);
    if (!path) {
        Log::Error("checkHandler: " + ForLog(path.error()) + "; playing the content at hand");
        EnterGame(false);
        return;
    }
    // Where the installed catalog lies: what every failed check below plays.
    const std::string installed = res->AGetCachedCatalogUrl(*catalogUrl).value_or("");
    Log::Info("checkHandler version url->" + ForLog(url) + " path->" + path.value());
    SetProgressText(GetText(Text::TXT_TIP_CHECK_LOCAL_RES));

    const std::string versionPath = path.value();
    const engine::Handle<GameLauncher> handle(this);
    // What follows a record that arrived (and, with a key set, verified).
    auto useRecord = [self = handle, runTimeData, versionPath, installed] {
        GameLauncher* launcher = self.get();
        if (!launcher) return;
        auto text = FileHelper::SafeReadAllText(versionPath);
        if (!text) {
            launcher->PlayInstalledLater(installed, "the server's version record cannot be read");
            return;
        }
        // A 200 reply is not yet a version record: an empty body or a captive portal's
        // page would read as version 1.0.0 and send a newer build down the "server is
        // older" branch, which empties the content cache. Such a reply counts as a
        // failed download.
        if (const std::string why = UnusableVersionRecord(*text); !why.empty()) {
            launcher->PlayInstalledLater(installed, "the server's version record is unusable (" + ForLog(why) + ")");
            return;
        }
        VersionInfo::TarStr() = std::move(*text);
        const int server = VersionInfo::NewVerInt();
        const int local = VersionInfo::AppVerInt();
        const int mode = VersionInfo::ForceUpdate();
        Log::Info("checkHandler server version->" + ForLog(VersionInfo::NewVer()) + " local version->" +
                  VersionInfo::AppVer());
        Log::Format(LogLevel::Log, "checkHandler server->{0} local->{1}  update mode ->{2}", server,
                    local, mode);
        if (local == server) {
            launcher->Start(launcher->CheckCatalog(runTimeData));
        } else if (local > server) {
            launcher->ClearContentCache();
            launcher->EnterGame(false);
        } else if (mode == 0) {
            launcher->PlayInstalledLater(installed, "a newer application is out; its update is not required");
        } else {
            const std::string prompt = Text::Format(GetText(Text::TXT_TIP_GO_STORE),
                                                    std::to_string(local), std::to_string(server));
            std::function<void()> cancel;
            if (mode == 1)
                cancel = [self, installed] {
                    if (GameLauncher* l = self.get())
                        l->PlayInstalledLater(installed, "the player keeps the application at hand");
                };
            HintView::Show(
                prompt,
                [] {
                    engine::Application::OpenURL(StorePageUrl(LauncherSettings::FromEngine(),
                                                              DeviceInfo::GetAppBundleIdentifier()));
                    engine::Application::Quit();
                },
                std::move(cancel));
        }
    };
    const int timeout = timeouts_.version;
    HTTPManager::Instance()->DownloadFile(
        url, versionPath,
        [self = handle, url, versionPath, timeout, installed,
         useRecord = std::move(useRecord)](std::shared_ptr<engine::WebRequest> request) {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            // Only a whole reply is a record: one that began with 200 and then stalled or
            // broke off left the older file in place, which must not be read as the new one.
            if (!HTTPManager::Completed(request)) {
                launcher->PlayInstalledLater(installed, "the server's version record cannot be downloaded (" +
                                                            TransferFailure(request) + ")");
                return;
            }
            // Signed content: a record that does not verify is never read.
            LauncherSignature::Gate(
                url, versionPath, versionPath + std::string(content::kSignatureSuffix), timeout, useRecord,
                [self, url, installed](const std::string& why) {
                    Log::Format(LogLevel::Error, "checkHandler version record signature refused! url->{0} err->{1}",
                                ForLog(url), ForLog(why));
                    if (GameLauncher* launcher = self.get())
                        launcher->PlayInstalledLater(installed, "the server's version record does not verify");
                });
        },
        {}, timeouts_.version, LauncherSettings::FromEngine().maxVersionBytes);
}

}  // namespace Game
