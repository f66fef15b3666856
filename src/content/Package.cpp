#include "content/Package.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/Files.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "content/AssetBundle.h"
#include "content/BundleDownloader.h"
#include "content/EngineWebTransport.h"
#include "content/Operations.h"
#include "engine/core/Log.h"
#include "content/EngineIntegration.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace content {

namespace fs = std::filesystem;

namespace {
Package* g_current = nullptr;
}

Package* Package::Current() { return g_current; }

namespace {
// Absolute, lexically normal, without a trailing separator ("{token}/x" joins cleanly).
fs::path CleanPath(const fs::path& p) {
    std::string s = base::Generic(base::NormalAbsolute(p));
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
std::string CacheName(const std::string& name) { return base::IsPlainFileName(name) ? name : "ContentCache"; }

// Limits of text fetches (catalog, ".hash", runtime data, text assets by URL): a
// server that accepts the connection and then says nothing, or that sends without
// end, fails the fetch instead of holding it open or filling memory.
constexpr int kDefaultTextTimeoutSeconds = 30;
constexpr int64_t kDefaultMaxTextBytes = 8ll << 20;
constexpr int64_t kDefaultMaxCatalogBytes = 32ll << 20;

int64_t PositiveSetting(std::string_view key, int64_t fallback, int64_t ceiling) {
    engine::Engine* current = engine::Engine::Current();
    const int64_t value = current ? current->settings().GetInt(key, fallback) : fallback;
    // 0 would mean "no limit" further down: a non-positive value falls back to the default.
    if (value <= 0) return fallback;
    return std::min(value, ceiling);
}
}  // namespace

Package::Package(PackageOptions options)
    : options_(std::move(options)),
      runtimePath_(CleanPath(options_.runtimePath)),
      persistentPath_(CleanPath(options_.persistentDataPath)),
      cacheFolder_(persistentPath_ / CacheName(options_.cacheFolderName)),
      bundleCache_(cacheFolder_),
      transport_(options_.transport) {
    options_.cacheFolderName = CacheName(options_.cacheFolderName);
    if (!transport_) {
        ownedTransport_ = std::make_unique<EngineWebTransport>();
        transport_ = ownedTransport_.get();
    }
    resourceManager_.Resolver().SetPropertyValue(kRuntimePathToken, base::Generic(runtimePath_));
    resourceManager_.Resolver().SetPropertyValue(kPersistentDataPathToken, base::Generic(persistentPath_));
    resourceManager_.AddProvider(std::make_shared<JsonAssetProvider>(*this));
    resourceManager_.AddProvider(std::make_shared<TextDataProvider>(*this));
    resourceManager_.AddProvider(std::make_shared<ContentCatalogProvider>(*this));
    resourceManager_.AddProvider(std::make_shared<AssetBundleProvider>(*this));
    resourceManager_.AddProvider(std::make_shared<BundledAssetProvider>());
    downloader_ = std::make_unique<BundleDownloader>(bundleCache_, transport_, options_.maxConcurrentDownloads);
    poller_ = resourceManager_.AddPoller([this] {
        if (transport_) transport_->Poll();
        downloader_->Pump();
    });
    previous_ = g_current;
    g_current = this;
    AttachToEngine();
}

Package::~Package() {
    frameHook_.reset();
    if (sceneSource_ && engine::Engine::Current()) engine::SceneManager::RemoveSceneSource(sceneSource_);
    if (g_current == this) g_current = previous_;
    resourceManager_.RemovePoller(poller_);
}

bool Package::AttachToEngine() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return false;
    RegisterEngineAssetTypes();
    if (!instanceProvider_) instanceProvider_ = std::make_shared<EngineInstanceProvider>();
    if (!sceneProvider_) sceneProvider_ = std::make_shared<EngineSceneProvider>();
    frameHook_ = std::make_shared<engine::FrameHook>(engine->AddFrameHook(engine::FramePhase::EarlyUpdate, [this] { Update(); }));
    std::weak_ptr<bool> alive = alive_;
    sceneSource_ = engine::SceneManager::AddSceneSource([this, alive](std::string_view name) -> std::optional<std::string> {
        if (alive.expired()) return std::nullopt;
        return FindSceneText(name);
    });
    return true;
}

