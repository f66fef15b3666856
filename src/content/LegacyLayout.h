#pragma once
// The legacy bundle layout: one bundle per asset folder, named by a fixed rule,
// and one root bundle "AssetBundles" whose asset "AssetBundleManifest" lists every
// bundle with its checksums and dependencies.
//
//   LegacyBundleName("Assets/Res/UI/Login/Bg.png")   -> "res_ui_login.pkg"
//   LegacyBundleName("Assets/Scenes/Main.scene")     -> "scenes.u3d"
//   LegacyAssetName("Assets/Res/UI/Login/Bg.png")    -> "Bg.png"
//
//   auto manifest = LoadManifest(*rootBundle);        // the root bundle's manifest asset
//   manifest.value()->GetAllDependencies("res_ui_login.pkg");
//
// The manifest is content from the network (a downloaded root bundle), so its
// reader checks everything: see AssetBundleManifest::Parse and
// docs/content-format.md ("Legacy bundle layout").
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "content/Assets.h"
#include "content/ResourceLocation.h"

namespace content {

class AssetBundle;

// The root bundle's name, its manifest asset and the asset type of the manifest.
inline constexpr std::string_view kLegacyRootBundle = "AssetBundles";
inline constexpr std::string_view kLegacyManifestAsset = "AssetBundleManifest";
inline const ResourceType kManifestType{"AssetBundleManifest"};
// The engine's scene-file extension: a scene's bundle ends in ".u3d", others in ".pkg".
inline constexpr std::string_view kSceneFileExtension = ".scene";

// The bundle that holds the asset at `path`: separators normalised to "/", everything
// up to the first "Assets/" dropped, the folder kept, "/" turned into "_", then
// ".u3d" (scene) or ".pkg" appended and the whole lower-cased. A result that starts
// with "AssetBundles" is returned as it is.
std::string LegacyBundleName(std::string_view path);
// The asset's name inside its bundle: the text after the last "/" (separators
// normalised), or the whole text when there is none or the only one is the first character.
std::string LegacyAssetName(std::string_view path);
// Backslash pairs, then single backslashes, as "/".
std::string NormaliseSeparators(std::string_view path);

// A bundle name that may become a file name in a bundle folder: not empty, at most
// 255 bytes, no "/", "\\", ":" or control bytes, and no "..".
bool IsPlainBundleName(std::string_view name);

class AssetBundleManifest final : public Asset {
public:
    struct Entry {
        std::string name;
        std::string hash;                       // hex MD5 of the bundle file ("" when not given)
        uint32_t crc = 0;                       // CRC-32 of the bundle file (0: not given)
        std::vector<std::string> dependencies;  // direct dependencies, each another listed bundle
    };

    // Limits of what a manifest may hold.
    static constexpr size_t kMaxTextBytes = 16u << 20;
    static constexpr size_t kMaxBundles = 100000;
    static constexpr size_t kMaxDependencyNames = 1000000;  // over all bundles

    explicit AssetBundleManifest(std::vector<Entry> entries);
    const char* TypeName() const override { return "AssetBundleManifest"; }

    // Reads the manifest text. A text over the size limit, a JSON error, a missing or
    // mistyped field, a name that is not a plain bundle name (or is the root's), a
    // name listed twice, a dependency on itself or on a bundle the manifest does not
    // list, a hash that is not 32 hex digits or a CRC outside 32 bits refuses the
    // whole manifest; the message names the place ("bundles[2].dependencies[0]: ...").
    static base::Result<std::shared_ptr<AssetBundleManifest>> Parse(std::string_view json);
    // The text Parse reads, in a fixed order (entries as given).
    std::string ToJson() const;

    std::vector<std::string> GetAllAssetBundles() const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    const Entry* Find(std::string_view name) const;
    // The bundle's direct dependencies (empty for a bundle not listed).
    std::vector<std::string> GetDirectDependencies(std::string_view name) const;
    // Every bundle the bundle needs, directly or through others, in the order first
    // met (depth first, the listed order), without the bundle itself; cycles end.
    std::vector<std::string> GetAllDependencies(std::string_view name) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::map<std::string, size_t, std::less<>> index_;
};

// The manifest asset of a root bundle.
base::Result<std::shared_ptr<AssetBundleManifest>> LoadManifest(AssetBundle& root);

}  // namespace content
