// Catalog, locations and resolver round trips; a catalog is data from the network.
#include <gtest/gtest.h>

#include "content/Assets.h"
#include "base/testing/FuzzInputs.h"
#include "content/ContentCatalog.h"
#include "content/InternalIdResolver.h"
#include "content/testing/CatalogFuzz.h"

using namespace content;

namespace {

// The catalog most tests here start from. Entry 0 is a bundle and entry 1 an asset inside it;
// dependencies and keys refer to entries by index. "lua" is a second key for entry 1, like a
// label. Tests count on two entries, three keys and "lua" being last, so a change here must be
// carried into their expectations.
ContentCatalogData SampleCatalog() {
    ContentCatalogData c;
    AssetBundleRequestOptions o;
    o.Hash = "0123456789abcdef0123456789abcdef";
    // Larger than 2147483647, so a checksum passed through a signed 32-bit integer anywhere would
    // come back wrong.
    o.Crc = 4000000000u;
    o.BundleName = "scripts";
    o.BundleSize = 1234;
    c.entries.push_back({"scripts_0123456789abcdef0123456789abcdef.bundle", "{Game.GameDefine.ASSETS_CDN_URL}/scripts.bundle",
                         "content.AssetBundleProvider", "IAssetBundleResource", o, {}});
    // An asset carries no bundle options; its {0} makes the bundle at index 0 a dependency.
    c.entries.push_back({"Assets/Scripts/Main.txt", "Assets/Scripts/Main.txt", "content.BundledAssetProvider", "TextAsset",
                         std::nullopt, {0}});
    c.keys.push_back({"Assets/Scripts/Main.txt", {1}});
    c.keys.push_back({"scripts_0123456789abcdef0123456789abcdef.bundle", {0}});
    c.keys.push_back({"lua", {1}});
    return c;
}

}  // namespace

// Comparing the two texts alone would miss a field that the writer drops both times, so single
// fields are checked as well.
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

// Follows one asset from its key to its location and on to the bundle it depends on, the way a
// load has to find its bundle.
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
    // The key is "scripts_", the hash and ".bundle"; taking out the underscore together with the
    // hash leaves "scripts.bundle".
    EXPECT_EQ(BundleKeyWithoutHash(loc->Dependencies()[0]->PrimaryKey(), options->Hash), "scripts.bundle");
    // The same location is shared by every key that lists it.
    LocationList byLabel;
    ASSERT_TRUE(map.value()->Locate("lua", types::Object, byLabel));
    // Compares addresses, not contents: two equal copies would fail here.
    EXPECT_EQ(byLabel[0].get(), loc.get());
    // A type the location cannot serve is not found.
    LocationList none;
    EXPECT_FALSE(map.value()->Locate("Assets/Scripts/Main.txt", types::AudioClip, none));
    // Keys keep their catalog order.
    ASSERT_EQ(map.value()->Locations().size(), 3u);
    EXPECT_EQ(map.value()->Locations()[2].key, "lua");
}

// The catalog text names the provider without a suffix; the suffix passed to the loader is added
// to the provider id of each location looked up here.
TEST(Catalog, ProviderSuffixIsAppended) {
    auto map = LoadCatalogLocator(SampleCatalog().ToJson(), "-Sync");
    ASSERT_TRUE(map);
    EXPECT_EQ((*map.value()->Find("lua"))[0]->ProviderId(), "content.BundledAssetProvider-Sync");
}

namespace {

// A catalog of one bundle location with `data` as its bundle data and `extra`
// appended inside the location object.
std::string OneBundle(const std::string& data, const std::string& extra = {}) {
    // `extra` follows the data directly, so it has to bring its own leading comma. The primary key
    // contains "ab", the hash that the valid bundle data in these cases uses.
    return R"({"version":1,"locations":[{"primaryKey":"a_ab.bundle","internalId":"a","provider":"p","data":)" + data +
           extra + R"(}],"keys":{"a_ab.bundle":[0]}})";
}

}  // namespace

