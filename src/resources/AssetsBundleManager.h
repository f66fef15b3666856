#pragma once
// AssetsBundleManager: the framework's own loader for legacy asset bundles (built
// with one manifest, independent of the content package). The per-path asset
// records (AssetInfo) read bundles through it.
//
//   auto* bundles = AssetsBundleManager::Instance();          // Init on first use
//   engine::Object* bg = bundles->LoadAssetSync("Assets/Res/UI/Login/Bg.png");
//   bundles->LoadAssetAsync("Assets/Res/UI/Login/Bg.png",
//       [](engine::Object* asset) { ... },                      // null: not there
//       [](float progress) { ... });                            // 0 to 1
//
// Layout (docs/content-format.md, "Legacy bundle layout"): every asset of one folder
// lies in one bundle named by LegacyBundleName ("res_ui_login.pkg"); the root bundle
// "AssetBundles" holds the manifest "AssetBundleManifest" with every bundle's
// checksums and dependencies. A bundle is read from the persistent-data folder
// (downloaded content) when a copy is there and the manifest names it, else from
// the application's copy in the streaming-assets folder. A downloaded root bundle is
// used only when it verifies against the player's content key ("content.public_key",
// its signature "AssetBundles.sig" beside it) or no key is set; then its manifest is
// the list that vouches for the other downloaded bundles, whose CRC-32 it gives.
//
// Names: GetAssetBundleInfo refuses a name with a separator, ":" , a control byte or
// ".." (logged, null), so no name reaches outside the two folders.
//
// Init unloads only the bundles an earlier manager loaded, never those of other
// loaders. Records are never removed; a loaded bundle stays loaded. Log lines start
// with "[<class>]: ". Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Singleton.h"
#include "content/LegacyLayout.h"
#include "resources/AssetBundleInfo.h"
#include "resources/AssetInfo.h"

class AssetsBundleManager : public Common::Template::Singleton<AssetsBundleManager> {
  public:
    using Loaded = AssetBundleInfo::Loaded;
    using AssetLoaded = std::function<void(engine::Object*)>;
    using AssetProgress = std::function<void(float)>;

    // The loader name under which the manager's bundles are registered (content::BundleRegistry).
    static constexpr const char* kLoaderName = "AssetsBundleManager";
    // The signature beside a downloaded root bundle.
    static constexpr const char* kRootSignatureFile = "AssetBundles.sig";
    static constexpr const char* kPublicKeySetting = "content.public_key";

    AssetsBundleManager() = default;

    // The record of a bundle name, made on first request (null for a name that is
    // not a plain bundle name). `_loaded` is not used.
    AssetBundleInfoPtr GetAssetBundleInfo(const std::string& _assetBundleName);
    AssetBundleInfoPtr GetAssetBundleInfo(const std::string& _assetBundleName, const Loaded& _loaded);
    AssetBundleInfoPtr GetAssetBundleInfoByPath(const std::string& _path);
    AssetBundleInfoPtr GetAssetBundleInfoByPath(const std::string& _path, const Loaded& _loaded);
    // Every dependency of the bundle from the manifest; none without a manifest.
    std::optional<std::vector<std::string>> GetAllDependencies(const std::string& name) const;

    // The bundle of the asset at `_path`, loaded synchronously; null on any error.
    content::AssetBundle* Load(const std::string& _path);
    // The record's routines, started on CoroutineController. A path whose bundle
    // name is refused calls `_loaded` with null at once.
    void LoadCoroutine(const std::string& _path, Loaded _loaded);
    void LoadAsync(const std::string& _path, Loaded _loaded);
    void LoadAsync(const std::string& _path, Loaded _loaded, AssetBundleInfo::RequestProgress _progress);
    // Starts the record's LoadAsyncEx and returns its progress record (set before this returns).
    std::shared_ptr<AssetBundleInfoLoadResult> LoadAsyncEx(const std::string& _path, Loaded _loaded,
                                                           AssetBundleInfo::ResultProgress _progress);

    // The asset at `_path` from its bundle, synchronously; null when the bundle
    // does not load or has no such asset.
    engine::Object* LoadAssetSync(const std::string& _path);
    // LoadCoroutine, then the asset from the bundle to `_loaded` (null when missing).
    // Without `_loaded` the bundle is still loaded.
    void LoadAssetCoroutine(const std::string& _path, AssetLoaded _loaded);
    // The bundle with its dependencies, then the asset, over frames. `_loaded` is
    // called exactly once: the asset, or null when the bundle, a dependency or the
    // asset is missing. `_progress` (may be empty) runs from 0 towards
    // TotalCount / (TotalCount + 1) while bundles load, then on to 1.
    std::shared_ptr<AssetBundleInfoLoadResult> LoadAssetAsync(const std::string& _path, AssetLoaded _loaded,
                                                              AssetProgress _progress);

    // ---- views ----
    content::AssetBundle* RootAssetBundle() const { return m_rootAssetBundle.get(); }
    const content::AssetBundleManifest* RootManifest() const { return m_rootManifest.get(); }
    size_t CachedRecordCount() const { return m_cacheAssetsBundle.size(); }
    size_t LocalRecordCount() const { return m_localAssetsBundle.size(); }

    // The per-path records' view of the manager (what ResManager uses when no
    // other bundle source is set).
    static IAssetBundleSource& Source();

    // Starts a load routine on CoroutineController; false (logged) without an engine or runner.
    static bool StartOnRunner(engine::Routine routine);

    // The naming rules (content/LegacyLayout.h).
    static std::string _GenerateAssetBundleName(const std::string& _path) { return content::LegacyBundleName(_path); }
    static std::string _GetAssetNameFromPath(const std::string& _path) { return content::LegacyAssetName(_path); }

  protected:
    void Init() override;

  private:
    // Whether the downloaded copy at `file` may be used for `name`, and the CRC it must have.
    std::optional<uint32_t> PersistentCopyCrc(const std::string& name, const std::string& file) const;
    bool RootCopyVerifies(const std::string& file) const;
    static engine::Routine LoadAssetAsyncHelper(std::string _path, AssetLoaded _loaded, AssetProgress _progress,
                                                std::shared_ptr<AssetBundleInfoLoadResult> _abilr);

    std::map<std::string, AssetBundleInfoPtr, std::less<>> m_cacheAssetsBundle;
    std::map<std::string, AssetBundleInfoPtr, std::less<>> m_localAssetsBundle;
    std::shared_ptr<content::AssetBundle> m_rootAssetBundle;
    std::shared_ptr<content::AssetBundleManifest> m_rootManifest;
};
