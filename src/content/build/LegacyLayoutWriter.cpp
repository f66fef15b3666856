/*
 * Sorts assets by address and builds the legacy bundle files from them in memory. The first pass
 * groups assets into pending bundles by folder name and refuses clashes; the second adds atlas
 * images and collects dependencies, which needs the full set of addresses. Each bundle is then
 * packed and measured, and those measurements feed the manifest. The root bundle is packed last
 * because it holds the manifest, and the signature covers its packed bytes. An error returns at
 * once, without a partial layout.
 */
#include "content/build/LegacyLayoutWriter.h"

#include <rapidjson/document.h>

#include <map>
#include <set>

#include "base/Hash.h"
#include "base/Strings.h"
#include "content/Assets.h"
#include "content/ContentSignature.h"
#include "content/LegacyLayout.h"
#include "content/build/ContentBuilder.h"

namespace content::build {

namespace {

// `entryNames` mirrors the names in `entries`, so a repeated name is caught without searching the
// list; the `dependencies` set keeps the names sorted and unique.
struct PendingBundle {
    std::vector<std::pair<std::string, std::string>> entries;
    std::set<std::string> entryNames;
    std::vector<std::string> assets;
    std::set<std::string> dependencies;
};

}  // namespace

base::Result<LegacyLayoutFiles> MakeLegacyLayout(const std::vector<std::pair<std::string, std::string>>& assets,
                                                 const SigningKey* signingKey) {
    // Sorting by address makes the output independent of the order of distinct input addresses; if
    // an address is repeated, the map keeps the first pair.
    const std::map<std::string, std::string> byAddress(assets.begin(), assets.end());
    std::map<std::string, PendingBundle> bundles;
    for (const auto& [address, bytes] : byAddress) {
        const std::string name = LegacyBundleName(address);
        // The test is on the prefix, so it also keeps a folder from taking the signature's file
        // name.
        if (base::StartsWith(name, kLegacyRootBundle))
            return base::Fail(address + ": its folder gives the bundle name " + name +
                              ", which would be taken for the root bundle");
        if (!IsPlainBundleName(name))
            return base::Fail(address + ": its folder does not give a plain bundle name (" + name + ")");
        const std::string entry = LegacyAssetName(address);
        PendingBundle& bundle = bundles[name];
        if (!bundle.entryNames.insert(entry).second)
            return base::Fail(address + ": bundle " + name + " already holds an asset named " + entry);
        bundle.entries.emplace_back(entry, bytes);
        // Only a bundle's own addresses go here; atlas images copied in later appear in `entries`
        // alone.
        bundle.assets.push_back(address);
    }

    // What assets need from other folders.
    for (const auto& [address, bytes] : byAddress) {
        const std::string name = LegacyBundleName(address);
        // The first pass created a bundle for each address, so this finds an existing one.
        PendingBundle& bundle = bundles[name];
        const std::string lower = base::ToLower(address);
        if (base::EndsWith(lower, ".spriteatlas")) {
            rapidjson::Document doc;
            // The iterative parser keeps nesting off the call stack, so a deeply nested record
            // cannot overflow it.
            doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
            if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("sprites") || !doc["sprites"].IsArray())
                return base::Fail("sprite atlas " + address + " is not an atlas record");
            for (const auto& s : doc["sprites"].GetArray()) {
                const std::string sprite = s.IsString() ? s.GetString() : std::string();
                auto image = byAddress.find(sprite);
                if (image == byAddress.end())
                    return base::Fail("sprite atlas " + address + " names an image that is not packed: " + sprite);
                // A sprite listed twice is stored once. The image also stays in its own folder's
                // bundle, and no dependency is recorded for it.
                if (bundle.entryNames.insert(sprite).second) bundle.entries.emplace_back(sprite, image->second);
            }
        } else if (base::EndsWith(lower, ".mat")) {
            auto material = MaterialRecord::Parse(address, bytes);
            if (!material) return base::Fail(material.error());
            for (const auto& [property, texture] : material.value().textures) {
                if (!byAddress.count(texture)) continue;  // not packed: the material keeps only its address
                const std::string dependency = LegacyBundleName(texture);
                // A texture in the material's own folder adds nothing, and several textures from
                // one other folder add a single dependency.
                if (dependency != name) bundle.dependencies.insert(dependency);
            }
        }
    }

    LegacyLayoutFiles out;
    std::vector<AssetBundleManifest::Entry> manifestEntries;
    for (auto& [name, pending] : bundles) {
        auto bytes = MakeBundleBytes(pending.entries);
        if (!bytes) return base::Fail("bundle " + name + ": " + bytes.error());
        LegacyBundle built{name,
                           base::Md5Hex(bytes.value()),
                           base::Crc32(bytes.value()),
                           static_cast<int64_t>(bytes.value().size()),
                           pending.assets,
                           {pending.dependencies.begin(), pending.dependencies.end()}};
        // Hash, CRC and size are taken before the bytes are moved out below, and this entry copies
        // from `built` before it is moved too, so the order matters.
        manifestEntries.push_back({name, built.hash, built.crc, built.dependencies});
        out.files.emplace_back(name, std::move(bytes).value());
        out.bundles.push_back(std::move(built));
    }
    const std::string manifestText = AssetBundleManifest(std::move(manifestEntries)).ToJson();
    if (auto check = AssetBundleManifest::Parse(manifestText); !check)
        return base::Fail("the legacy manifest does not read back: " + check.error());
    auto root = MakeBundleBytes({{std::string(kLegacyManifestAsset), manifestText}});
    if (!root) return base::Fail("root bundle: " + root.error());
    if (signingKey) {
        // Signing must come before the root bytes are moved into `out.files`.
        std::string signature = signingKey->Sign(root.value());
        if (signature.empty()) return base::Fail("cannot sign the root bundle");
        out.files.emplace_back(std::string(kLegacyRootBundle) + std::string(kSignatureSuffix), signature + "\n");
        out.signedRoot = true;
    }
    out.files.emplace_back(std::string(kLegacyRootBundle), std::move(root).value());
    return out;
}

}  // namespace content::build