// One bad field refuses the whole catalog, and the error names that field.
TEST(Catalog, BadCatalogsAreRefusedWholeNamingTheField) {
    // Valid data for the case with a path in the primary key, so that the key is the only thing
    // wrong there.
    const std::string goodData = R"({"Hash":"ab","Crc":1,"BundleName":"a","BundleSize":1})";
    struct Case {
        const char* name;
        std::string json;
        const char* field;  // text the error must hold
    };
    // Each case breaks one thing, so the error can only come from the field it names. The NUL case
    // gives its length, 40, because the text would otherwise end at the NUL: 38 bytes of valid
    // catalog, the NUL and one more byte. The checksum 99999999999 is above 4294967295, the
    // largest unsigned 32-bit value. The last case nests 1200 lists inside a member the format
    // does not know, which shows that the depth limit also covers skipped parts.
    const Case cases[] = {
        {"not json", "{\"version\":1,", "JSON"},
        {"not an object", "[1,2]", "not a JSON object"},
        {"wrong version", R"({"version":2,"locations":[],"keys":{}})", "version"},
        {"no version", R"({"locations":[],"keys":{}})", "version"},
        {"no keys", R"({"version":1,"locations":[]})", "keys"},
        {"dependency out of range", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[5]}],"keys":{}})", "locations[0].dependencies[0]"},
        {"negative dependency", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[-1]}],"keys":{}})", "locations[0].dependencies[0]"},
        {"dependency cycle", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[1]},{"primaryKey":"b","internalId":"b","provider":"p","dependencies":[0]}],"keys":{}})", "dependencies of its own"},
        {"self dependency", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":[0]}],"keys":{}})", "locations[0].dependencies[0]"},
        {"dependencies not a list", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","dependencies":3}],"keys":{}})", "locations[0].dependencies"},
        {"key out of range", R"({"version":1,"locations":[],"keys":{"a":[0]}})", "keys[\"a\"][0]"},
        {"key list holds an object", R"({"version":1,"locations":[],"keys":{"a":[{}]}})", "keys[\"a\"][0]"},
        {"missing internal id", R"({"version":1,"locations":[{"primaryKey":"a","provider":"p"}],"keys":{}})", "locations[0].internalId"},
        {"type not a text", R"({"version":1,"locations":[{"primaryKey":"a","internalId":"a","provider":"p","type":7}],"keys":{}})", "locations[0].type"},
        {"hash not hex", OneBundle(R"({"Hash":"../../x","Crc":1,"BundleName":"a","BundleSize":1})"), "locations[0].data.Hash"},
        {"hash missing", OneBundle(R"({"Crc":1,"BundleName":"a","BundleSize":1})"), "locations[0].data.Hash"},
        {"bundle name with a slash", OneBundle(R"({"Hash":"ab","Crc":1,"BundleName":"a/b","BundleSize":1})"), "locations[0].data.BundleName"},
        {"bundle name empty", OneBundle(R"({"Hash":"ab","Crc":1,"BundleName":"","BundleSize":1})"), "locations[0].data.BundleName"},
        {"crc too large", OneBundle(R"({"Hash":"ab","Crc":99999999999,"BundleName":"a","BundleSize":1})"), "locations[0].data.Crc"},
        {"negative size", OneBundle(R"({"Hash":"ab","Crc":1,"BundleName":"a","BundleSize":-4})"), "locations[0].data.BundleSize"},
        {"timeout a text", OneBundle(R"({"Hash":"ab","Crc":1,"BundleName":"a","BundleSize":1,"Timeout":"10"})"), "locations[0].data.Timeout"},
        {"crc flag not a flag", OneBundle(R"({"Hash":"ab","Crc":1,"BundleName":"a","BundleSize":1,"UseCrcForCachedBundle":1})"), "locations[0].data.UseCrcForCachedBundle"},
        {"data a list", OneBundle("[]"), "locations[0].data"},
        {"bundle key names a path", R"({"version":1,"locations":[{"primaryKey":"../a_ab.bundle","internalId":"a","provider":"p","data":)" + goodData + R"(}],"keys":{}})", "locations[0].primaryKey"},
        {"a NUL inside", std::string("{\"version\":1,\"locations\":[],\"keys\":{}}\0x", 40), "NUL"},
        {"unknown member nested too deeply", R"({"version":1,"extra":)" + std::string(1200, '[') + std::string(1200, ']') + R"(,"locations":[],"keys":{}})", "deeper than 1000"},
    };
    for (const auto& c : cases) {
        auto locator = LoadCatalogLocator(c.json);
        ASSERT_FALSE(locator) << c.name;
        EXPECT_NE(locator.error().find(c.field), std::string::npos) << c.name << ": " << locator.error();
        // Errors stay on a single line, whatever the input looked like.
        EXPECT_EQ(locator.error().find('\n'), std::string::npos) << c.name;
        // The other two readers must refuse the same text; a catalog accepted by just one of them
        // would make the fuzz target abort.
        EXPECT_FALSE(LoadCatalogBundleLocator(c.json)) << c.name;
        EXPECT_FALSE(ContentCatalogData::Parse(c.json)) << c.name;
        // The fuzz entry agrees (it aborts when its readers disagree).
        EXPECT_EQ(Testing::CatalogFuzzOne(reinterpret_cast<const uint8_t*>(c.json.data()), c.json.size()), 0);
    }
    // The bad cases leave the fuzz target before its write-and-read-again checks, so a valid
    // catalog is needed to run those.
    const std::string good = SampleCatalog().ToJson();
    EXPECT_EQ(Testing::CatalogFuzzOne(reinterpret_cast<const uint8_t*>(good.data()), good.size()), 0);
}

