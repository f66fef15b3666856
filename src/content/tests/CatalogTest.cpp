// Catalog, locations and resolver round trips; a catalog is data from the network.
#include <gtest/gtest.h>

#include "content/ContentCatalog.h"
#include "content/InternalIdResolver.h"

using namespace content;

namespace {

ContentCatalogData SampleCatalog() {
    ContentCatalogData c;
    AssetBundleRequestOptions o;
    o.Hash = "0123456789abcdef0123456789abcdef";
    o.Crc = 4000000000u;
    o.BundleName = "scripts";
    o.BundleSize = 1234;
    c.entries.push_back({"scripts_0123456789abcdef0123456789abcdef.bundle", "{Game.GameDefine.ASSETS_CDN_URL}/scripts.bundle",
                         "content.AssetBundleProvider", "IAssetBundleResource", o, {}});
    c.entries.push_back({"Assets/Scripts/Main.txt", "Assets/Scripts/Main.txt", "content.BundledAssetProvider", "TextAsset",
                         std::nullopt, {0}});
    c.keys.push_back({"Assets/Scripts/Main.txt", {1}});
    c.keys.push_back({"scripts_0123456789abcdef0123456789abcdef.bundle", {0}});
    c.keys.push_back({"lua", {1}});
    return c;
}

}  // namespace

TEST(Catalog, RoundTripKeepsEveryField) {
    ContentCatalogData c = SampleCatalog();
    std::string json = c.ToJson();
    auto back = ContentCatalogData::Parse(json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->ToJson(), json);  // byte-identical second write
    ASSERT_EQ(back->entries.size(), 2u);
    ASSERT_TRUE(back->entries[0].bundle);
    EXPECT_EQ(back->entries[0].bundle->Crc, 4000000000u);
    EXPECT_EQ(back->entries[0].bundle->BundleSize, 1234);
    EXPECT_EQ(back->entries[1].dependencies, std::vector<int>{0});
}

TEST(Catalog, LocatorLinksDependenciesAndKeys) {
    auto map = LoadCatalogLocator(SampleCatalog().ToJson());
    ASSERT_TRUE(map) << map.error();
    LocationList found;
    ASSERT_TRUE(map.value()->Locate("Assets/Scripts/Main.txt", types::TextAsset, found));
    ASSERT_EQ(found.size(), 1u);
    const auto& loc = found[0];
    EXPECT_EQ(loc->ProviderId(), "content.BundledAssetProvider");
    ASSERT_EQ(loc->Dependencies().size(), 1u);
    const auto* options = BundleOptions(*loc->Dependencies()[0]);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->BundleName, "scripts");
    EXPECT_EQ(BundleKeyWithoutHash(loc->Dependencies()[0]->PrimaryKey(), options->Hash), "scripts.bundle");
    // The same location is shared by every key that lists it.
    LocationList byLabel;
    ASSERT_TRUE(map.value()->Locate("lua", types::Object, byLabel));
    EXPECT_EQ(byLabel[0].get(), loc.get());
    // A type the location cannot serve is not found.
    LocationList none;
    EXPECT_FALSE(map.value()->Locate("Assets/Scripts/Main.txt", types::AudioClip, none));
    // Keys keep their catalog order.
    ASSERT_EQ(map.value()->Locations().size(), 3u);
    EXPECT_EQ(map.value()->Locations()[2].key, "lua");
}

TEST(Catalog, ProviderSuffixIsAppended) {
    auto map = LoadCatalogLocator(SampleCatalog().ToJson(), "-Sync");
    ASSERT_TRUE(map);
    EXPECT_EQ((*map.value()->Find("lua"))[0]->ProviderId(), "content.BundledAssetProvider-Sync");
}

TEST(Catalog, BadCatalogsAreRefusedWhole) {
    struct Case {
        const char* name;
        const char* json;
    };
    const Case cases[] = {
        {"not json", "{\"version\":1,"},
        {"wrong version", R"({"version":2,"locations":[],"keys":{}})"},
        {"dependency out of range", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[5]}],"keys":{}})"},
        {"negative dependency", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[-1]}],"keys":{}})"},
        {"dependency cycle", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[1]},{"primaryKey":"b","internalId":"b","provider":"p","dependencies":[0]}],"keys":{}})"},
        {"self dependency", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[0]}],"keys":{}})"},
        {"key out of range", R"({"version":1,"locations":[],"keys":{"a":[0]}})"},
        {"missing internal id", R"({"version":1,"locations":[{"primaryKey":"a","provider":"p"}],"keys":{}})"},
        {"hash not hex", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","data":{"Hash":"../../x","Crc":1,"BundleName":"a","BundleSize":1}}],"keys":{}})"},
        {"crc too large", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","data":{"Hash":"ab","Crc":99999999999,"BundleName":"a","BundleSize":1}}],"keys":{}})"},
        {"negative size", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","data":{"Hash":"ab","Crc":1,"BundleName":"a","BundleSize":-4}}],"keys":{}})"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(LoadCatalogLocator(c.json)) << c.name;
        EXPECT_FALSE(ContentCatalogData::Parse(c.json)) << c.name;
    }
}

TEST(Resolver, ReplacesRegisteredTokensOnly) {
    InternalIdResolver r;
    r.SetPropertyValue("Game.GameDefine.ASSETS_CDN_URL", "http://127.0.0.1:8080/c");
    r.SetPropertyValue("content.RuntimePath", "/app/aa");
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash", "http://127.0.0.1:8080/c/catalog.hash"},
        {"{content.RuntimePath}/a/{content.RuntimePath}", "/app/aa/a//app/aa"},
        {"{Unknown}/x", "{Unknown}/x"},
        {"no tokens", "no tokens"},
        {"{unclosed/x", "{unclosed/x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(r.Evaluate(c.in), c.out) << c.in;
    // Values are not expanded again (a value holding braces stays as it is).
    r.SetPropertyValue("a", "{content.RuntimePath}");
    EXPECT_EQ(r.Evaluate("{a}"), "{content.RuntimePath}");
}

TEST(RuntimeSettings, FirstCatalogLocationIsTheRemoteHash) {
    std::string json = WriteRuntimeSettings(
        "Linux", "1.0.0",
        {{"RemoteCatalogHash", "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash", "content.TextDataProvider", "String"},
         {"MainContentCatalog", "{content.RuntimePath}/catalog.json", "content.ContentCatalogProvider", "IResourceLocator"}});
    auto data = RuntimeData::Parse(json);
    ASSERT_TRUE(data) << data.error();
    ASSERT_EQ(data->CatalogLocations.size(), 2u);
    EXPECT_EQ(data->CatalogLocations[0]->InternalId(), "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash");
    EXPECT_EQ(data->contentVersion, "1.0.0");
}
