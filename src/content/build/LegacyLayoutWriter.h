#pragma once
// The legacy bundle layout that `storey pack --legacy` writes beside the content
// package's (docs/content-format.md, "Legacy bundle layout"):
//
//   OUT/legacy/AssetBundles        the root bundle: its one asset "AssetBundleManifest"
//   OUT/legacy/AssetBundles.sig    with a signing key: the root bundle's signature
//   OUT/legacy/<folder>.pkg        one bundle per asset folder (scenes: <folder>.u3d)
//
// Every asset of one folder goes into the bundle LegacyBundleName gives it, under its
// file name ("Bg.png"). A sprite atlas also carries the images it names (under their
// full address), as an atlas carries its texture; a material's textures in another
// folder make that folder's bundle a dependency. The same assets give the same bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace content {
class SigningKey;
}

namespace content::build {

struct LegacyBundle {
    std::string name;  // "res_ui_login.pkg"
    std::string hash;  // hex MD5 of the bundle file
    uint32_t crc = 0;  // CRC-32 of the bundle file
    int64_t size = 0;
    std::vector<std::string> assets;        // the addresses of its own assets
    std::vector<std::string> dependencies;  // direct, by bundle name
};

struct LegacyLayoutFiles {
    std::vector<LegacyBundle> bundles;                        // by name
    std::vector<std::pair<std::string, std::string>> files;   // file name in the layout folder -> bytes
    bool signedRoot = false;
};

// The layout of `assets` (address -> bytes). Refuses a folder whose bundle name is not a
// plain file name or starts with "AssetBundles", two assets that would have one name in
// one bundle, and an atlas naming an image that is not among the assets.
base::Result<LegacyLayoutFiles> MakeLegacyLayout(const std::vector<std::pair<std::string, std::string>>& assets,
                                                 const SigningKey* signingKey = nullptr);

}  // namespace content::build