// Pins down what counts as a hash in a key: only one preceded by an underscore, with both removed.
// An empty hash changes nothing, so the underscore in "a_.bundle" stays.
TEST(Catalog, BundleKeyWithoutHashTakesOutEveryUnderscoreHash) {
    struct Case {
        const char* key;
        const char* hash;
        const char* name;
    };
    // The text is scanned once. In "a__h1h1" the "_h1" at index 2 is taken out, and the "_h1"
    // formed by joining "a_" and "h1" is left alone, giving "a_h1". "h1h1.bundle" has no
    // underscore before either hash and is unchanged.
    const Case cases[] = {
        {"a_h1.bundle", "h1", "a.bundle"}, {"a_h1_h1.bundle", "h1", "a.bundle"}, {"_h1", "h1", ""},
        {"a__h1h1", "h1", "a_h1"},         {"h1h1.bundle", "h1", "h1h1.bundle"}, {"a_.bundle", "", "a_.bundle"},
    };
    for (const auto& c : cases) EXPECT_EQ(BundleKeyWithoutHash(c.key, c.hash), c.name) << c.key;
}

// Members the format does not name are passed over, at any nesting up to the limit,
// and the members may come in any order.
TEST(Catalog, UnknownMembersAndAnyMemberOrderAreRead) {
    // The 900 nested lists plus the object around them stay under the limit of 1000. "keys" comes
    // before "locations", so when the reader meets index 0 it cannot yet know whether that
    // location exists, and the version is not seen until the very end.
    const std::string json = R"({"keys":{"k":[0]},"extra":)" + std::string(900, '[') + std::string(900, ']') +
                             R"(,"locations":[{"note":{"a":[1,{"b":null}]},"primaryKey":"k","internalId":"k","provider":"p"}],"version":1})";
    auto locator = LoadCatalogLocator(json);
    ASSERT_TRUE(locator) << locator.error();
    ASSERT_NE(locator.value()->Find("k"), nullptr);
    EXPECT_EQ((*locator.value()->Find("k"))[0]->InternalId(), "k");
}

