// Package: construction (providers, downloader, poller), the current package, the
// transport and the per-frame update.
#include "content/Package.h"

#include "base/Paths.h"
#include "content/BundleDownloader.h"
#include "content/EngineWebTransport.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace content {

namespace fs = std::filesystem;

namespace {
// Sets up a package so that its folders, id tokens, providers, downloader and poller are in place
// before the engine is hooked in, then keeps its transport running. A new package stores the
// current one in previous_ and takes its place. Per-frame work enters through Update, which hands
// over to the resource manager; the poller registered there drives the transport and then the
// downloader.
Package* g_current = nullptr;
}

Package* Package::Current() { return g_current; }

namespace {
// Absolute, lexically normal, without a trailing separator ("{token}/x" joins cleanly).
fs::path CleanPath(const fs::path& p) {
    // The loop stops at one character, so the root "/" stays "/" instead of becoming an empty
    // path.
    std::string s = base::Generic(base::NormalAbsolute(p));
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
std::string CacheName(const std::string& name) { return base::IsPlainFileName(name) ? name : "ContentCache"; }
}  // namespace

// Members initialise in the order the class declares them: options_ comes first because the paths
// read it, and cacheFolder_ comes before bundleCache_, which is built on it.
Package::Package(PackageOptions options)
    : options_(std::move(options)),
      runtimePath_(CleanPath(options_.runtimePath)),
      persistentPath_(CleanPath(options_.persistentDataPath)),
      cacheFolder_(persistentPath_ / CacheName(options_.cacheFolderName)),
      bundleCache_(cacheFolder_),
      transport_(options_.transport) {
    // The checked name is stored back because CacheFolderTemplate builds from it and must name the
    // same folder as cacheFolder_.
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
    // The transport is polled first, so Pump can see in the same frame what that poll brought in.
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

std::string Package::CacheFolderTemplate() const {
    return "{" + std::string(kPersistentDataPathToken) + "}/" + options_.cacheFolderName + "/";
}

void Package::SetTransport(Transport* transport) {
    if (!transport) {
        // The package's own transport is created once and kept when a caller's takes over, so a
        // later null returns to the same object.
        if (!ownedTransport_) ownedTransport_ = std::make_unique<EngineWebTransport>();
        transport = ownedTransport_.get();
    }
    transport_ = transport;
    // The downloader was given its own pointer and must be told; the poller reads transport_ on
    // each run.
    downloader_->SetTransport(transport);
}

void Package::Update() { resourceManager_.Update(); }

}  // namespace content
