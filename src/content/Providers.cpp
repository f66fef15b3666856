/*
 * Turns resource locations into results: JSON, plain text, catalogs, asset bundles and the assets
 * inside bundles. Each Provide() transforms the location's internal id, gets the data and answers
 * through its ProvideHandle, either before it returns or from a later callback. Text goes through
 * the package's FetchText(), while bundles come from a local file, the bundle cache or a download
 * that ends in the cache. A bundled asset is read from the bundle among its dependency results, so
 * the bundle has to be provided first.
 */
#include "content/Providers.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "content/BundleDownloader.h"
#include "content/ContentCatalog.h"
#include "content/Package.h"
#include "engine/core/Log.h"

namespace content {

namespace {

// The form in which a loaded bundle is stored as a result. Unload() is called on this class rather
// than through the interface, so AssetBundleProvider::Release() has to cast back to it.
class BundleResource : public IAssetBundleResource {
public:
    explicit BundleResource(std::shared_ptr<AssetBundle> bundle) : bundle_(std::move(bundle)) {}
    AssetBundle* GetAssetBundle() override { return bundle_.get(); }
    void Unload() {
        if (bundle_) bundle_->Unload(true);
    }

private:
    std::shared_ptr<AssetBundle> bundle_;
};

// Loads a bundle file on a worker thread and completes `handle` from the package's poll.
void LoadBundleFileAsync(const ProvideHandle& handle, const std::filesystem::path& path, uint32_t crc,
                         std::function<void()> onBadFile = {}) {
    auto request = std::make_shared<AssetBundleCreateRequest>(path, crc);
    ResourceManager& rm = handle.Manager();
    // Shared, because the poller gets its copy of finish before AddPoller() has returned the id.
    // Through the pointer that copy sees the id anyway.
    auto pollerId = std::make_shared<uint64_t>(0);
    auto finish = [handle, request, pollerId, &rm, onBadFile]() {
        if (!request->IsDone()) return;
        // Zero means that no poller is registered. Whichever comes first, the poll or a wait,
        // removes the poller, so the result is taken only once.
        if (*pollerId) rm.RemovePoller(*pollerId);
        *pollerId = 0;
        if (!handle.IsValid()) return;  // released before the file was read
        auto bundle = request->TakeResult();
        if (!bundle) {
            // Runs before the failure is reported, so a damaged file is already out of the cache
            // if a completion callback asks for the bundle again.
            if (onBadFile) onBadFile();
            handle.Complete(std::any{}, false, bundle.error());
            return;
        }
        // Taken now, because the bundle is moved into the resource in the next statement.
        AssetBundle* raw = bundle.value().get();
        handle.Complete(AssetBundleResourcePtr(std::make_shared<BundleResource>(std::move(bundle.value()))), true, {},
                        raw);
    };
    *pollerId = rm.AddPoller(finish);
    // Lets a synchronous wait block on the worker and then finish at once, without needing the
    // next poll.
    handle.SetWaitForCompletionCallback([request, finish]() {
        request->Wait();
        finish();
    });
}

}  // namespace

// The requested type decides the result: RuntimeData is parsed into its own structure, String
// gives the text itself, and other types get a JsonRecord around the text. For the last two the
// text must be valid JSON.
void JsonAssetProvider::Provide(ProvideHandle handle) {
    std::string id = handle.Manager().TransformInternalId(handle.Location());
    package_.FetchText(id, [handle, id](base::Result<std::string> text) {
        if (!text) {
            handle.Complete(std::any{}, false, text.error());
            return;
        }
        if (handle.Type() == types::RuntimeData) {
            auto data = RuntimeData::Parse(text.value());
            if (!data) {
                handle.Complete(std::any{}, false, data.error() + " (" + id + ")");
                return;
            }
            handle.Complete(std::move(data.value()), true);
            return;
        }
        // Only checked for being JSON: a SAX pass that keeps no tree and no call stack
        // per nesting level, so deep input cannot exhaust the stack.
        rapidjson::Reader reader;
        rapidjson::BaseReaderHandler<> ignore;
        rapidjson::MemoryStream stream(text.value().data(), text.value().size());
        // The whole text has to be one JSON value: an empty body is refused, and so is other text
        // after the value, as in "{} x".
        if (reader.Parse<rapidjson::kParseIterativeFlag>(stream, ignore).IsError()) {
            handle.Complete(std::any{}, false, "not JSON: " + id);
            return;
        }
        if (handle.Type() == types::String) {
            handle.Complete(std::move(text.value()), true);
            return;
        }
        handle.Complete(JsonRecord{std::move(text.value())}, true);
    });
}

namespace {
// The limits a location asks for (TextRequestOptions as its data), or the defaults.
TextLimits LimitsOf(const IResourceLocation& location) {
    // Null when the location carries no data or data of another type. FetchText() puts its
    // defaults in place of limits that aren't above zero.
    const auto* options = std::any_cast<TextRequestOptions>(&location.Data());
    if (!options) return {};
    return TextLimits{options->MaxBytes, options->Timeout};
}
}  // namespace

void TextDataProvider::Provide(ProvideHandle handle) {
    std::string id = handle.Manager().TransformInternalId(handle.Location());
    const TextLimits limits = LimitsOf(handle.Location());
    package_.FetchText(id, [handle, id](base::Result<std::string> text) {
        if (!text) {
            handle.Complete(std::any{}, false, text.error());
            return;
        }
        if (handle.Type() == types::TextAsset) {
            // Stored as a pointer to engine::Object, because std::any remembers the exact type: a
            // reader that asks for that pointer type would not find a pointer to TextAsset.
            auto asset = std::make_shared<TextAsset>(AssetBaseName(id), std::move(text.value()));
            handle.Complete(std::shared_ptr<engine::Object>(asset), true, {}, asset.get());
            return;
        }
        handle.Complete(std::move(text.value()), true);
    }, limits);
}

// Fetches under the catalog size limit instead of the smaller default for texts; the timeout of 0
// selects the default one. The result is a locator ready for AddResourceLocator().
void ContentCatalogProvider::Provide(ProvideHandle handle) {
    std::string id = handle.Manager().TransformInternalId(handle.Location());
    package_.FetchText(id, [handle, id](base::Result<std::string> text) {
        if (!text) {
            handle.Complete(std::any{}, false, text.error());
            return;
        }
        auto locator = LoadCatalogLocator(text.value());
        if (!locator) {
            handle.Complete(std::any{}, false, "catalog " + id + " refused: " + locator.error());
            return;
        }
        handle.Complete(LocatorPtr(std::move(locator.value())), true);
    }, TextLimits{Package::MaxCatalogBytes(), 0});
}

// Takes one of three ways: a local file is loaded directly, a cached version is loaded from the
// cache, and anything else is downloaded to its cache path and then loaded from there.
void AssetBundleProvider::Provide(ProvideHandle handle) {
    const IResourceLocation& location = handle.Location();
    const AssetBundleRequestOptions* options = BundleOptions(location);
    std::string id = handle.Manager().TransformInternalId(location);
    if (!Package::IsRemote(id)) {
        auto path = package_.CheckLocalPath(id);
        if (!path) {
            handle.Complete(std::any{}, false, path.error());
            return;
        }
        // The file is read whole anyway, so its CRC is checked whenever the catalog has
        // one: a built-in bundle that is not the version the catalog names fails
        // cleanly instead of serving other content.
        uint32_t crc = handle.Manager().LocalBundleCrc(location, id, options ? options->Crc : 0);
        LoadBundleFileAsync(handle, path.value(), crc);
        return;
    }
    // A remote bundle can't do without options, since its name and hash are the key to the cache.
    // A local one can, and then starts from a CRC of 0.
    if (!options) {
        handle.Complete(std::any{}, false, "remote bundle without bundle options: " + id);
        return;
    }
    BundleCache& cache = package_.BundleCache();
    // Only works out where this version belongs. The file need not exist yet: the same path is
    // used for a cached file and for the one a download leaves behind.
    auto cached = cache.CachedFilePath(options->BundleName, options->Hash);
    if (!cached) {
        handle.Complete(std::any{}, false, cached.error());
        return;
    }
    // Cached files are checked on every load (the file is read whole anyway): one that
    // was damaged on disk fails cleanly and leaves the cache, so it is fetched again.
    const uint32_t cachedCrc = options->Crc;
    // Name and hash are copied, because the callback may run after the location that owns the
    // options is gone.
    auto dropBad = [&cache, name = options->BundleName, hash = options->Hash]() {
        engine::Log::Format(engine::LogLevel::Warning, "Cached bundle {0} ({1}) is damaged; dropped from the cache", name, hash);
        cache.ClearCachedVersion(name, hash);
    };
    if (cache.IsVersionCached(options->BundleName, options->Hash)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(cached.value(), ec)) {
            LoadBundleFileAsync(handle, cached.value(), cachedCrc, dropBad);
            return;
        }
        // Removed behind the cache's back (a folder wipe): forget it and fetch it again.
        cache.ClearCachedVersion(options->BundleName, options->Hash);
    }
    BundleFetch fetch{id,
                      options->BundleName,
                      options->Hash,
                      options->Crc,
                      options->BundleSize,
                      options->Timeout,
                      options->RetryCount};
    BundleDownloader& downloader = package_.Downloader();
    std::filesystem::path file = cached.value();
    uint64_t job = downloader.Fetch(fetch, [handle, file, cachedCrc, dropBad](const base::Status& status) {
        // Has to come before LoadBundleFileAsync(), which calls Manager() and so needs a valid
        // handle. If the request was released during the download, the file isn't loaded.
        if (!handle.IsValid()) return;
        if (!status) {
            handle.Complete(std::any{}, false, status.error());
            return;
        }
        LoadBundleFileAsync(handle, file, cachedCrc, dropBad);
    });
    const int64_t size = options->BundleSize;
    handle.SetDownloadProgressCallback([&downloader, job, size]() {
        // Capped at the size the catalog names, so 1200 bytes received for a size of 1000 are
        // reported as 1000 of 1000.
        return DownloadStatus{size, std::min(size, downloader.Downloaded(job)), false};
    });
    handle.SetProgressCallback([&downloader, job, size]() {
        // Without a known size progress stays at 0, which also avoids dividing by zero. With 250
        // of 1000 bytes received it is 0.25.
        return size > 0 ? static_cast<float>(downloader.Downloaded(job)) / static_cast<float>(size) : 0.0f;
    });
}

