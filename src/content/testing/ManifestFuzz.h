#pragma once
// A fuzz target for the legacy manifest reader and the bundle naming rule, shaped
// for libFuzzer:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
//       return content::testing::ManifestParseFuzzOne(data, size);
//   }
//
// One input is read as a manifest text (AssetBundleManifest::Parse) and as an asset
// path (LegacyBundleName, LegacyAssetName). A manifest that parses must write out a
// text that parses to the same manifest, and every bundle's dependency list must
// hold only other listed bundles, each once; a bundle name made from a path never
// holds a "/" or a "\\". A broken rule aborts. Always returns 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace content::testing {

int ManifestParseFuzzOne(const uint8_t* data, size_t size);

// Small valid and invalid manifests to start a corpus from.
std::vector<std::string> ManifestFuzzSeeds();

}  // namespace content::testing