std::optional<std::string> Package::FindSceneText(std::string_view name) {
    for (const auto& locator : locators_) {
        auto* map = dynamic_cast<ResourceLocationMap*>(locator.get());
        if (!map) continue;
        for (const auto& entry : map->Locations()) {
            for (const auto& loc : entry.locations) {
                if (!(loc->ResourceType() == types::SceneInstance) || AssetBaseName(loc->InternalId()) != name) continue;
                // A synchronous read of the scene's bundle, from the device only.
                for (const auto& dep : loc->Dependencies()) {
                    const AssetBundleRequestOptions* o = BundleOptions(*dep);
                    std::string id = resourceManager_.TransformInternalId(*dep);
                    base::Result<fs::path> path = base::Fail("remote");
                    uint32_t crc = o ? o->Crc : 0;
                    if (!IsRemote(id)) {
                        path = CheckLocalPath(id);
                        crc = resourceManager_.LocalBundleCrc(*dep, id, crc);
                    } else if (o && bundleCache_.IsVersionCached(o->BundleName, o->Hash)) {
                        path = bundleCache_.CachedFilePath(o->BundleName, o->Hash);
                    }
                    if (!path) continue;
                    auto bundle = AssetBundle::LoadFromFile(path.value(), crc);
                    if (!bundle) continue;
                    auto text = bundle.value()->ReadEntry(resourceManager_.TransformInternalId(*loc));
                    bundle.value()->Unload(true);
                    if (text) return std::move(text.value());
                }
            }
        }
    }
    return std::nullopt;
}

std::string Package::CacheFolderTemplate() const {
    return "{" + std::string(kPersistentDataPathToken) + "}/" + options_.cacheFolderName + "/";
}

int Package::DefaultTextTimeoutSeconds() {
    return static_cast<int>(PositiveSetting("content.text_timeout_seconds", kDefaultTextTimeoutSeconds, 24 * 3600));
}

uint64_t Package::DefaultMaxTextBytes() {
    return static_cast<uint64_t>(PositiveSetting("content.max_text_bytes", kDefaultMaxTextBytes, 4ll << 30));
}

uint64_t Package::MaxCatalogBytes() {
    return static_cast<uint64_t>(PositiveSetting("content.max_catalog_bytes", kDefaultMaxCatalogBytes, 4ll << 30));
}

void Package::SetTransport(Transport* transport) {
    if (!transport) {
        if (!ownedTransport_) ownedTransport_ = std::make_unique<EngineWebTransport>();
        transport = ownedTransport_.get();
    }
    transport_ = transport;
    downloader_->SetTransport(transport);
}

bool Package::IsRemote(std::string_view id) {
    std::string lower = base::ToLower(id.substr(0, std::min<size_t>(id.size(), 8)));
    return base::StartsWith(lower, "http://") || base::StartsWith(lower, "https://");
}

