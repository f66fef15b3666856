#include "boot/launcher/GameLauncher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <utility>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "boot/GameScheduler.h"
#include "boot/HintView.h"
#include "boot/LauncherHook.h"
#include "define/GameDefine.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherRecords.h"
#include "boot/launcher/LauncherSettings.h"
#include "boot/launcher/LauncherText.h"
#include "common/CoroutineController.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/ResourceLocator.h"
#include "data/FileHelper.h"
#include "data/LuaTableText.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "lua/LuaHostServices.h"
#include "lua/LuaManager.h"
#include "platform/DeviceInfo.h"
#include "resources/ContentLoadEx.h"
#include "platform/SDKManager.h"
#if __has_include("localisation/LocalizationManager.h")
#include "localisation/LocalizationManager.h"
#define STOREY_LAUNCHER_HAVE_LOCALISATION 1
#endif

namespace Game {

namespace fs = std::filesystem;
using Common::Utils::FileHelper;
using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
namespace Text = LauncherText;

namespace {

// The mark of the maker's own server-link domain in a lookup endpoint.
constexpr std::string_view kServerLinkMark = "sunkettle";

// A URL, path or error text as the launcher logs it: credentials masked, bounded.
std::string ForLog(std::string_view text) {
    return MaskAccessCode(HTTPManager::ForLog(text));
}

// Waits until a content operation is done; an invalid handle (no package, or an
// operation released meanwhile) ends the wait too.
engine::Routine WaitForHandle(content::AsyncOperationHandle handle) {
    // Named waits throughout: GCC 12 mishandles temporaries with captures in co_await.
    engine::WaitUntil done([handle] { return !handle.IsValid() || handle.IsDone(); });
    co_await done;
}

bool Succeeded(const content::AsyncOperationHandle& handle) {
    return handle.IsValid() && handle.IsDone() && handle.Status() == content::AsyncOperationStatus::Succeeded;
}

std::string StatusText(const content::AsyncOperationHandle& handle) {
    return handle.IsValid() ? content::StatusName(handle.Status()) : "Invalid";
}

// A finished HTTP transfer, awaited by a routine (the callback only touches this).
struct TransferWait {
    std::shared_ptr<HTTPManager::Request> request = std::make_shared<HTTPManager::Request>();
    bool IsDone() const { return *request != nullptr; }
    HTTPResult Callback() const {
        return [slot = request](std::shared_ptr<engine::WebRequest> done) { *slot = std::move(done); };
    }
};

std::optional<std::string> ReadText(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto text = base::ReadFile(path);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

std::string BuiltinPath(std::string_view relative) {
    return engine::Application::streamingAssetsPath() + "/" + std::string(relative);
}

// ---- texts ----

// A launcher text: the current table's, else the one stored by the last run.
std::string GetText(std::string_view key) {
#ifdef STOREY_LAUNCHER_HAVE_LOCALISATION
    return LocalizationManager::Instance()->GetValue(key, true);
#else
    return engine::Prefs::GetString(key, "");
#endif
}

// True once the first text table load has ended.
bool TextsReady() {
#ifdef STOREY_LAUNCHER_HAVE_LOCALISATION
    return LocalizationManager::Initialize();
#else
    return true;
#endif
}

// The text table again, from the content now in use.
void ReloadTexts() {
#ifdef STOREY_LAUNCHER_HAVE_LOCALISATION
    LocalizationManager::Instance()->LoadLocalizedText(nullptr);
#endif
}

}  // namespace

GameLauncher::GameLauncher() = default;
GameLauncher::~GameLauncher() = default;

// ---- life cycle ----

void GameLauncher::InstallHook() {
    LauncherHook& hook = LauncherHook::Current();
    hook.CheckUpdate = [] {
        if (GameLauncher* launcher = GameLauncher::Instance()) launcher->CheckUpdate();
    };
    hook.EnterGame = [](bool realy) {
        if (GameLauncher* launcher = GameLauncher::Instance()) launcher->EnterGame(realy);
    };
}

void GameLauncher::InstallHostServices(Framework::Lua::LuaHostServices& services) {
    services.SetLauncherProgress = [](float percent) {
        if (GameLauncher* launcher = GameLauncher::InstanceIfExists()) launcher->SetProgress(percent);
    };
}

void GameLauncher::Init() {
    // The package object exists from the start (its initialisation begins in
    // CheckContentPackage), so the redirect rule is in place for every load.
    EnsurePackage();
    Common::Extend::ContentLoadEx::ResetTransformFunc();
    updater = BaseView::CreateView<UpdateView>();
}

void GameLauncher::OnDestroy() {
    // The routines run on the shared runner but work on this launcher: they end with it.
    if (auto* runner = Common::Utils::CoroutineController::InstanceIfExists())
        for (const auto& routine : routines_)
            if (routine.IsRunning()) runner->StopCoroutine(routine);
    routines_.clear();
}

void GameLauncher::Start(engine::Routine routine) {
    std::erase_if(routines_, [](const engine::RoutineHandle& h) { return h.IsDone(); });
    auto* runner = Common::Utils::CoroutineController::Instance();
    if (!runner) {
        Log::Error("GameLauncher: there is no routine runner (the application is quitting)");
        return;
    }
    engine::RoutineHandle handle = runner->StartCoroutine(std::move(routine));
    if (handle.IsRunning()) routines_.push_back(std::move(handle));
}

// ---- the view ----

void GameLauncher::Reset() {
    if (!updater) return;
    updater->Show();
    updater->Reset();
}

void GameLauncher::Show() {
    if (updater) updater->Show();
}

void GameLauncher::Hide() {
    if (updater) updater->Hide();
}

bool GameLauncher::IsHide() const {
    return !updater || !updater->IsActive();
}

void GameLauncher::SetNewProgressMsg(const std::string& msg) {
    if (updater && updater->IsActive()) updater->SetProgressText(msg);
}

void GameLauncher::SetProgressText(const std::string& text) {
    if (updater) updater->SetProgressText(text);
}

void GameLauncher::SetProgress(double percent) {
    if (updater) updater->SetProgress(static_cast<float>(percent));
}

void GameLauncher::OfferRetry(const std::string& why) {
    Log::Error("GameLauncher: " + why + "; offering to try again");
    HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
        if (GameLauncher* launcher = self.get()) launcher->CheckUpdate();
    });
}

