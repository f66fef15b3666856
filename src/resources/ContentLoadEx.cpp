/*
 * Loads assets and creates instances within the calling frame, and decides where each bundle is
 * read from. Init and ResetTransformFunc hook into the current package: the first adds the
 * synchronous providers, the second the redirect rule and its matching CRC rule. LoadAssetHandle
 * blocks on the package's normal load, while Instantiate finds a location, rewrites it to name the
 * synchronous providers and expects a finished handle at once. Init therefore has to run before
 * Instantiate. The redirect and CRC rules both consult ResManager's AssetBundleMap, so they must
 * agree on how a bundle's name is formed.
 */
#include "resources/ContentLoadEx.h"

#include "base/Paths.h"
#include "define/GameDefine.h"
#include "content/Package.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "resources/ResManager.h"
#include "resources/SyncProviders.h"
#include "resources/SyncResourceLocation.h"

namespace Common::Extend {

namespace {

content::Package* CurrentPackage() {
    return content::Package::Current();
}

// Compares ids rather than objects, which lets Init run again on the same package without adding a
// second provider.
bool HasProvider(content::ResourceManager& manager, const std::string& id) {
    for (const auto& p : manager.ResourceProviders())
        if (p->ProviderId() == id) return true;
    return false;
}

// The text after a failed blocking load's key: " Exception: <text>" when the operation has one.
std::string ExceptionSuffix(const content::AsyncOperationHandle& handle) {
    std::string error = handle.OperationException();
    return error.empty() ? std::string() : " Exception: " + error;
}

}  // namespace

// Rewritten locations refer to these providers by id, so they must be registered before
// CreateSyncResLocation's results are loaded. Without a package nothing is registered and the call
// can be repeated later.
void ContentLoadEx::Init() {
    content::Package* package = CurrentPackage();
    if (!package) {
        engine::Log::Error("ContentLoadEx.Init: no content package");
        return;
    }
    content::ResourceManager& manager = package->ResourceManager();
    if (!HasProvider(manager, kSyncBundledAssetProviderId))
        manager.AddProvider(std::make_shared<SyncBundledAssetProvider>());
    if (!HasProvider(manager, kSyncBundleProviderId))
        manager.AddProvider(std::make_shared<SyncBundleProvider>(*package));
}

void ContentLoadEx::ResetTransformFunc() {
    content::Package* package = CurrentPackage();
    if (!package) {
        engine::Log::Error("ContentLoadEx.ResetTransformFunc: no content package");
        return;
    }
    package->SetInternalIdTransformFunc(&ContentLoadEx::TransformFunc);
    package->ResourceManager().SetLocalBundleCrcFunc(&ContentLoadEx::LocalBundleCrc);
}

std::string ContentLoadEx::TransformFunc(const content::IResourceLocation& location) {
    const std::string& id = location.InternalId();
    const content::AssetBundleRequestOptions* options = content::BundleOptions(location);
    if (!options) return id;  // only bundles are redirected

    // Read once so that the source and redirect lines are logged as a pair, and no text is built
    // when logging is off.
    const bool logging = engine::Log::Enabled();
    if (logging) engine::Log::Info("Source Path->" + id);

    // The name without the hash is both the key into AssetBundleMap and the file name under either
    // root.
    const std::string name = content::BundleKeyWithoutHash(location.PrimaryKey(), options->Hash);
    const std::string& cdn = Game::GameDefine::ASSETS_CDN_URL();
    bool builtin = false;
    const auto& map = ResManager::Instance()->AssetBundleMap();
    if (auto it = map.find(name); it != map.end()) {
        const content::AssetBundleRequestOptions* shipped =
            it->second ? content::BundleOptions(*it->second) : nullptr;
        // With no content server, a listed bundle counts as built in whatever its CRC. Otherwise
        // the CRCs must match: shipped 7 and wanted 7 gives the runtime path, shipped 7 and wanted
        // 9 gives the server address.
        builtin = cdn.empty() || (shipped && shipped->Crc == options->Crc);
    }

    std::string result;
    if (builtin) {
        content::Package* package = CurrentPackage();
        // Without a package the directory is unknown, so the token stays in the result in its
        // braces.
        result = package ? base::Generic(package->RuntimePath())
                         : "{" + std::string(content::kRuntimePathToken) + "}";
        result += '/';
        result += name;
    } else {
        result = cdn;
        result += '/';
        result += name;
        // The server holds every bundle under its name without the hash.
        ICustomBundleCache* custom = CustomDownloader();
        // The cache is asked by the server address without the hash, with hash and CRC telling
        // versions apart. On a hit the file path replaces that address.
        if (custom && Game::GameDefine::VersionInfo::CustomDownloader() &&
            custom->IsUrlCached(result, options->Hash, options->Crc))
            result = custom->GetUrlCachedPath(result, options->Hash);
    }

    if (logging) engine::Log::Info("Redirect Path->" + result);
    return result;
}

uint32_t ContentLoadEx::LocalBundleCrc(const content::IResourceLocation& location, const std::string& id,
                                       uint32_t crc) {
    const content::AssetBundleRequestOptions* options = content::BundleOptions(location);
    content::Package* package = CurrentPackage();
    // A file outside the runtime path keeps the CRC it was asked with. Inside it, a location
    // wanting 9 whose shipped entry says 7 is checked against 7, which matters when TransformFunc
    // picked the built-in copy without comparing CRCs.
    if (!options || !package || !base::IsInside(package->RuntimePath(), id)) return crc;
    // The copy inside the application is the built-in catalog's version: check it against that.
    const auto& map = ResManager::Instance()->AssetBundleMap();
    auto it = map.find(content::BundleKeyWithoutHash(location.PrimaryKey(), options->Hash));
    if (it == map.end() || !it->second) return crc;
    const content::AssetBundleRequestOptions* shipped = content::BundleOptions(*it->second);
    return shipped ? shipped->Crc : crc;
}

content::AsyncOperationHandle ContentLoadEx::LoadAssetHandle(
    const std::string& key, const content::ResourceType& type,
    const std::function<bool(const content::AsyncOperationHandle&)>& hasResult) {
    content::Package* package = CurrentPackage();
    if (!package) throw ContentLoadException("Sync LoadAsset failed to load in a sync way! " + key);
    content::AsyncOperationHandle handle = package->LoadAssetAsync(key, type);
    handle.WaitForCompletion();
    if (!handle.IsDone()) {
        handle.Release();  // nobody would ever release it
        throw ContentLoadException("Sync LoadAsset failed to load in a sync way! " + key);
    }
    if (!hasResult(handle)) {
        // The message is built before Release because the exception text is read through the
        // handle.
        std::string message = "Sync LoadAsset has null result " + key + ExceptionSuffix(handle);
        handle.Release();
        throw ContentLoadException(message);
    }
    return handle;
}

engine::GameObject* ContentLoadEx::Instantiate(const std::string& key, engine::Transform* parent,
                                               bool instantiateInWorldSpace, const TrackHandle& trackHandle) {
    content::LocationPtr location = GetResourceLocation(key, content::types::GameObject);
    if (!location) return nullptr;
    // Not null here: GetResourceLocation returns null without a package, and that case has already
    // returned.
    content::Package* package = CurrentPackage();
    content::InstantiationParameters params;
    params.parent = parent;
    params.instantiateInWorldSpace = instantiateInWorldSpace;
    content::AsyncOperationHandle handle =
        package->InstantiateAsync(CreateSyncResLocation(location), params, true);
    // There is no wait: the synchronous providers finish inside the call, so an unfinished handle
    // is treated as a failure.
    if (!handle.IsDone()) {
        handle.Release();
        throw ContentLoadException("Sync Instantiate failed to finish! " + key);
    }
    auto* instance = handle.ResultObjectAs<engine::GameObject>();
    if (!instance) {
        std::string message = "Sync Instantiate has null result " + key + ExceptionSuffix(handle);
        handle.Release();
        throw ContentLoadException(message);
    }
    // The function returns just the instance, so this callback is how a caller obtains the handle.
    if (trackHandle) trackHandle(handle, key);
    return instance;
}

void ContentLoadEx::SetCustomDownloader(std::shared_ptr<ICustomBundleCache> downloader) {
    ResManager::Instance()->SetCustomDownloader(std::move(downloader));
}

ICustomBundleCache* ContentLoadEx::CustomDownloader() {
    return ResManager::HasInstance() ? ResManager::Instance()->CustomDownloader() : nullptr;
}

content::LocationPtr ContentLoadEx::GetResourceLocation(const std::string& key,
                                                        const content::ResourceType& t) {
    content::Package* package = CurrentPackage();
    if (!package) return nullptr;
    for (const auto& locator : package->ResourceLocators()) {
        content::LocationList found;
        // Locators are asked in package order and the first non-empty answer wins; later locators
        // are not consulted.
        if (locator->Locate(key, t, found) && !found.empty()) return found.front();
    }
    return nullptr;
}

content::LocationPtr ContentLoadEx::CreateSyncResLocation(const content::LocationPtr& location) {
    // Matches part of the id, so any provider id containing this text qualifies. A null location
    // comes back as null.
    if (!location || location->ProviderId().find("BundledAssetProvider") == std::string::npos)
        return location;
    // The copy starts with no dependencies, and the loop adds each one wrapped for the bundle
    // provider with an empty list of its own, so the result is one level deep.
    auto copy = std::make_shared<SyncResourceLocation>(location, kSyncBundledAssetProviderId,
                                                       content::LocationList{});
    for (const auto& dependency : location->Dependencies()) {
        if (!dependency) continue;
        copy->AddDependency(std::make_shared<SyncResourceLocation>(dependency, kSyncBundleProviderId,
                                                                   content::LocationList{}));
    }
    return copy;
}

}  // namespace Common::Extend