base::Result<fs::path> Package::CheckLocalPath(std::string_view id) const {
    std::string_view text = id;
    if (base::StartsWith(base::ToLower(text.substr(0, std::min<size_t>(text.size(), 7))), "file://"))
        text.remove_prefix(7);
    if (text.empty()) return base::Fail("empty internal id");
    if (text.find("://") != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return base::Fail("internal id is neither an http(s) URL nor a local path: " + std::string(id));
    fs::path path{std::string(text)};
    for (const auto& part : path) {
        if (part == "..")
            return base::Fail("internal id climbs out of its folder (\"..\"): " + std::string(id));
    }
    fs::path full = path.is_absolute() ? path : fs::path(runtimePath_) / path;
    full = full.lexically_normal();
    if (base::IsInside(runtimePath_, full) || base::IsInside(cacheFolder_, full)) return full;
    return base::Fail("internal id lies outside the runtime path and the cache folder: " + std::string(id));
}

void Package::FetchText(const std::string& id, std::function<void(base::Result<std::string>)> done,
                        TextLimits limits) {
    const uint64_t maxBytes = limits.maxBytes > 0 ? limits.maxBytes : DefaultMaxTextBytes();
    if (!IsRemote(id)) {
        auto path = CheckLocalPath(id);
        if (!path) {
            done(base::Fail(path.error()));
            return;
        }
        std::error_code ec;
        const auto size = fs::file_size(path.value(), ec);
        if (!ec && size > maxBytes) {
            done(base::Fail(base::Generic(path.value()) + " is larger than the limit of " + std::to_string(maxBytes) +
                            " bytes"));
            return;
        }
        auto text = base::ReadFile(path.value());
        if (!text) {
            done(base::Fail("cannot read " + base::Generic(path.value())));
            return;
        }
        done(std::move(text.value()));
        return;
    }
    if (!transport_) {
        done(base::Fail("no HTTP transport to fetch " + id));
        return;
    }
    struct State {
        std::mutex mutex;
        std::string body;
        int status = 0;
    };
    auto state = std::make_shared<State>();
    TransferEvents events;
    events.onResponse = [state](int status, const std::vector<std::pair<std::string, std::string>>&) {
        std::lock_guard lock(state->mutex);
        state->status = status;
        return true;
    };
    events.onData = [state](const char* data, size_t size) {
        std::lock_guard lock(state->mutex);
        state->body.append(data, size);
        return true;
    };
    // The transport may outlive the package: a reply that arrives after it is gone is dropped.
    std::weak_ptr<bool> alive = alive_;
    events.onDone = [state, id, alive, done = std::move(done)](bool networkOk, int status, std::string error) {
        if (alive.expired()) return;
        if (!networkOk) {
            done(base::Fail("cannot fetch " + id + ": " + error));
            return;
        }
        if (status != 200) {
            done(base::Fail("HTTP " + std::to_string(status) + " for " + id));
            return;
        }
        std::lock_guard lock(state->mutex);
        done(std::move(state->body));
    };
    TransferRequest request;
    request.url = id;
    request.timeoutSeconds = limits.timeoutSeconds > 0 ? limits.timeoutSeconds : DefaultTextTimeoutSeconds();
    request.maxBytes = maxBytes;
    transport_->Start(std::move(request), std::move(events));
}

void Package::Update() { resourceManager_.Update(); }

// ---- initialisation ----

AsyncOperationHandle Package::InitializeAsync() {
    if (initialized_) return resourceManager_.CreateCompletedOperation(runtimeData_ ? std::any(*runtimeData_) : std::any{}, {});
    auto op = std::make_shared<FunctionOperation>(resourceManager_, "InitializeAsync", [this](FunctionOperation& self) {
        if (!cacheScanned_) {
            bundleCache_.Scan();  // once: later presence checks use the index
            cacheScanned_ = true;
        }
        RuntimeData data;
        fs::path settings = fs::path(runtimePath_) / "settings.json";
        std::error_code ec;
        if (fs::exists(settings, ec)) {
            auto text = base::ReadFile(settings);
            if (!text) {
                self.Complete(std::any{}, false, "cannot read " + base::Generic(settings));
                return;
            }
            auto parsed = RuntimeData::Parse(text.value());
            if (!parsed) {
                self.Complete(std::any{}, false, parsed.error());
                return;
            }
            data = std::move(parsed.value());
        }
        for (const auto& loc : data.CatalogLocations) {
            if (!base::StartsWith(loc->ProviderId(), kContentCatalogProvider)) continue;
            std::string id = ResolveInternalId(loc->InternalId());
            if (IsRemote(id)) continue;  // remote catalogs are the launcher's to check
            auto path = CheckLocalPath(id);
            if (!path || !fs::exists(path.value(), ec)) continue;
            auto text = base::ReadFile(path.value());
            auto locator = text ? LoadCatalogLocator(text.value()) : base::Fail(text.error());
            if (!locator) {
                self.Complete(std::any{}, false, "built-in catalog refused: " + locator.error());
                return;
            }
            AddResourceLocator(locator.value());
        }
        runtimeData_ = data;
        initialized_ = true;
        self.Complete(std::move(data), true, {});
    });
    return resourceManager_.StartOperation(op);
}

// ---- locators ----

void Package::AddResourceLocator(LocatorPtr locator) {
    if (locator) locators_.push_back(std::move(locator));
}

void Package::RemoveResourceLocator(const LocatorPtr& locator) { std::erase(locators_, locator); }

void Package::ClearResourceLocators() { locators_.clear(); }

bool Package::Locate(std::string_view key, const ResourceType& type, LocationList& out) const {
    for (const auto& l : locators_) {
        if (l->Locate(key, type, out)) return true;
    }
    return false;
}

LocationPtr Package::Locate(std::string_view key, const ResourceType& type) const {
    LocationList list;
    if (!Locate(key, type, list) || list.empty()) return nullptr;
    return list.front();
}

namespace {
std::string KeyText(const ContentKey& key) {
    if (auto s = std::get_if<std::string>(&key)) return *s;
    auto loc = std::get<LocationPtr>(key);
    return loc ? loc->PrimaryKey() : std::string("<null location>");
}
}  // namespace

// ---- loading ----

AsyncOperationHandle Package::LoadAssetAsync(const ContentKey& key, const ResourceType& type) {
    LocationPtr location;
    if (auto s = std::get_if<std::string>(&key)) location = Locate(*s, type);
    else location = std::get<LocationPtr>(key);
    if (!location) {
        return resourceManager_.CreateCompletedOperation(
            std::any{}, "InvalidKeyException: No Location found for Key=" + KeyText(key) + " of type " + type.name());
    }
    return resourceManager_.ProvideResource(location, type);
}

AsyncOperationHandle Package::InstantiateAsync(const ContentKey& key, InstantiationParameters params, bool trackHandle) {
    AsyncOperationHandle load = LoadAssetAsync(key, types::GameObject);
    auto instanceProvider = instanceProvider_;
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "Instantiate(" + KeyText(key) + ")",
        [load, params, instanceProvider, trackHandle](FunctionOperation& self) {
            self.Hold(load);
            auto loadOp = ResourceManager::OperationOf(load);
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            loadOp->OnCompletedInternal([weak, generation, params, instanceProvider, trackHandle](OperationBase& done) {
                auto me = std::static_pointer_cast<FunctionOperation>(weak.lock());
                if (!me || me->Generation() != generation || me->IsDone()) return;
                if (done.Status() != AsyncOperationStatus::Succeeded || !done.ResultObject()) {
                    me->Complete(std::any{}, false, "Instantiate failed to load its template: " + done.Error());
                    return;
                }
                if (!instanceProvider) {
                    me->Complete(std::any{}, false, "no instance provider installed");
                    return;
                }
                auto instance = instanceProvider->ProvideInstance(*done.ResultObject(), params);
                if (!instance || !instance.value()) {
                    me->Complete(std::any{}, false, instance ? "instantiate gave no object" : instance.error());
                    return;
                }
                engine::Object* object = instance.value();
                if (trackHandle) {
                    engine::Handle<engine::Object> keep(object);
                    me->onDestroy = [instanceProvider, keep] {
                        if (auto* o = keep.get()) instanceProvider->ReleaseInstance(o);
                    };
                }
                me->Complete(std::any{}, true, {}, object);
            });
        });
    op->progressFn = [load] { return load.PercentComplete(); };
    op->driveFn = [load] { DriveHandle(load); };
    return resourceManager_.StartOperation(op);
}