// ---- the start ----

void GameLauncher::CheckUpdate() {
    Reset();
    if (GameDefine::ASSETS_CDN_URL().empty()) {
        Start(CheckCDN());
    } else if (!VersionInfo::EnableUpdate()) {
        EnterGame(false);
    } else {
        Start(LoadRuntimeData());
    }
}

// ---- server lookup ----

engine::Routine GameLauncher::CheckCDN() {
    HTTPManager::Table parameters;
    parameters.Set("locale", VersionInfo::Locale());
    parameters.Set("device", VersionInfo::Device());
    parameters.Set("platform", VersionInfo::Platform());
    parameters.Set("country_id", DeviceInfo::GetCountry());
    parameters.Set("appver", std::to_string(VersionInfo::AppVerInt()));
    HTTPManager::Table form;
    if (auto block = HTTPManager::Instance()->EncodeParams(parameters)) {
        form.Set("data", block.value());
    } else {
        Log::Error("CheckCDN: " + block.error());
    }
    Log::Format(LogLevel::Log, "CheckCDN appver->{0} platform->{1} locale->{2} country->{3} device->{4}",
                VersionInfo::AppVerInt(), VersionInfo::Platform(), VersionInfo::Locale(),
                DeviceInfo::GetCountry(), VersionInfo::Device());
    co_await GetDownloadServerUrl(0, form);
    co_await CheckContentPackage();
}

