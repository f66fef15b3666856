/*
 * Checks the legacy manifest reader and the bundle naming functions against rules that must hold
 * for any input. The same bytes are used twice, first as manifest text and then as an asset path,
 * so input that is no manifest still tests the naming. The seeds give a fuzzer starting points for
 * both uses.
 */
#include "content/testing/ManifestFuzz.h"

#include <cstdlib>
#include <set>
#include <string_view>

#include "content/LegacyLayout.h"

namespace content::testing {

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

void CheckManifest(const AssetBundleManifest& manifest) {
    const std::vector<std::string> names = manifest.GetAllAssetBundles();
    const std::set<std::string> listed(names.begin(), names.end());
    // The set drops duplicates, so equal sizes mean that no name is listed twice.
    Require(listed.size() == names.size());
    for (const std::string& name : names) {
        Require(IsPlainBundleName(name));
        const std::vector<std::string> all = manifest.GetAllDependencies(name);
        const std::set<std::string> unique(all.begin(), all.end());
        Require(unique.size() == all.size());
        // This must hold in a dependency cycle too: in the third seed a.pkg needs b.pkg, which
        // needs c.pkg and a.pkg, so the full list for a.pkg is b.pkg and c.pkg.
        Require(!unique.count(name));
        for (const std::string& dep : all) Require(listed.count(dep) == 1);
        for (const std::string& dep : manifest.GetDirectDependencies(name)) Require(unique.count(dep) == 1);
    }
}

}  // namespace

int ManifestParseFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto manifest = AssetBundleManifest::Parse(text)) {
        CheckManifest(*manifest.value());
        const std::string written = manifest.value()->ToJson();
        auto again = AssetBundleManifest::Parse(written);
        // Refusing the fuzzer's input is fine, but refusing the reader's own output is a broken
        // rule.
        Require(again.ok());
        Require(again.value()->ToJson() == written);
    }
    const std::string bundle = LegacyBundleName(text);
    Require(bundle.find('/') == std::string::npos && bundle.find('\\') == std::string::npos);
    const std::string asset = LegacyAssetName(text);
    Require(asset.size() <= text.size());
    return 0;
}

std::vector<std::string> ManifestFuzzSeeds() {
    // The last three are asset paths for the naming half. The second of them is an ordinary
    // literal, not a raw one, so it starts with "Assets", two backslashes and "Res".
    return {
        R"({"version": 1, "bundles": []})",
        R"({"version": 1, "bundles": [{"name": "res_ui.pkg", "hash": "0123456789abcdef0123456789abcdef", "crc": 42}]})",
        R"({"version": 1, "bundles": [{"name": "a.pkg", "dependencies": ["b.pkg"]},
                                     {"name": "b.pkg", "dependencies": ["c.pkg", "a.pkg"]},
                                     {"name": "c.pkg", "dependencies": []}]})",
        R"({"version": 1, "bundles": [{"name": "a.pkg", "dependencies": ["nowhere.pkg"]}]})",
        R"({"version": 1, "bundles": [{"name": "../up.pkg"}]})",
        R"({"version": 2, "bundles": []})",
        "Assets/Res/UI/Login/Bg.png",
        "Assets\\\\Res\\UI\\Login\\Bg.png",
        "Assets/Scenes/Main.scene",
    };
}

}  // namespace content::testing