AsyncOperationHandle Package::LoadSceneAsync(const ContentKey& key, LoadSceneMode mode, bool activateOnLoad, int) {
    LocationPtr location;
    if (auto s = std::get_if<std::string>(&key)) location = Locate(*s, types::SceneInstance);
    else location = std::get<LocationPtr>(key);
    if (!location)
        return resourceManager_.CreateCompletedOperation(std::any{},
                                                         "InvalidKeyException: No scene found for Key=" + KeyText(key));
    AsyncOperationHandle deps = resourceManager_.ProvideResources(location->Dependencies());
    auto sceneProvider = sceneProvider_;
    std::string sceneName = AssetBaseName(location->InternalId());
    std::string entry = resourceManager_.TransformInternalId(*location);
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "LoadScene(" + KeyText(key) + ")",
        [deps, sceneProvider, sceneName, entry, mode, activateOnLoad](FunctionOperation& self) {
            self.Hold(deps);
            auto depOp = ResourceManager::OperationOf(deps);
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            depOp->OnCompletedInternal([=](OperationBase& done) {
                auto me = std::static_pointer_cast<FunctionOperation>(weak.lock());
                if (!me || me->Generation() != generation || me->IsDone()) return;
                if (done.Status() != AsyncOperationStatus::Succeeded) {
                    me->Complete(std::any{}, false, "scene bundles failed: " + done.Error());
                    return;
                }
                auto* results = std::any_cast<std::vector<std::any>>(&done.Result());
                AssetBundle* bundle = results ? BundledAssetProvider::LoadBundleFromDependencies(*results) : nullptr;
                if (!bundle) {
                    me->Complete(std::any{}, false, "Unable to load dependent bundle of scene " + sceneName);
                    return;
                }
                auto text = bundle->ReadEntry(entry);
                if (!text) {
                    me->Complete(std::any{}, false, text.error());
                    return;
                }
                if (!sceneProvider) {
                    me->Complete(std::any{}, false, "no scene provider installed");
                    return;
                }
                auto scene = sceneProvider->LoadScene(sceneName, text.value(), mode, activateOnLoad);
                if (!scene) {
                    me->Complete(std::any{}, false, scene.error());
                    return;
                }
                me->Complete(scene.value(), true, {});
            });
        });
    op->progressFn = [deps] { return deps.PercentComplete(); };
    op->downloadFn = [deps] { return deps.GetDownloadStatus(); };
    op->driveFn = [deps] { DriveHandle(deps); };
    return resourceManager_.StartOperation(op);
}