// A document of nothing but nested brackets ends in an error, not in a stack overflow.
TEST(Catalog, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // Three shapes: brackets that are never closed, a balanced document whose syntax is valid, and
    // nesting inside a member the catalog does know. A reader that recursed once per bracket
    // without a limit would go 100000 levels deep or more.
    for (const std::string& deep : {std::string(200000, '['), std::string(100000, '[') + std::string(100000, ']'),
                                     "{\"version\":1,\"locations\":" + std::string(100000, '[')}) {
        EXPECT_FALSE(LoadCatalogLocator(deep));
        EXPECT_FALSE(ContentCatalogData::Parse(deep));
        // The same inputs go to the settings, material and mesh readers, which must refuse them
        // just as the catalog readers do.
        EXPECT_FALSE(RuntimeData::Parse(deep));
        EXPECT_FALSE(MaterialRecord::Parse("m", deep));  // a material asset from a bundle
        EXPECT_FALSE(ParseMesh("m", deep));
    }
}

// The bundle-key locator holds the bundle keys, with the same locations the full one has.
TEST(Catalog, BundleKeyLocatorKeepsOnlyBundleKeys) {
    auto bundles = LoadCatalogBundleLocator(SampleCatalog().ToJson());
    ASSERT_TRUE(bundles) << bundles.error();
    // Of the sample's three keys only the bundle's remains; the asset path and "lua" both lead to
    // the asset and are left out.
    ASSERT_EQ(bundles.value()->Locations().size(), 1u);
    EXPECT_EQ(bundles.value()->Locations()[0].key, "scripts_0123456789abcdef0123456789abcdef.bundle");
    const auto* options = BundleOptions(*bundles.value()->Locations()[0].locations[0]);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Crc, 4000000000u);
}

// A catalog bundle's options are read in place; its data is the same options, and
// data set later replaces them for every reader.
TEST(Catalog, BundleDataAndOptionsAgreeAndSetDataReplacesBoth) {
    auto map = LoadCatalogLocator(SampleCatalog().ToJson());
    ASSERT_TRUE(map) << map.error();
    // Holds a shared pointer of its own to the location, which the calls below change in place.
    LocationPtr bundle = map.value()->Find("scripts_0123456789abcdef0123456789abcdef.bundle")->front();
    // The pointer form of any_cast gives null for a different type instead of throwing, so a
    // mismatch shows up as a failed assertion.
    const auto* boxed = std::any_cast<AssetBundleRequestOptions>(&bundle->Data());
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->Hash, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(boxed->BundleSize, 1234);
    EXPECT_EQ(BundleOptions(*bundle)->Crc, boxed->Crc);

    AssetBundleRequestOptions other;
    other.Hash = "fedcba9876543210fedcba9876543210";
    // Replaces the stored data, so the checks after this fetch the options anew and do not use
    // `boxed` again.
    bundle->SetData(other);
    ASSERT_NE(BundleOptions(*bundle), nullptr);
    EXPECT_EQ(BundleOptions(*bundle)->Hash, other.Hash);
    EXPECT_EQ(std::any_cast<AssetBundleRequestOptions>(&bundle->Data())->Hash, other.Hash);
    // Data of another type is accepted. BundleOptions then returns null, which is how a caller
    // tells that a location is not a bundle.
    bundle->SetData(TextRequestOptions{256, 0});
    EXPECT_EQ(BundleOptions(*bundle), nullptr) << "no longer a bundle's data";
    EXPECT_NE(std::any_cast<TextRequestOptions>(&bundle->Data()), nullptr);
}

