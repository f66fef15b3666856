#pragma once
// The content catalog and the runtime settings, both JSON (see docs/content-format.md).
//
// Catalog: a flat list of locations plus a key table. Each location has a
// primary key, an internal id, a provider id, a result type, optional bundle
// data and dependencies given as indices of other locations (which must be
// locations without dependencies of their own, i.e. bundles). Keys (addresses,
// bundle keys, labels) map to lists of location indices.
//
// Catalogs come from the network: every index and field is checked, and a bad
// catalog is refused as a whole with a clear error, never half loaded. Catalog
// JSON is read in one SAX pass (content/CatalogReader.h): nesting cannot exhaust
// the stack.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "content/ResourceLocation.h"
#include "content/ResourceLocator.h"

namespace content {

inline constexpr int kCatalogFormatVersion = 1;

struct CatalogEntry {
    std::string primaryKey;
    std::string internalId;
    std::string providerId;
    std::string type = "Object";
    std::optional<AssetBundleRequestOptions> bundle;
    std::vector<int> dependencies;
};

struct ContentCatalogData {
    std::string locatorId = "MainContentCatalog";
    std::vector<CatalogEntry> entries;
    std::vector<std::pair<std::string, std::vector<int>>> keys;  // in the order written

    static base::Result<ContentCatalogData> Parse(std::string_view json);
    // Deterministic text: same data, same bytes (keys in the order held).
    std::string ToJson() const;
    // Builds the locator. `providerSuffix` is appended to every provider id.
    base::Result<std::shared_ptr<ResourceLocationMap>> CreateLocator(std::string_view providerSuffix = {}) const;
};

// Parses catalog JSON straight into a locator (the runtime path: built while the
// text is read, no document in between). A catalog with any invalid field is
// refused whole; the error names the field ("locations[3].data.Hash: ...").
base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogLocator(std::string_view json,
                                                                      std::string_view providerSuffix = {});
// The same catalog checks, keeping only the bundle keys (keys ending in ".bundle")
// and the locations they name: what the bundle-name map is built from.
base::Result<std::shared_ptr<ResourceLocationMap>> LoadCatalogBundleLocator(std::string_view json);

// settings.json: the package's runtime data.
struct RuntimeData {
    std::string buildTarget;
    std::string contentVersion;
    LocationList CatalogLocations;  // the first one's internal id is the remote ".hash" URL

    static base::Result<RuntimeData> Parse(std::string_view json);
    std::string ToString() const;  // short description for logs
};

struct RuntimeSettingsEntry {
    std::string primaryKey;
    std::string internalId;
    std::string providerId;
    std::string type;
};
// Writes settings.json text (used by the content builder).
std::string WriteRuntimeSettings(std::string_view buildTarget, std::string_view contentVersion,
                                 const std::vector<RuntimeSettingsEntry>& catalogLocations);

}  // namespace content
