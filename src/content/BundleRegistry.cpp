/*
 * Entries pair a loader's name with a weak pointer, so a bundle can go away without telling the
 * registry. Readers lock the pointer and also ask whether the bundle is still loaded. Add sweeps
 * out dead entries, and UnloadAll rebuilds the list without the loader's own.
 */
#include "content/BundleRegistry.h"

#include <algorithm>

#include "content/AssetBundle.h"
#include "engine/core/EngineLocal.h"

namespace content {

BundleRegistry& BundleRegistry::Current() {
    static engine::EngineLocal<BundleRegistry> registry;
    return registry.get();
}

void BundleRegistry::Add(std::string_view loader, std::string_view path, const std::shared_ptr<AssetBundle>& bundle) {
    if (!bundle) return;
    // The sweep covers the entries of all loaders, which keeps the list from growing with bundles
    // long gone.
    std::erase_if(entries_, [](const Entry& e) {
        auto b = e.bundle.lock();
        return !b || !b->loaded();
    });
    entries_.push_back({std::string(loader), std::string(path), bundle});
}

std::vector<BundleRegistry::Loaded> BundleRegistry::LoadedBy(std::string_view loader) const {
    std::vector<Loaded> out;
    for (const Entry& e : entries_) {
        if (e.loader != loader) continue;
        if (auto b = e.bundle.lock(); b && b->loaded()) out.push_back({e.loader, e.path, std::move(b)});
    }
    return out;
}

size_t BundleRegistry::UnloadAll(std::string_view loader, bool unloadAllObjects) {
    size_t count = 0;
    std::vector<Entry> kept;
    for (Entry& e : entries_) {
        if (e.loader != loader) {
            kept.push_back(std::move(e));
            continue;
        }
        if (auto b = e.bundle.lock(); b && b->loaded()) {
            b->Unload(unloadAllObjects);
            ++count;
        }
    }
    // Drops the loader's dead entries too, though the count leaves them out.
    entries_ = std::move(kept);
    return count;
}

}  // namespace content