// Unloads only resources this provider made itself; a result of another type or another
// implementation is left alone.
void AssetBundleProvider::Release(const IResourceLocation&, const std::any& asset) {
    if (auto res = std::any_cast<AssetBundleResourcePtr>(&asset)) {
        if (auto* own = dynamic_cast<BundleResource*>(res->get())) own->Unload();
    }
}

// Gives the first bundle that isn't null, in the order of the dependencies: results holding
// nothing, A and B give A. The bundle that contains the asset therefore has to be listed before
// the ones it merely needs.
AssetBundle* BundledAssetProvider::LoadBundleFromDependencies(const std::vector<std::any>& results) {
    AssetBundle* first = nullptr;
    for (const auto& r : results) {
        if (auto res = std::any_cast<AssetBundleResourcePtr>(&r); res && *res) {
            AssetBundle* b = (*res)->GetAssetBundle();
            if (!first) first = b;
        }
    }
    return first;
}

void BundledAssetProvider::Provide(ProvideHandle handle) {
    AssetBundle* bundle = LoadBundleFromDependencies(handle.DependencyResults());
    if (!bundle) {
        handle.Complete(std::any{}, false, "Unable to load dependent bundle from location " + handle.Location().ToString());
        return;
    }
    std::string name = handle.Manager().TransformInternalId(handle.Location());
    const ResourceType& type = handle.Type();
    // An array type asks for the asset together with its sub-assets, filtered by the element type.
    // That result is a list, so no single engine object is passed along with it.
    if (type.IsArray()) {
        auto assets = bundle->LoadAssetWithSubAssets(name, type.Element());
        if (!assets) {
            handle.Complete(std::any{}, false, assets.error());
            return;
        }
        handle.Complete(std::move(assets.value()), true);
        return;
    }
    auto asset = bundle->LoadAsset(name, type);
    if (!asset) {
        handle.Complete(std::any{}, false, asset.error());
        return;
    }
    // Read before the move: inside the call the arguments have no fixed order, and the pointer
    // could already be empty.
    engine::Object* raw = asset.value().get();
    handle.Complete(std::move(asset.value()), true, {}, raw);
}

}  // namespace content