engine::Routine GameLauncher::GetDownloadServerUrl(int index, HTTPManager::Table form) {
    // Endpoints are tried in order; a transport failure moves on to the next one.
    for (;; ++index) {
        const std::vector<std::string>& endpoints = GameDefine::CDN();
        if (index < 0 || static_cast<size_t>(index) >= endpoints.size() || !VersionInfo::EnableUpdate())
            co_return;
        const std::string url = endpoints[static_cast<size_t>(index)];
        if (url.empty()) co_return;

        SetProgressText(GetText(Text::TXT_TIP_CHECK_SERVER));
        const bool serverLink = base::Contains(url, kServerLinkMark);
        HTTPManager::Table headers;
        if (serverLink) {
            const bool ios = engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer;
            const bool android = engine::Application::platform() == engine::RuntimePlatform::Android;
            const std::string appId = ios ? "tallyhall_quarnel_ioshw" : "tallyhall_quarnel_androidhw";
            headers.Set("content-type", "application/json");
            headers.Set("X-QNL-APP-ID", appId);
            headers.Set("X-QNL-APP-NAME", appId);
            headers.Set("X-QNL-VERSION", DeviceInfo::GetResVersion());
            headers.Set("X-QNL-CHANNEL", android ? "googleplay" : "gp_ios");
            headers.Set("X-QNL-TOKEN", "");
            headers.Set("X-FORWARDED-FOR", "");
            headers.Set("ENABLE_ENCRYPT", "0");
        } else {
            headers = HTTPManager::HEADERS();
        }

        HTTPManager* http = HTTPManager::Instance();
        HTTPManager::Request request = http->SendGet(url, headers, form);
        request->SetTimeout(timeouts_.lookup);
        if (!request->isDone()) (void)request->Send(http->client());
        engine::WaitUntil finished([request] { return request->isDone(); });
        co_await finished;

        // Whatever happens next, the last stored answer is the fallback.
        GameDefine::ASSETS_CDN_URL() = engine::Prefs::GetString(kCdnUrlKey, "");

        if (request->isNetworkError() || request->isHttpError()) {
            Log::Error(ForLog(request->error().empty()
                                  ? "lookup failed with code " + std::to_string(request->responseCode())
                                  : request->error()));
            continue;
        }

        std::string found;
        if (serverLink) {
            auto record = http->DecodeResult<ServerListData<std::string>>(request, false);
            if (!record) {
                Log::Error("GetDownloadServerUrl: the lookup reply is unreadable: " + ForLog(record.error()));
                co_return;
            }
            if (!*record || !(*record)->data) co_return;
            auto payload = Common::Utils::ParseJsonRecord<QuarnelHotUpdateData>(*(*record)->data);
            if (!payload) {
                Log::Error("GetDownloadServerUrl: the hot-update record is unreadable: " +
                           ForLog(payload.error()));
                co_return;
            }
            // No record or no URL is no answer: the stored value stays in use.
            if (!*payload || (*payload)->updateUrl.empty()) {
                Log::Warning("GetDownloadServerUrl: the lookup reply names no content server");
                co_return;
            }
            std::string updateUrl = (*payload)->updateUrl;
            if (VersionInfo::IsDebug())
                updateUrl = RewriteForTestEnvironment(updateUrl, LauncherSettings::FromEngine());
            found = updateUrl + "/" + VersionInfo::Platform();
        } else {
            auto record = http->DecodeResult<ServerListData<DeviceResource>>(request, true);
            if (!record) {
                Log::Error("GetDownloadServerUrl: the device-resource reply is unreadable: " +
                           ForLog(record.error()));
                co_return;
            }
            if (!*record || !(*record)->data || !(*record)->data->server) {
                Log::Warning("GetDownloadServerUrl: the device-resource reply names no server");
                co_return;
            }
            found = (*record)->data->GetUrl();
        }
        GameDefine::ASSETS_CDN_URL() = found;
        engine::Prefs::SetString(kCdnUrlKey, found);
        if (auto saved = engine::Prefs::Save(); !saved) Log::Error("GetDownloadServerUrl: " + saved.error());
        co_await engine::NextFrame();
        co_return;
    }
}

// ---- content package ----

content::Package* GameLauncher::EnsurePackage() {
    if (content::Package* current = content::Package::Current()) return current;
    ownedPackage_ = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
    return ownedPackage_.get();
}

engine::Routine GameLauncher::CheckContentPackage() {
    Log::Info("CDN URL->" + ForLog(GameDefine::ASSETS_CDN_URL()));
    content::Package* package = EnsurePackage();
    if (auto text = ReadText(BuiltinPath(GameDefine::ASSET_CATALOG_INFO))) {
        catalogText = std::move(*text);
    } else if (auto runtime = ReadText(base::Generic(package->RuntimePath()) + "/catalog.json")) {
        catalogText = std::move(*runtime);
    }
    ResManager* res = ResManager::Instance();
    res->GetAssetBundleMap(catalogText);
    Log::Info("Build Local AssetBundle Cache Success!");

    LauncherCache::ValidateCachedCatalogs(GameDefine::ASSET_CACHED_PATH());

    content::AsyncOperationHandle init = res->AutoUpdateInitializeAsync(this);
    co_await WaitForHandle(init);
    if (!Succeeded(init))
        Log::Error("CheckContentPackage: the content package did not start: " + init.OperationException());

    Common::Extend::ContentLoadEx::Init();
    Common::Extend::ContentLoadEx::ResetTransformFunc();
    ResManager::PublishContentServerAddress(GameDefine::ASSETS_CDN_URL());

    if (GameScheduler* scheduler = GameScheduler::Instance()) scheduler->Reset();
    engine::WaitUntil texts([] { return TextsReady(); });
    co_await texts;

    if (!VersionInfo::EnableUpdate()) {
        EnterGame(false);
        co_return;
    }
    co_await LoadRuntimeData();
}