// Locations share one block of memory per catalog; any one of them kept alone keeps
// what it refers to (its texts, its provider id, its dependencies).
TEST(Catalog, ALocationKeptAloneOutlivesItsCatalog) {
    // Declared outside the block so that it is the only thing left of the catalog once the locator
    // is destroyed at the closing brace.
    LocationPtr asset;
    {
        auto map = LoadCatalogLocator(SampleCatalog().ToJson(), "-Sync");
        ASSERT_TRUE(map) << map.error();
        asset = map.value()->Find("Assets/Scripts/Main.txt")->front();
    }
    // Each of these reads goes to memory that came from the catalog, including the dependency's
    // own options and provider id. If a location merely pointed into the locator, they would read
    // freed memory.
    EXPECT_EQ(asset->InternalId(), "Assets/Scripts/Main.txt");
    EXPECT_EQ(asset->ProviderId(), "content.BundledAssetProvider-Sync");
    ASSERT_EQ(asset->Dependencies().size(), 1u);
    EXPECT_EQ(BundleOptions(*asset->Dependencies()[0])->BundleName, "scripts");
    EXPECT_EQ(asset->Dependencies()[0]->ProviderId(), "content.AssetBundleProvider-Sync");
}

TEST(Catalog, TakeMovesALocationOutOfItsSlotOnly) {
    auto map = LoadCatalogBundleLocator(SampleCatalog().ToJson());
    ASSERT_TRUE(map) << map.error();
    // A reference to the locator's own element, not a copy; the two Take calls below differ only
    // in whether they are given this element or a pointer outside it.
    const LocationPtr& slot = map.value()->Locations()[0].locations[0];
    // A plain pointer, kept for comparison because the slot itself is null at the end.
    const IResourceLocation* held = slot.get();
    LocationPtr outside = slot;
    EXPECT_EQ(map.value()->Take(outside).get(), held) << "a pointer elsewhere is copied";
    // Take left the caller's pointer alone, since it is not one of the locator's slots.
    EXPECT_EQ(outside.get(), held);
    LocationPtr taken = map.value()->Take(slot);
    EXPECT_EQ(taken.get(), held);
    EXPECT_EQ(slot, nullptr) << "the slot gave up its reference";
}

// Tokens are names in braces, replaced by their registered values. Whatever cannot be resolved
// stays in the text exactly as it was written.
TEST(Resolver, ReplacesRegisteredTokensOnly) {
    InternalIdResolver r;
    r.SetPropertyValue("Game.GameDefine.ASSETS_CDN_URL", "http://127.0.0.1:8080/c");
    r.SetPropertyValue("content.RuntimePath", "/app/aa");
    struct Case {
        const char* in;
        const char* out;
    };
    // Replacement is plain text with no joining of paths: "/app/aa", "/a/" and "/app/aa" make
    // "/app/aa/a//app/aa", double slash included. An unknown name keeps its braces, and so does a
    // brace that is never closed.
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
    // The list order has a meaning: the remote hash goes in first and must come out first, so
    // neither writing nor parsing may sort the locations.
    std::string json = WriteRuntimeSettings(
        "Linux", "1.0.0",
        {{"RemoteCatalogHash", "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash", "content.TextDataProvider", "String"},
         {"MainContentCatalog", "{content.RuntimePath}/catalog.json", "content.ContentCatalogProvider", "IResourceLocator"}});
    auto data = RuntimeData::Parse(json);
    ASSERT_TRUE(data) << data.error();
    ASSERT_EQ(data->CatalogLocations.size(), 2u);
    // The token is still in place: parsing settings does not resolve ids.
    EXPECT_EQ(data->CatalogLocations[0]->InternalId(), "{Game.GameDefine.ASSETS_CDN_URL}/catalog.hash");
    EXPECT_EQ(data->contentVersion, "1.0.0");
}

// Inputs kept from fuzzing (tests/fuzz/<target>/, where scripts/fuzz puts what broke a target).
TEST(CatalogFuzz, KeptInputsHold) {
    // The fuzz targets either return 0 or abort, so an input that breaks a rule again ends the
    // whole test program instead of failing this one expectation. A folder without inputs checks
    // nothing.
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/catalog"))
        EXPECT_EQ(Testing::CatalogFuzzOne(input.data(), input.size()), 0) << input.name;
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/runtime_settings"))
        EXPECT_EQ(Testing::RuntimeSettingsFuzzOne(input.data(), input.size()), 0) << input.name;
}
