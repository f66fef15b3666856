#pragma once
// The content builder behind `storey pack SRC OUT`.
//
// SRC holds the assets under "Assets/..." and a layout file "layout.json" that
// says which folders go into which bundle and whether a bundle ships inside the
// application ("builtin") or only on the content server ("remote"). OUT gets:
//   OUT/aa/      settings.json, catalog.json, catalog.hash, built-in bundles, version.txt
//   OUT/server/  catalog.json, catalog.hash, every bundle, version.txt
// with the legacy layout option also
//   OUT/legacy/  AssetBundles (root bundle with the manifest), one bundle per asset folder
//                (content/build/LegacyLayoutWriter.h)
// and, when a signing key is given, "catalog.json.sig" and "version.txt.sig" beside
// each catalog and version record (content/ContentSignature.h); an unsigned build
// removes the signatures an earlier build left there.
// The same input always gives the same bytes: files are taken in sorted order,
// zip entries carry a fixed time, and JSON is written in a fixed order.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Result.h"
#include "content/build/LegacyLayoutWriter.h"

namespace content {
class SigningKey;
}

namespace content::build {

struct BundleLayout {
    std::string name;                  // bundle name: [a-z0-9_-]+
    std::vector<std::string> folders;  // source folders below SRC ("Assets/Scripts")
    bool builtin = false;              // also shipped inside the application (OUT/aa)
};

struct Layout {
    std::string contentVersion = "1.0.0";
    std::string buildTarget = "Linux";
    // Where remote bundles and the remote catalog live; usually a token the app registers.
    std::string remoteLoadPath = "{Game.GameDefine.ASSETS_CDN_URL}";
    std::vector<BundleLayout> bundles;

    static base::Result<Layout> Parse(std::string_view json);
};

struct BuiltBundle {
    std::string name;
    std::string hash;  // hex MD5 of the bundle file
    uint32_t crc = 0;  // CRC-32 of the bundle file
    int64_t size = 0;
    bool builtin = false;
    std::vector<std::string> assets;
};

struct BuildReport {
    std::vector<BuiltBundle> bundles;
    std::string catalogHash;
    size_t assetCount = 0;
    std::vector<std::string> signedFiles;  // below OUT ("server/catalog.json", ...)
    std::vector<LegacyBundle> legacyBundles;  // with BuildOptions::legacyLayout
};

struct BuildOptions {
    // Laid over SRC, later ones winning (see BuildContent).
    std::vector<std::filesystem::path> overlays;
    // Signs every catalog and version record; none: an unsigned build.
    const SigningKey* signingKey = nullptr;
    // Also writes the legacy bundle layout into OUT/legacy (its root bundle signed
    // with `signingKey` when given).
    bool legacyLayout = false;
};

// Packs a zip archive of (entry name -> bytes), deterministically.
base::Result<std::string> MakeBundleBytes(const std::vector<std::pair<std::string, std::string>>& entries);

// Builds SRC into OUT (see above). Bundles of an earlier build that no longer exist are removed.
// Each overlay folder is laid over SRC: its files (and its layout.json / version.txt)
// replace or add to the source's, so a content update is kept as just its changes.
base::Result<BuildReport> BuildContent(const std::filesystem::path& source, const std::filesystem::path& output,
                                       const std::vector<std::filesystem::path>& overlays = {});
base::Result<BuildReport> BuildContent(const std::filesystem::path& source, const std::filesystem::path& output,
                                       const BuildOptions& options);

}  // namespace content::build
