/*
 * Loads the asset of one path, either at once or over frames, and keeps it in m_object for later
 * calls. Both ways ask the bundle source first and fall back to engine::Resources::Load when that
 * leaves no object, except that a synchronous load of a path containing "Resources/" goes straight
 * to the fallback. Both set m_bIsLoading, so a synchronous access during an asynchronous load
 * returns what is there instead of starting a second load.
 */
#include "resources/AssetInfo.h"

#include <exception>

#include "base/Strings.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "resources/ResManager.h"
#include "resources/SafeCall.h"

using resources_detail::CallSafely;

std::shared_ptr<AssetInfo> AssetInfo::Self() {
    if (auto self = weak_from_this().lock()) return self;
    // A record made outside a shared_ptr: refer to it without owning it.
    return std::shared_ptr<AssetInfo>(std::shared_ptr<AssetInfo>(), this);
}

engine::Object* AssetInfo::AssetObject() {
    if (!IsValid() && !m_bIsLoading) _ResourcesLoad();
    return m_object.get();
}

void AssetInfo::_ResourcesLoad() {
    m_bIsLoading = true;
    try {
        if (path_.find("Resources/") != std::string::npos) {
            // Changes the stored path itself: "Resources/UI/Icon" becomes "UI/Icon", and Path()
            // returns the short form from then on.
            path_ = base::ReplaceAll(path_, "Resources/", "");
        } else if (IAssetBundleSource* bundles = ResManager::Instance()->AssetBundleSource()) {
            m_object = bundles->LoadAssetSync(path_);
        }
        if (!m_object.get()) m_object = engine::Resources::Load(path_);
    } catch (const std::exception& e) {
        // Caught here so that the flag below is cleared even after a throw; left at true, it would
        // stop AssetObject and CoroutineObject from loading again.
        engine::Log::Error(e.what());
    }
    m_bIsLoading = false;
}

engine::Routine AssetInfo::GetCoroutineObject(Loaded _loaded) {
    return CoroutineObject(Self(), std::move(_loaded));
}

engine::Routine AssetInfo::GetAsyncObject(Loaded _loaded, Progress _progress) {
    return AsyncObject(Self(), std::move(_loaded), std::move(_progress));
}

// Static, with the record passed by value: the coroutine frame keeps its own pointer across
// co_await, so an owned record outlives the wait.
engine::Routine AssetInfo::CoroutineObject(std::shared_ptr<AssetInfo> self, Loaded loaded) {
    if (!self->IsValid() && !self->m_bIsLoading) {
        self->_ResourcesLoad();
        co_await engine::NextFrame();
    }
    CallSafely(loaded, self->m_object.get());
    co_await engine::NextFrame();
}

engine::Routine AssetInfo::AsyncObject(std::shared_ptr<AssetInfo> self, Loaded loaded, Progress progress) {
    if (self->IsValid()) {
        CallSafely(loaded, self->m_object.get());
        co_return;
    }
    self->m_bIsLoading = true;
    // On the heap because the bundle callback and the wait below each hold a copy and must see the
    // same flag.
    auto done = std::make_shared<bool>(false);
    if (IAssetBundleSource* bundles = ResManager::Instance()->AssetBundleSource()) {
        std::weak_ptr<AssetInfo> weak = self;
        try {
            bundles->LoadAssetAsync(
                self->path_,
                [weak, done](engine::Object* asset) {
                    if (auto me = weak.lock()) me->m_object = asset;
                    *done = true;
                },
                [progress](float value) { CallSafely(progress, value); });
        } catch (const std::exception& e) {
            // The bundle side gave up: go on with the built-in resources instead of waiting for ever.
            engine::Log::Error(e.what());
            *done = true;
        }
    } else {
        *done = true;  // no legacy bundles: straight to the built-in resources
    }
    // A named wait: GCC 12 destroys the captures of a temporary lambda in a co_await twice.
    engine::WaitUntil bundleSide([done] { return *done; });
    co_await bundleSide;
    if (self->IsValid()) {
        CallSafely(loaded, self->m_object.get());
        self->m_bIsLoading = false;
        co_return;
    }
    // The built-in resources are read within the frame.
    engine::Object* asset = engine::Resources::Load(self->path_);
    CallSafely(progress, 1.0f);
    self->m_object = asset;
    self->m_bIsLoading = false;
    CallSafely(loaded, asset);
    co_await engine::NextFrame();
}
