#pragma once
// The running engine's registry of loaded bundles, by the loader that holds them.
//
// A loader (the legacy bundle manager, a tool) enters each bundle it loads under its
// own name, so it can list and unload exactly its own bundles and leave those of
// other loaders (the content package, scripts' downloads) alone:
//
//   auto& registry = content::BundleRegistry::Current();
//   registry.Add("AssetsBundleManager", path, bundle);
//   registry.UnloadAll("AssetsBundleManager", true);   // only that loader's bundles
//
// The registry does not own the bundles (the loader does); a bundle that is freed
// simply drops out. State belongs to the running engine. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace content {

class AssetBundle;

class BundleRegistry {
public:
    struct Loaded {
        std::string loader;
        std::string path;  // the file the bundle was read from
        std::shared_ptr<AssetBundle> bundle;
    };

    static BundleRegistry& Current();

    void Add(std::string_view loader, std::string_view path, const std::shared_ptr<AssetBundle>& bundle);
    // The loader's bundles that are still loaded, in the order they were added.
    std::vector<Loaded> LoadedBy(std::string_view loader) const;
    // Unloads the loader's bundles (with the assets they handed out when
    // `unloadAllObjects`) and forgets them. Returns how many were unloaded.
    size_t UnloadAll(std::string_view loader, bool unloadAllObjects);

private:
    struct Entry {
        std::string loader;
        std::string path;
        std::weak_ptr<AssetBundle> bundle;
    };
    std::vector<Entry> entries_;
};

}  // namespace content