AsyncOperationHandle Package::UnloadSceneAsync(const AsyncOperationHandle& sceneHandle, bool autoReleaseHandle) {
    const SceneInstance* scene = sceneHandle.ResultAs<SceneInstance>();
    if (!scene) return resourceManager_.CreateCompletedOperation(std::any{}, "UnloadSceneAsync: the handle holds no scene");
    base::Status st = sceneProvider_ ? sceneProvider_->UnloadScene(*scene) : base::Fail("no scene provider installed");
    SceneInstance copy = *scene;
    sceneHandle.Release();  // the scene's load handle (and its bundles) go with the scene
    auto op = resourceManager_.CreateCompletedOperation(st ? std::any(copy) : std::any{}, st ? std::string() : st.error());
    if (autoReleaseHandle) {
        if (auto o = ResourceManager::OperationOf(op)) {
            o->autoRelease = true;
            resourceManager_.QueueNotify(o);
        }
    }
    return op;
}

// ---- catalogs ----

AsyncOperationHandle Package::LoadContentCatalogAsync(const std::string& path, bool autoReleaseHandle,
                                                      const std::string& providerSuffix) {
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "LoadContentCatalog(" + path + ")", [this, path, providerSuffix](FunctionOperation& self) {
            std::string id = ResolveInternalId(path);
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            FetchText(id, [this, weak, generation, id, providerSuffix](base::Result<std::string> text) {
                auto me = weak.lock();
                if (!me || me->Generation() != generation) return;
                if (!text) {
                    me->Complete(std::any{}, false, text.error());
                    return;
                }
                auto locator = LoadCatalogLocator(text.value(), providerSuffix);
                if (!locator) {
                    me->Complete(std::any{}, false, "catalog " + id + " refused: " + locator.error());
                    return;
                }
                LocatorPtr l = std::move(locator.value());
                AddResourceLocator(l);
                me->Complete(l, true, {});
            }, TextLimits{MaxCatalogBytes(), 0});
        });
    op->autoRelease = autoReleaseHandle;
    auto handle = resourceManager_.StartOperation(op);
    if (autoReleaseHandle && op->IsDone()) resourceManager_.QueueNotify(op);
    return handle;
}

// ---- downloads ----

LocationList Package::CollectBundleLocations(const std::vector<ContentKey>& keys) const {
    LocationList out;
    std::set<std::string> seen;
    auto addBundle = [&](const LocationPtr& l) {
        if (!l || !BundleOptions(*l)) return;
        if (seen.insert(l->PrimaryKey() + '\x1f' + l->InternalId()).second) out.push_back(l);
    };
    auto visit = [&](const LocationPtr& l) {
        if (!l) return;
        addBundle(l);
        for (const auto& d : l->Dependencies()) addBundle(d);
    };
    for (const auto& key : keys) {
        if (auto s = std::get_if<std::string>(&key)) {
            for (const auto& locator : locators_) {
                LocationList found;
                if (locator->Locate(*s, types::Object, found))
                    for (const auto& l : found) visit(l);
            }
        } else {
            visit(std::get<LocationPtr>(key));
        }
    }
    return out;
}

int64_t Package::ComputeDownloadSize(const IResourceLocation& location) const {
    const AssetBundleRequestOptions* o = BundleOptions(location);
    if (!o) return 0;
    if (!IsRemote(resourceManager_.TransformInternalId(location))) return 0;
    if (bundleCache_.IsVersionCached(o->BundleName, o->Hash)) return 0;
    return o->BundleSize;
}