engine::Routine GameLauncher::LoadRuntimeData() {
    content::AsyncOperationHandle data = ResManager::Instance()->ALoadRuntimeData(this);
    co_await WaitForHandle(data);
    const content::RuntimeData* record = Succeeded(data) ? data.ResultAs<content::RuntimeData>() : nullptr;
    Log::Info("dataHandler Status->" + StatusText(data));
    Log::Info("dataHandler Result->" + (record ? record->ToString() : std::string("null")));
    if (!record) {
        SDKManager::Instance()->Track("init", R"({"init_id":20,"init_desc":"热更新失败"})");
        OfferRetry("the content runtime data cannot be read");
        co_return;
    }
    CheckVersion(*record);
    co_await engine::NextFrame();
}

// ---- version ----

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
    Log::Info("checkHandler version url->" + ForLog(url) + " path->" + path.value());
    SetProgressText(GetText(Text::TXT_TIP_CHECK_LOCAL_RES));

    const std::string versionPath = path.value();
    HTTPManager::Instance()->DownloadFile(
        url, versionPath,
        [self = engine::Handle<GameLauncher>(this), runTimeData,
         versionPath](std::shared_ptr<engine::WebRequest> request) {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            if (!request || request->responseCode() != 200) {
                Log::Warning(
                    "checkHandler: the server's version record cannot be downloaded; playing the content at "
                    "hand");
                launcher->EnterGame(false);
                return;
            }
            auto text = FileHelper::SafeReadAllText(versionPath);
            if (!text) {
                launcher->EnterGame(false);
                return;
            }
            // A 200 reply is not yet a version record: an empty body or a captive portal's
            // page would read as version 1.0.0 and send a newer build down the "server is
            // older" branch, which empties the content cache. Such a reply counts as a
            // failed download.
            if (const std::string why = UnusableVersionRecord(*text); !why.empty()) {
                Log::Warning("checkHandler: the server's version record is unusable (" + why +
                             "); playing the content at hand");
                launcher->EnterGame(false);
                return;
            }
            VersionInfo::TarStr() = std::move(*text);
            const int server = VersionInfo::NewVerInt();
            const int local = VersionInfo::AppVerInt();
            const int mode = VersionInfo::ForceUpdate();
            Log::Info("checkHandler server version->" + VersionInfo::NewVer() + " local version->" +
                      VersionInfo::AppVer());
            Log::Format(LogLevel::Log, "checkHandler server->{0} local->{1}  update mode ->{2}", server,
                        local, mode);
            if (local == server) {
                launcher->Start(launcher->CheckCatalog(runTimeData));
            } else if (local > server) {
                launcher->ClearContentCache();
                launcher->EnterGame(false);
            } else if (mode == 0) {
                launcher->EnterGame(false);
            } else {
                const std::string prompt = Text::Format(GetText(Text::TXT_TIP_GO_STORE),
                                                        std::to_string(local), std::to_string(server));
                std::function<void()> cancel;
                if (mode == 1)
                    cancel = [self] {
                        if (GameLauncher* l = self.get()) l->EnterGame(false);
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
        },
        {}, timeouts_.version);
}

void GameLauncher::ClearContentCache() {
    const std::string folder = GameDefine::ASSET_CACHED_PATH();
    Log::Info("clear content cache folder->" + folder);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc)) Log::Info("cached file->" + it->path().generic_string());
    }
    FileHelper::SafeDeleteFiles(folder, "*.*");
    Log::Format(LogLevel::Log, "cached files left->{0}", FileHelper::GetFilesCount(folder));
    // The package's index of cached bundles was read at start: read it again, so
    // nothing deleted here is still counted as present.
    if (content::Package* package = content::Package::Current()) package->BundleCache().Scan();
}

