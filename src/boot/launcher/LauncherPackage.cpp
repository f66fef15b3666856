#include "boot/launcher/GameLauncher.h"

// The content package's start, the runtime data, and emptying the content cache.
#include <filesystem>
#include <utility>

#include "base/Paths.h"
#include "boot/GameScheduler.h"
#include "boot/launcher/LauncherCache.h"
#include "boot/launcher/LauncherSteps.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "data/FileHelper.h"
#include "define/GameDefine.h"
#include "engine/core/Log.h"
#include "platform/SDKManager.h"
#include "resources/ContentLoadEx.h"

namespace Game {

namespace fs = std::filesystem;
using Common::Utils::FileHelper;
using engine::Log;
using engine::LogLevel;
using VersionInfo = GameDefine::VersionInfo;
using namespace LauncherSteps;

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

}  // namespace Game