AsyncOperationHandle Package::GetDownloadSizeAsync(const std::vector<ContentKey>& keys) {
    int64_t size = 0;
    for (const auto& l : CollectBundleLocations(keys)) size += ComputeDownloadSize(*l);
    return resourceManager_.CreateCompletedOperation(size, {});
}

AsyncOperationHandle Package::DownloadDependenciesAsync(const std::vector<ContentKey>& keys, bool autoReleaseHandle) {
    struct Item {
        BundleFetch fetch;
        uint64_t job = 0;
        bool done = false;
        int64_t doneBytes = 0;  // once done: the bytes it counts for good
    };
    struct State {
        std::vector<Item> items;
        size_t remaining = 0;
        std::vector<std::string> errors;
    };
    auto state = std::make_shared<State>();
    for (const auto& l : CollectBundleLocations(keys)) {
        const AssetBundleRequestOptions* o = BundleOptions(*l);
        std::string url = resourceManager_.TransformInternalId(*l);
        if (!IsRemote(url)) continue;
        if (bundleCache_.IsVersionCached(o->BundleName, o->Hash)) continue;
        state->items.push_back({BundleFetch{url, o->BundleName, o->Hash, o->Crc, o->BundleSize, o->Timeout, o->RetryCount}});
    }
    BundleDownloader* downloader = downloader_.get();
    auto op = std::make_shared<FunctionOperation>(
        resourceManager_, "DownloadDependencies", [state, downloader](FunctionOperation& self) {
            state->remaining = state->items.size();
            if (state->remaining == 0) {
                self.Complete(true, true, {});  // nothing to fetch: done at once
                return;
            }
            std::weak_ptr<OperationBase> weak = self.weak_from_this();
            const uint32_t generation = self.Generation();
            for (size_t i = 0; i < state->items.size(); ++i) {
                state->items[i].job = downloader->Fetch(state->items[i].fetch, [state, i, weak, generation, downloader](const base::Status& st) {
                    Item& item = state->items[i];
                    if (item.done) return;
                    item.done = true;
                    // (A cached version ends inside Fetch, before its job id is known.)
                    item.doneBytes = st ? item.fetch.size : std::min(item.fetch.size, downloader->Downloaded(item.job));
                    if (!st) state->errors.push_back(st.error());
                    if (--state->remaining > 0) return;
                    auto me = weak.lock();
                    if (!me || me->Generation() != generation) return;
                    // Every transfer has ended, the last one included, whatever its outcome.
                    bool ok = state->errors.empty();
                    me->Complete(ok, ok, base::Join(state->errors, "; "));
                });
            }
        });
    op->downloadFn = [state, downloader, weak = std::weak_ptr<FunctionOperation>(op)] {
        DownloadStatus s;
        // Asked several times a frame: finished items count what they ended with, and
        // only the ones still running are asked.
        for (const auto& item : state->items) {
            s.TotalBytes += item.fetch.size;
            s.DownloadedBytes += item.done ? item.doneBytes : std::min(item.fetch.size, downloader->Downloaded(item.job));
        }
        auto me = weak.lock();
        s.IsDone = me && me->IsDone();
        return s;
    };
    op->progressFn = [op = std::weak_ptr<FunctionOperation>(op)] {
        auto me = op.lock();
        return me ? me->Download().Percent() : 0.0f;
    };
    op->autoRelease = autoReleaseHandle;
    auto handle = resourceManager_.StartOperation(op);
    if (autoReleaseHandle && op->IsDone()) resourceManager_.QueueNotify(op);
    return handle;
}

AsyncOperationHandle Package::ClearDependencyCacheAsync(const std::vector<ContentKey>& keys, bool autoReleaseHandle) {
    bool ok = true;
    for (const auto& l : CollectBundleLocations(keys)) {
        const AssetBundleRequestOptions* o = BundleOptions(*l);
        if (!BundleCache::IsValidName(o->BundleName)) {
            ok = false;
            continue;
        }
        ok = bundleCache_.ClearAllCachedVersions(o->BundleName) && ok;
    }
    auto handle = resourceManager_.CreateCompletedOperation(ok, {});
    if (autoReleaseHandle) {
        if (auto o = ResourceManager::OperationOf(handle)) {
            o->autoRelease = true;
            resourceManager_.QueueNotify(o);
        }
    }
    return handle;
}

}  // namespace content
