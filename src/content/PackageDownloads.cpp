// Package: download sizes, downloading the bundles of keys ahead of use and clearing
// them from the cache.
#include "content/Package.h"

#include <algorithm>
#include <set>

#include "base/Strings.h"
#include "content/BundleDownloader.h"
#include "content/Operations.h"

namespace content {

// Turns keys into the bundles behind them, then sizes, downloads or clears those bundles.
// CollectBundleLocations is the common first step: it asks every locator for a string key, takes a
// location key as it is, and keeps each bundle once in the order met. It looks at a location and
// its direct dependencies without going deeper, so a bundle must be listed on the location itself
// to be found. Sizing and downloading both skip bundles that are local or already cached, which
// keeps their totals in agreement.
LocationList Package::CollectBundleLocations(const std::vector<ContentKey>& keys) const {
    LocationList out;
    std::set<std::string> seen;
    auto addBundle = [&](const LocationPtr& l) {
        if (!l || !BundleOptions(*l)) return;
        // The separator keeps different pairs apart: without it, key "ab" with id "c" and key "a"
        // with id "bc" would both give "abc".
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
    // The id is tested after the transform, since the hook may turn a local id into a URL or the
    // reverse.
    if (!IsRemote(resourceManager_.TransformInternalId(location))) return 0;
    if (bundleCache_.IsVersionCached(o->BundleName, o->Hash)) return 0;
    return o->BundleSize;
}

AsyncOperationHandle Package::GetDownloadSizeAsync(const std::vector<ContentKey>& keys) {
    int64_t size = 0;
    // The sum is ready before the handle exists, so the caller gets a finished operation.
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
    // Shared by the start function, the transfer callbacks and downloadFn, which all run after
    // this function's locals may be gone.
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
            // The full count is set before the first Fetch because a callback can run inside
            // Fetch. With three items and the first ending at once, it goes from 3 to 2 and the
            // operation stays open.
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
                    // A second callback for the same item must not lower the count again.
                    if (item.done) return;
                    item.done = true;
                    // (A cached version ends inside Fetch, before its job id is known.)
                    item.doneBytes = st ? item.fetch.size : std::min(item.fetch.size, downloader->Downloaded(item.job));
                    if (!st) state->errors.push_back(st.error());
                    if (--state->remaining > 0) return;
                    auto me = weak.lock();
                    // The items are already updated at this point; only completing the operation
                    // depends on it still being alive and of the same generation.
                    if (!me || me->Generation() != generation) return;
                    // Every transfer has ended, the last one included, whatever its outcome.
                    bool ok = state->errors.empty();
                    // One failure doesn't stop the other transfers. If one of three fails, the
                    // result is false with that one message, after all three have ended.
                    me->Complete(ok, ok, base::Join(state->errors, "; "));
                });
            }
        });
    // The operation stores this function, so a strong pointer to itself here would form a cycle
    // and never be freed.
    op->downloadFn = [state, downloader, weak = std::weak_ptr<FunctionOperation>(op)] {
        DownloadStatus s;
        // Asked several times a frame: finished items count what they ended with, and
        // only the ones still running are asked.
        for (const auto& item : state->items) {
            s.TotalBytes += item.fetch.size;
            // Capped at the listed size so progress can't pass the total. With items of 600 and
            // 400 bytes, the first arrived and the second at 100, this reports 700 of 1000.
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
        // A name the cache doesn't accept makes the result false, but the remaining bundles are
        // still cleared.
        if (!BundleCache::IsValidName(o->BundleName)) {
            ok = false;
            continue;
        }
        // The call stands left of && so that it runs even after an earlier bundle has failed.
        ok = bundleCache_.ClearAllCachedVersions(o->BundleName) && ok;
    }
    auto handle = resourceManager_.CreateCompletedOperation(ok, {});
    if (autoReleaseHandle) {
        // The operation is created already finished, so autoRelease can only be set afterwards,
        // and it must be set before the notification is queued.
        if (auto o = ResourceManager::OperationOf(handle)) {
            o->autoRelease = true;
            resourceManager_.QueueNotify(o);
        }
    }
    return handle;
}

}  // namespace content
