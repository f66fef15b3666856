// ResManager: catalogs, runtime data and downloads.
//
// Thin layers over the content package. The launcher drives them: runtime
// data -> remote catalog URL -> remote hash -> cached catalog -> catalog load
// -> download list -> size -> download. Everything here reads bundle names,
// hashes and file names that come from a downloaded catalog; they are checked
// before they go anywhere near a local path.
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/Paths.h"
#include "base/Strings.h"
#include "define/GameDefine.h"
#include "content/BundleCache.h"
#include "content/InternalIdResolver.h"
#include "content/Providers.h"
#include "engine/core/Log.h"
#include "resources/ContentLoadEx.h"
#include "resources/ResManager.h"

namespace {

content::Package* CurrentPackage(std::string_view operation) {
    content::Package* package = content::Package::Current();
    if (!package) engine::Log::Format(engine::LogLevel::Error, "{0} failed: no content package", operation);
    return package;
}

// "<runtime path>/settings.json": the package's runtime-data file.
std::string RuntimeDataPath(const content::Package& package) {
    return base::Generic(package.RuntimePath()) + "/settings.json";
}

// The last path component of a URL or path, without query or fragment.
std::string_view FileNameOfUrl(std::string_view url) {
    if (size_t cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    if (size_t slash = url.find_last_of("/\\"); slash != std::string_view::npos) url = url.substr(slash + 1);
    return url;
}

// A bundle location from a downloaded catalog is used only when its names can be
// joined into paths safely: the file name (key without the hash) and the cache
// name are plain names, and the hash is hexadecimal.
bool IsSafeBundle(const std::string& name, const content::AssetBundleRequestOptions& options) {
    return base::IsPlainFileName(name) && content::BundleCache::IsValidName(options.BundleName) &&
           content::BundleCache::IsValidHash(options.Hash);
}

}  // namespace

// ---- the content server address ----

bool ResManager::PublishContentServerAddress(const std::string& url) {
    content::Package* package = CurrentPackage("PublishContentServerAddress");
    if (!package) return false;
    package->RuntimeProperties().SetPropertyValue(kCdnUrlProperty, url);
    return true;
}

bool ResManager::PublishContentServerAddress() {
    return PublishContentServerAddress(Game::GameDefine::ASSETS_CDN_URL());
}

// ---- the common tail ----

content::AsyncOperationHandle ResManager::Track(content::AsyncOperationHandle handle, const AssetOwner& refer,
                                                HandleCallback cb) {
    // Registered first: a callback that runs at once (a finished operation) and
    // unloads the owner releases this handle too.
    CreateReference(handle, refer);
    if (cb) handle.Completed([cb = std::move(cb)](content::AsyncOperationHandle done) { cb(done); });
    return handle;
}

// ---- runtime data and catalog locations ----

content::AsyncOperationHandle ResManager::ALoadRuntimeData(const AssetOwner& refer, HandleCallback cb) {
    content::Package* package = CurrentPackage("ALoadRuntimeData");
    if (!package) return {};
    auto location = std::make_shared<content::ResourceLocationBase>(
        "RuntimeData", RuntimeDataPath(*package), content::kJsonAssetProvider, content::types::RuntimeData);
    return Track(package->ProvideResource(location, content::types::RuntimeData), refer, std::move(cb));
}

std::optional<std::string> ResManager::AGetRemoteCatalogUrl(const content::RuntimeData& runTimeData) const {
    if (runTimeData.CatalogLocations.empty() || !runTimeData.CatalogLocations.front()) return std::nullopt;
    std::string url = base::ReplaceAll(runTimeData.CatalogLocations.front()->InternalId(), ".hash", ".json");
    content::Package* package = content::Package::Current();
    return package ? package->ResolveInternalId(url) : url;
}

base::Result<std::string> ResManager::AGetCachedCatalogUrl(const std::string& urlRemoteCatalog) const {
    const std::string_view name = FileNameOfUrl(urlRemoteCatalog);
    // The name becomes a file in the cache folder: one plain component, nothing else.
    if (!base::IsPlainFileName(name))
        return base::Fail("AGetCachedCatalogUrl: no usable file name in " + urlRemoteCatalog);
    content::Package* package = content::Package::Current();
    if (!package) return base::Fail("AGetCachedCatalogUrl: no content package");
    const std::string folder = package->ResolveInternalId(ContentCacheDataFolder());
    std::string path = folder + std::string(name);
    if (!base::IsInside(folder, path))
        return base::Fail("AGetCachedCatalogUrl: " + path + " is not inside the cache folder");
    return path;
}

content::AsyncOperationHandle ResManager::CheckCatalog(const std::string& urlRemoteCatalog,
                                                       const AssetOwner& refer, HandleCallback cb) {
    content::Package* package = CurrentPackage("CheckCatalog");
    if (!package) return {};
    const std::string url = base::ReplaceAll(urlRemoteCatalog, ".json", ".hash");
    auto location = std::make_shared<content::ResourceLocationBase>(url, url, content::kTextDataProvider,
                                                                    content::types::String);
    // A hash file holds 32 hex digits: a reply much longer than that is not one, and
    // is refused before it reaches memory, the log or the cache.
    location->SetData(content::TextRequestOptions{kMaxCatalogHashBytes, 0});
    return Track(package->ProvideResource(location, content::types::String), refer, std::move(cb));
}

content::AsyncOperationHandle ResManager::UpdateCatalogs(const std::string& cachePath,
                                                         const AssetOwner& refer, HandleCallback cb) {
    content::Package* package = CurrentPackage("UpdateCatalogs");
    if (!package) return {};
    content::AsyncOperationHandle handle = package->LoadContentCatalogAsync(cachePath, false);
    // The old locators stay in use until the new catalog has loaded: only then
    // does it become the one locator. A failed load changes nothing, so content
    // keeps resolving through the catalog that was working.
    if (auto op = content::ResourceManager::OperationOf(handle)) {
        op->OnCompletedInternal([package](content::OperationBase& done) {
            if (done.Status() != content::AsyncOperationStatus::Succeeded) return;
            const auto* loaded = std::any_cast<content::LocatorPtr>(&done.Result());
            if (!loaded || !*loaded) return;
            const content::LocatorPtr keep = *loaded;
            const std::vector<content::LocatorPtr> before = package->ResourceLocators();
            for (const auto& locator : before)
                if (locator != keep) package->RemoveResourceLocator(locator);
        });
    }
    return Track(std::move(handle), refer, std::move(cb));
}

// ---- the download list ----

ResManager::KeyList ResManager::CullAndConvertValidKeyList(const content::ResourceLocationMap& locations,
                                                           content::LocationList& keyList) {
    return CullAndConvertValidKeyList(locations.Locations(), keyList);
}

ResManager::KeyList ResManager::CullAndConvertValidKeyList(
    const std::vector<content::ResourceLocationMap::Entry>& locations, content::LocationList& keyList) {
    keyList.clear();
    content::Package* package = CurrentPackage("CullAndConvertValidKeyList");
    if (!package) return {};

    const bool customDownloader = Game::GameDefine::VersionInfo::CustomDownloader();
    Common::Extend::ICustomBundleCache* customCache = customDownloader ? CustomDownloader() : nullptr;
    content::BundleCache& bundleCache = package->BundleCache();
    // Every answer below comes from memory (the package's cache index, the
    // bundle-name map, the custom downloader's list): no disk access per bundle.
    size_t count = 0;
    for (const auto& entry : locations) count += entry.locations.size();
    std::unordered_set<std::string> seen;
    seen.reserve(count);
    std::string name;
    for (const auto& entry : locations) {
        for (const auto& location : entry.locations) {
            if (!location) continue;
            const content::AssetBundleRequestOptions* options = content::BundleOptions(*location);
            if (!options) continue;
            name = content::BundleKeyWithoutHash(location->PrimaryKey(), options->Hash);
            if (!base::EndsWith(name, ".bundle")) continue;
            if (!IsSafeBundle(name, *options)) {
                engine::Log::Format(
                    engine::LogLevel::Warning,
                    "CullAndConvertValidKeyList skips bundle {0}: its name or hash is not usable",
                    location->PrimaryKey());
                continue;
            }
            // The first location met for a bundle decides.
            if (!seen.insert(name).second) continue;
            if (!customDownloader) {
                if (package->ComputeDownloadSize(*location) < 1) continue;  // the wanted version is cached
                // Every complete cached version goes (they are all stale now). Taken from the
                // cache's index, so only bundles that have one touch the disk, and a partial
                // download of the wanted version stays to be resumed.
                for (const std::string& hash : bundleCache.GetCachedVersions(options->BundleName))
                    bundleCache.ClearCachedVersion(options->BundleName, hash);
                keyList.push_back(location);
                continue;
            }
            const std::string url = Common::Extend::ContentLoadEx::TransformFunc(*location);
            // Inside the application, or already in the custom cache (the rule gave its file).
            if (!base::StartsWith(url, "http")) continue;
            if (customCache && customCache->IsUrlCached(url, options->Hash, options->Crc)) continue;
            keyList.push_back(location);
        }
    }

    auto carrier = std::make_shared<content::ResourceLocationBase>(kUpdateResName, RuntimeDataPath(*package),
                                                                   content::kJsonAssetProvider,
                                                                   content::types::String, keyList);
    return KeyList{content::LocationPtr(std::move(carrier))};
}

// ---- sizes, downloads, cache clearing, initialisation ----

content::AsyncOperationHandle ResManager::GetDownloadSizeAsync(const KeyList& keys, const AssetOwner& refer,
                                                               HandleCallback cb) {
    content::Package* package = CurrentPackage("GetDownloadSizeAsync");
    if (!package) return {};
    return Track(package->GetDownloadSizeAsync(keys), refer, std::move(cb));
}

content::AsyncOperationHandle ResManager::DownloadDependenciesAsync(const KeyList& keys,
                                                                    const AssetOwner& refer,
                                                                    HandleCallback cb) {
    content::Package* package = CurrentPackage("DownloadDependenciesAsync");
    if (!package) return {};
    return Track(package->DownloadDependenciesAsync(keys, false), refer, std::move(cb));
}

content::AsyncOperationHandle ResManager::ClearDependencyCacheAsync(const KeyList& keys,
                                                                    const AssetOwner& refer,
                                                                    HandleCallback cb) {
    content::Package* package = CurrentPackage("ClearDependencyCacheAsync");
    if (!package) return {};
    return Track(package->ClearDependencyCacheAsync(keys, false), refer, std::move(cb));
}

content::AsyncOperationHandle ResManager::ClearDependencyCacheAsync(const content::LocationList& keyList) {
    content::Package* package = CurrentPackage("ClearDependencyCacheAsync");
    if (!package) return {};
    KeyList keys(keyList.begin(), keyList.end());
    return package->ClearDependencyCacheAsync(keys, true);
}

content::AsyncOperationHandle ResManager::AutoUpdateInitializeAsync(const AssetOwner& refer,
                                                                    HandleCallback cb) {
    content::Package* package = CurrentPackage("AutoUpdateInitializeAsync");
    if (!package) return {};
    return Track(package->InitializeAsync(), refer, std::move(cb));
}

// ---- the bundle-name map ----

const ResManager::AssetBundleMapType& ResManager::GetAssetBundleMap(
    std::optional<std::string_view> catalogText) {
    if (m_assetBundleMap) return *m_assetBundleMap;  // built once, whatever is passed later
    // No text (or an empty one: the application ships no catalog): the first registered locator.
    if (!catalogText || catalogText->empty()) return AssetBundleMap();
    // Only the bundle keys are kept: the map is made while the catalog is read.
    auto locator = content::LoadCatalogBundleLocator(*catalogText);
    if (!locator) {
        engine::Log::Format(engine::LogLevel::Error,
                            "GetAssetBundleMap failed! catalog refused with err = {0}", locator.error());
        BuildAssetBundleMap(nullptr);
        return *m_assetBundleMap;
    }
    BuildAssetBundleMap(locator.value().get(), locator.value().get());
    return *m_assetBundleMap;
}