// ---- catalog ----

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
        // The built-in catalog becomes the cached one.
        if (!FileHelper::FileExists(cachePath) && !catalogText.empty()) {
            FileHelper::CheckFileDir(cachePath);
            if (auto written = base::WriteFileAtomic(cachePath, catalogText); !written)
                Log::Error("checkHandler: cannot copy the built-in catalog: " + written.error());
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
        if (md5 == base::Trim(*cachedHash)) {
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
            if (!FileHelper::SafeRenameFile(download, cachePath)) {
                launcher->EnterGame(false);
                return;
            }
            (void)base::SyncPath(fs::path(cachePath).parent_path());
            launcher->SetProgress(100);
            launcher->Start(launcher->UpdateCatalogs(cachePath));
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

// ---- download ----

engine::Routine GameLauncher::CheckUpdateHandler(bool ignoreHint) {
    Log::Format(LogLevel::Log, "updateHandler Status->{0}", StatusText(updateHandler));
    const content::LocatorPtr* locator =
        Succeeded(updateHandler) ? updateHandler.ResultAs<content::LocatorPtr>() : nullptr;
    auto map = locator ? std::dynamic_pointer_cast<content::ResourceLocationMap>(*locator) : nullptr;
    if (!map) {
        // The locators stay as they were: the content at hand still loads.
        Log::Error("updateHandler: the catalog did not load; playing the content at hand");
        EnterGame(false);
        co_return;
    }
    Log::Format(LogLevel::Log, "updateHandler Result->{0}", map->LocatorId());
    content::LocationList keyList;
    ResManager::KeyList keys = ResManager::Instance()->CullAndConvertValidKeyList(*map, keyList);
    if (VersionInfo::CustomDownloader()) {
        if (customDownloader_) {
            co_await GetDownloadSize(std::move(keyList), ignoreHint);
            co_return;
        }
        Log::Warning(
            "updateHandler: the custom downloader is not available; the content package downloads the "
            "bundles");
    }
    co_await GetDownloadSize(std::move(keys), ignoreHint);
}

engine::Routine GameLauncher::GetDownloadSize(ResManager::KeyList keys, bool ignoreHint) {
    content::AsyncOperationHandle sizing = ResManager::Instance()->GetDownloadSizeAsync(keys, this);
    co_await WaitForHandle(sizing);
    Log::Format(LogLevel::Log, "sizeHadler Status->{0}", StatusText(sizing));
    const int64_t* result = Succeeded(sizing) ? sizing.ResultAs<int64_t>() : nullptr;
    if (!result) {
        OfferRetry("the download size cannot be read");
        co_return;
    }
    const int64_t size = *result;
    Log::Format(LogLevel::Log, "sizeHadler Result->{0}", size);
    if (size <= 0) {
        EnterGame(false);
    } else if (ignoreHint) {
        Start(DownloadFiles(keys, static_cast<float>(size)));
    } else {
        const std::string prompt =
            Text::Format(GetText(Text::TXT_TIP_UPDATE_CONTENT),
                         Text::TargetVersion(VersionInfo::NewVerInt(), VersionInfo::ResVer()),
                         Text::Fixed2(Text::Megabytes(static_cast<double>(size))) + "MB");
        HintView::Show(prompt, [self = engine::Handle<GameLauncher>(this), keys, size] {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            Log::Format(LogLevel::Log, "file download total size->{0}", size);
            launcher->Start(launcher->DownloadFiles(keys, static_cast<float>(size)));
        });
    }
    co_await engine::NextFrame();
}

engine::Routine GameLauncher::GetDownloadSize(content::LocationList keyList, bool ignoreHint) {
    uint64_t sum = 0;
    for (const auto& location : keyList)
        if (const auto* options = location ? content::BundleOptions(*location) : nullptr)
            sum += static_cast<uint64_t>(std::max<int64_t>(options->BundleSize, 0));
    const float size = static_cast<float>(sum);
    if (size <= 0) {
        EnterGame(false);
        co_await engine::NextFrame();
        co_return;
    }
    co_await engine::NextFrame();
    if (ignoreHint) {
        Start(DownloadFiles(keyList, size));
    } else {
        const std::string prompt =
            Text::Format(GetText(Text::TXT_TIP_UPDATE_CONTENT),
                         Text::TargetVersion(VersionInfo::NewVerInt(), VersionInfo::ResVer()),
                         Text::Fixed1(Text::Megabytes(size)) + "MB");
        HintView::Show(prompt, [self = engine::Handle<GameLauncher>(this), keyList, size] {
            GameLauncher* launcher = self.get();
            if (!launcher) return;
            Log::Format(LogLevel::Log, "file download total size->{0}", size);
            launcher->Start(launcher->DownloadFiles(keyList, size));
        });
    }
    co_await engine::NextFrame();
}

engine::Routine GameLauncher::DownloadFiles(ResManager::KeyList keys, float totalSize) {
    content::AsyncOperationHandle download = ResManager::Instance()->DownloadDependenciesAsync(keys, this);
    const double total = totalSize;
    const double start = total * download.PercentComplete();
    const double remaining = total - start;
    const std::string downloading = GetText(Text::TXT_TIP_DOWNLOADING);
    // The fraction is read once a frame: the package sums it over every bundle.
    for (float fraction = download.PercentComplete();
         download.IsValid() && !download.IsDone() && fraction < 1.0f; fraction = download.PercentComplete()) {
        const double done = total * fraction;
        const double bar = remaining > 0 ? Text::TruncatedPercent((done - start) / remaining) : 0.0;
        SetProgress(bar);
        SetProgressText(Text::Format(downloading, Text::SizeReadout(done, total, Text::Fixed1(bar))));
        co_await engine::NextFrame();
    }
    co_await WaitForHandle(download);
    SetProgress(100);
    SetProgressText(Text::Format(downloading, Text::SizeReadout(total, total, "100")));
    Log::Format(LogLevel::Log, "downloadHadler Status->{0}", StatusText(download));
    if (Succeeded(download)) {
        co_await CheckUpdateHandler(false);
        co_return;
    }
    Log::Error("downloadHadler DownloadFiles Error!");
    HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
        if (GameLauncher* launcher = self.get()) launcher->Start(launcher->CheckUpdateHandler(true));
    });
}

