#pragma once
// The package's providers. Provider ids are "content.<ClassName>"; catalogs
// name them, and the framework matches them by type name (e.g. a location whose
// provider id contains "BundledAssetProvider" loads an asset out of a bundle).
#include <memory>
#include <string>

#include "content/AssetBundle.h"
#include "content/ResourceManager.h"

namespace content {

class Package;

inline constexpr const char* kJsonAssetProvider = "content.JsonAssetProvider";
inline constexpr const char* kTextDataProvider = "content.TextDataProvider";
inline constexpr const char* kContentCatalogProvider = "content.ContentCatalogProvider";
inline constexpr const char* kAssetBundleProvider = "content.AssetBundleProvider";
inline constexpr const char* kBundledAssetProvider = "content.BundledAssetProvider";
inline constexpr const char* kInstanceProvider = "content.InstanceProvider";
inline constexpr const char* kSceneProvider = "content.SceneProvider";

// What a bundle location provides: access to the loaded bundle.
class IAssetBundleResource {
public:
    virtual ~IAssetBundleResource() = default;
    virtual AssetBundle* GetAssetBundle() = 0;
};
using AssetBundleResourcePtr = std::shared_ptr<IAssetBundleResource>;

// A JSON record read from a file or URL (validated JSON text).
struct JsonRecord {
    std::string text;
};

// Reads a JSON file or URL: as RuntimeData for type "ResourceManagerRuntimeData",
// as a JsonRecord otherwise.
class JsonAssetProvider : public ResourceProviderBase {
public:
    explicit JsonAssetProvider(Package& package) : ResourceProviderBase(kJsonAssetProvider), package_(package) {}
    void Provide(ProvideHandle handle) override;

private:
    Package& package_;
};

// Reads text from a file or URL: a std::string, or a TextAsset when asked for one.
class TextDataProvider : public ResourceProviderBase {
public:
    explicit TextDataProvider(Package& package) : ResourceProviderBase(kTextDataProvider), package_(package) {}
    void Provide(ProvideHandle handle) override;

private:
    Package& package_;
};

// Loads a catalog file or URL into a locator (LocatorPtr).
class ContentCatalogProvider : public ResourceProviderBase {
public:
    explicit ContentCatalogProvider(Package& package)
        : ResourceProviderBase(kContentCatalogProvider), package_(package) {}
    void Provide(ProvideHandle handle) override;

private:
    Package& package_;
};

// Loads a bundle: a local file (inside the runtime path or the cache), or a URL
// fetched into the bundle cache (skipped when that version is cached).
class AssetBundleProvider : public ResourceProviderBase {
public:
    explicit AssetBundleProvider(Package& package) : ResourceProviderBase(kAssetBundleProvider), package_(package) {}
    void Provide(ProvideHandle handle) override;
    void Release(const IResourceLocation& location, const std::any& asset) override;

private:
    Package& package_;
};

// Loads one asset out of the bundle its first bundle dependency gives.
class BundledAssetProvider : public ResourceProviderBase {
public:
    BundledAssetProvider() : ResourceProviderBase(kBundledAssetProvider) {}
    void Provide(ProvideHandle handle) override;
    // The bundle of the first dependency result that is a bundle resource (each is asked).
    static AssetBundle* LoadBundleFromDependencies(const std::vector<std::any>& results);
};

}  // namespace content
