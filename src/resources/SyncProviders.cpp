/*
 * Opens bundles from files already on the device and reads objects out of them. The bundle
 * provider makes a new resource for each call, tries the possible copies in turn and completes the
 * handle with that resource. The asset provider then finds such resources among its dependency
 * results and asks the chosen bundle for the asset. Both first pass the location through the
 * manager's transform, so the transform decides which file or asset name is meant. A failure
 * reaches the caller as a message on the handle, and a loaded bundle stays open until Release.
 */
#include "resources/SyncProviders.h"

#include "base/Paths.h"
#include "content/Package.h"
#include "engine/core/Log.h"

namespace Common::Extend {

// ---- SyncBundleProvider ----

SyncBundleProvider::SyncBundleProvider(content::Package& package)
    : AssetBundleProvider(package), package_(package) {}

std::string SyncBundleProvider::CachedPath() const {
    return base::Generic(package_.PersistentDataPath()) + "/" + package_.CacheFolderName();
}

std::string SyncBundleProvider::LocalPath() const {
    return base::Generic(package_.RuntimePath());
}

void SyncBundleProvider::Provide(content::ProvideHandle providerInterface) {
    auto resource = std::make_shared<SyncAssetBundleResource>(package_);
    resource->Start(providerInterface);
    // The handle keeps the resource as its result; nothing else is needed here.
}

// A failed Start completes with an empty std::any, so the pointer form of any_cast gives null here
// and the call ends in the warning instead of throwing.
void SyncBundleProvider::Release(const content::IResourceLocation& location, const std::any& asset) {
    const auto* resource = std::any_cast<content::AssetBundleResourcePtr>(&asset);
    if (!resource || !*resource) {
        engine::Log::Format(
            engine::LogLevel::Warning,
            "Releasing null asset bundle from location {0}.  This is an indication that the bundle "
            "failed to load.",
            location.ToString());
        return;
    }
    // Only this provider's own resource type has Unload; for another kind of bundle resource the
    // cast gives null and nothing happens.
    if (auto* own = dynamic_cast<SyncAssetBundleResource*>(resource->get())) own->Unload();
}

// Completes the handle exactly once on every path. The resource must already be owned by a
// shared_ptr, because success hands out shared_from_this().
void SyncBundleProvider::SyncAssetBundleResource::Start(const content::ProvideHandle& provideHandle) {
    const content::IResourceLocation& location = provideHandle.Location();
    content::ResourceManager& manager = provideHandle.Manager();
    const std::string path = manager.TransformInternalId(location);
    const content::AssetBundleRequestOptions* options = content::BundleOptions(location);

    std::string refused;  // why the location was turned down before any read
    if (!content::Package::IsRemote(path)) {
        // A file on the device: the copy inside the application, or a custom cache file.
        auto file = package_.CheckLocalPath(path);
        if (file) {
            const uint32_t crc = manager.LocalBundleCrc(location, path, options ? options->Crc : 0);
            auto bundle = content::AssetBundle::LoadFromFile(file.value(), crc);
            if (bundle)
                m_AssetBundle = std::move(bundle.value());
            else
                engine::Log::Warning(bundle.error());
        } else {
            engine::Log::Warning(file.error());
        }
    } else {
        content::BundleCache& cache = package_.BundleCache();
        // With UseCrcForCachedBundle set, the cached file is tried without asking for the version
        // first. A missing path or a failed load is not reported here: m_AssetBundle stays null
        // and the copy inside the application is tried next.
        if (options &&
            (options->UseCrcForCachedBundle || cache.IsVersionCached(options->BundleName, options->Hash))) {
            auto file = cache.CachedFilePath(options->BundleName, options->Hash);
            if (file) {
                auto bundle = content::AssetBundle::LoadFromFile(file.value(), options->Crc);
                if (bundle) m_AssetBundle = std::move(bundle.value());
            }
        }
        if (!m_AssetBundle) {
            // Not cached: the copy inside the application, whatever its version. Never downloaded here.
            const std::string name =
                content::BundleKeyWithoutHash(location.PrimaryKey(), options ? options->Hash : std::string());
            // Only a bundle file directly in the runtime folder: a catalog key naming a
            // sub-folder or a parent is refused, like the download list and the name map do.
            if (!base::IsPlainFileName(name)) {
                refused = "not a plain bundle file name: " + name;
                engine::Log::Warning("SyncBundleProvider refuses " + location.PrimaryKey() + ": " + refused);
            } else if (auto file = base::JoinInside(package_.RuntimePath(), name)) {
                // The error_code overload keeps a file system error from throwing; it then counts
                // as no file.
                std::error_code ec;
                if (std::filesystem::is_regular_file(file.value(), ec)) {
                    // The CRC in the options describes the wanted version, which the shipped copy
                    // need not be, so it is not passed on.
                    auto bundle = content::AssetBundle::LoadFromFile(file.value(), 0);
                    if (bundle) m_AssetBundle = std::move(bundle.value());
                }
            }
        }
    }

    if (!m_AssetBundle) {
        engine::Log::Error("the bundle failed " + path);
        provideHandle.Complete(std::any{}, false,
                               refused.empty() ? "the bundle failed " + path
                                               : "the bundle failed " + path + " (" + refused + ")");
        return;
    }
    content::AssetBundle* raw = m_AssetBundle.get();
    provideHandle.Complete(content::AssetBundleResourcePtr(shared_from_this()), true, {}, raw);
}

// A second call does nothing, since the first one drops the pointer.
void SyncBundleProvider::SyncAssetBundleResource::Unload() {
    if (!m_AssetBundle) return;
    m_AssetBundle->Unload(true);
    m_AssetBundle.reset();
}

// ---- SyncBundledAssetProvider ----

void SyncBundledAssetProvider::Provide(content::ProvideHandle provideHandle) {
    InternalOp op;
    op.Start(provideHandle);
}

content::AssetBundle* SyncBundledAssetProvider::InternalOp::LoadBundleFromDependecies(
    const std::vector<std::any>* results) {
    if (!results || results->empty()) return nullptr;
    content::AssetBundle* first = nullptr;
    for (const auto& result : *results) {
        const auto* resource = std::any_cast<content::AssetBundleResourcePtr>(&result);
        if (!resource || !*resource) continue;
        content::AssetBundle* bundle = (*resource)->GetAssetBundle();  // asks each, so each is loaded
        // A resource whose bundle is null does not end the choice: for results giving null, B and
        // C, the answer is B.
        if (!first) first = bundle;
    }
    return first;
}

void SyncBundledAssetProvider::InternalOp::Start(const content::ProvideHandle& provideHandle) {
    const content::ResourceType& type = provideHandle.Type();
    content::AssetBundle* bundle = LoadBundleFromDependecies(&provideHandle.DependencyResults());
    if (!bundle) {
        provideHandle.Complete(
            std::any{}, false,
            "Unable to load dependent bundle from location " + provideHandle.Location().ToString());
        return;
    }
    const std::string name = provideHandle.Manager().TransformInternalId(provideHandle.Location());
    if (type.IsArray()) {
        auto assets = bundle->LoadAssetWithSubAssets(name, type.Element());
        if (!assets) {
            provideHandle.Complete(std::any{}, false, assets.error());
            return;
        }
        // An array result has no single object, so no raw pointer goes with it.
        provideHandle.Complete(std::move(assets.value()), true);
        return;
    }
    auto asset = bundle->LoadAsset(name, type);
    // A load that succeeds but yields a null object also counts as failure, with a message of its
    // own.
    if (!asset || !asset.value()) {
        provideHandle.Complete(std::any{}, false, asset ? "no asset " + name : asset.error());
        return;
    }
    // Read before the move below: argument evaluation order is not fixed, so calling get() inside
    // that call could see an emptied pointer.
    engine::Object* raw = asset.value().get();
    provideHandle.Complete(std::move(asset.value()), true, {}, raw);
}

}  // namespace Common::Extend