engine::Routine GameLauncher::DownloadFiles(content::LocationList keyList, float totalSize) {
    std::vector<CustomDownloadItem> items;
    items.reserve(keyList.size());
    for (const auto& location : keyList) {
        const auto* options = location ? content::BundleOptions(*location) : nullptr;
        if (!options) continue;
        items.push_back(CustomDownloadItem{Common::Extend::ContentLoadEx::TransformFunc(*location), "",
                                           options->Hash, options->Crc,
                                           static_cast<uint64_t>(std::max<int64_t>(options->BundleSize, 0))});
    }
    std::shared_ptr<ICustomDownloadResult> run =
        customDownloader_ ? customDownloader_->CreateDownload(std::move(items)) : nullptr;
    const double total = totalSize;
    const std::string downloading = GetText(Text::TXT_TIP_DOWNLOADING);
    while (true) {
        if (!run || (run->IsDone() && !run->IsSuccess())) {
            Log::Error("downloadHadler DownloadFiles Error!");
            HintView::Show(GetText(Text::TXT_TIP_DOWNLOAD_FAIL), [self = engine::Handle<GameLauncher>(this)] {
                if (GameLauncher* launcher = self.get()) launcher->Start(launcher->CheckUpdateHandler(true));
            });
            co_return;
        }
        if (run->IsDone()) {
            SetProgress(100);
            SetProgressText(Text::Format(downloading, Text::SizeReadout(total, total, Text::Fixed1(100))));
            co_await CheckUpdateHandler(true);
            co_return;
        }
        const double current = static_cast<double>(run->CurrentSize());
        const double bar = total > 0 ? Text::TruncatedPercent(current / total) : 0.0;
        SetProgress(bar);
        SetProgressText(Text::Format(downloading, Text::SizeReadout(current, total, Text::Fixed1(bar))));
        co_await engine::NextFrame();
    }
}

// ---- leaving ----

void GameLauncher::EnterGame(bool realy) {
    (void)realy;
    ++enterGameCount_;
    SetProgressText("");
    SetProgress(10);
    try {
        ResManager::Instance()->AUnload(this);
    } catch (const std::exception& e) {
        Log::Warning(std::string("EnterGame: releasing the launcher's content failed: ") + e.what());
    }
    ReloadTexts();
    if (LuaManager* host = LuaManager::Instance()) host->RestartLua();
}

}  // namespace Game
