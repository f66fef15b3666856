#pragma once
// The synchronous providers: they complete inside their provide call, so an
// instantiate through them is done when it returns.
//
// SyncBundleProvider loads an asset bundle from the device only: a local path
// (the built-in copy, or a file of the custom downloader's cache), else the
// package's bundle cache, else the copy inside the application. It never
// downloads. SyncBundledAssetProvider loads an asset out of the bundles its
// dependencies gave. ContentLoadEx::Init registers both with the package.
#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/Providers.h"

namespace content {
class Package;
}

namespace Common::Extend {

inline constexpr const char* kSyncBundleProviderId = "Common.Extend.SyncBundleProvider";
inline constexpr const char* kSyncBundledAssetProviderId = "Common.Extend.SyncBundledAssetProvider";

class SyncBundleProvider : public content::AssetBundleProvider {
  public:
    explicit SyncBundleProvider(content::Package& package);
    const std::string& ProviderId() const override { return id_; }
    void Provide(content::ProvideHandle providerInterface) override;
    void Release(const content::IResourceLocation& location, const std::any& asset) override;

    // Root of the engine's bundle cache: persistent data folder + "/" + the cache folder name.
    std::string CachedPath() const;
    // The built-in content inside the application (the package's runtime path).
    std::string LocalPath() const;

    // One loaded bundle, held from Start until the package releases it.
    class SyncAssetBundleResource : public content::IAssetBundleResource,
                                    public std::enable_shared_from_this<SyncAssetBundleResource> {
      public:
        explicit SyncAssetBundleResource(content::Package& package) : package_(package) {}
        void Start(const content::ProvideHandle& provideHandle);
        void Unload();
        content::AssetBundle* GetAssetBundle() override { return m_AssetBundle.get(); }

      private:
        content::Package& package_;
        std::shared_ptr<content::AssetBundle> m_AssetBundle;
    };

  private:
    std::string id_ = kSyncBundleProviderId;
    content::Package& package_;
};

class SyncBundledAssetProvider : public content::BundledAssetProvider {
  public:
    const std::string& ProviderId() const override { return id_; }
    void Provide(content::ProvideHandle provideHandle) override;

    class InternalOp {
      public:
        void Start(const content::ProvideHandle& provideHandle);
        // The bundle of the first bundle resource among the results; every one is asked.
        static content::AssetBundle* LoadBundleFromDependecies(const std::vector<std::any>* results);
    };

  private:
    std::string id_ = kSyncBundledAssetProviderId;
};

}  // namespace Common::Extend
