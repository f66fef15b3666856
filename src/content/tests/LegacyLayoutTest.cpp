// The legacy bundle layout: the naming rule, the manifest reader (with its fuzz
// entry point) and the layout `storey pack --legacy` writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/testing/FuzzInputs.h"
#include "base/testing/TempDir.h"
#include "content/AssetBundle.h"
#include "content/ContentSignature.h"
#include "content/LegacyLayout.h"
#include "content/build/ContentBuilder.h"
#include "content/testing/ManifestFuzz.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// Pins the naming rule by table. The folder part after the first "Assets/" is lowercased and
// joined with underscores, then gets .u3d for a scene or .pkg for the rest:
// Assets/Res/UI/Login/Bg.png becomes res_ui_login.pkg holding Bg.png. The asset name keeps its
// case.
TEST(LegacyNaming, BundleAndAssetNamesOfPaths) {
    struct Case {
        const char* path;
        const char* bundle;
        const char* asset;
    };
    // Single and doubled backslashes must give the same names as forward slashes, so a path
    // written the Windows way finds the same bundle.
    const Case cases[] = {
        {"Assets/Res/UI/Login/Bg.png", "res_ui_login.pkg", "Bg.png"},
        {"Assets\\Res\\UI\\Login\\Bg.png", "res_ui_login.pkg", "Bg.png"},
        {"Assets\\\\Res\\\\UI\\\\Login\\\\Bg.png", "res_ui_login.pkg", "Bg.png"},
        {"Assets/Res/Assets/UI/Bg.png", "res_assets_ui.pkg", "Bg.png"},  // cut at the first "Assets/"
        {"Project/Assets/Res/Icon.png", "res.pkg", "Icon.png"},
        {"Assets/Scenes/Main.scene", "scenes.u3d", "Main.scene"},
        {"Assets/Res/Scenes/Lobby.scene", "res_scenes.u3d", "Lobby.scene"},
        {"Assets/AssetBundles/Extra/Note.txt", "AssetBundles_Extra", "Note.txt"},  // kept as it is
        {"Assets/Bg.png", "bg.png.pkg", "Bg.png"},                                    // no folder: the name itself
        {"/Bg.png", ".pkg", "/Bg.png"},                                                // the only "/" is the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LegacyBundleName(c.path), c.bundle) << c.path;
        EXPECT_EQ(LegacyAssetName(c.path), c.asset) << c.path;
    }
}

TEST(LegacyNaming, PlainBundleNames) {
    // Names with and without an extension are both accepted; upper case, dashes and underscores
    // are allowed.
    for (const char* good : {"res_ui_login.pkg", "AssetBundles", "scenes.u3d", "a-b.c"})
        EXPECT_TRUE(IsPlainBundleName(good)) << good;
    const std::string tooLong(256, 'a');
    // The list covers path separators, a drive colon, control characters and ".." even in the
    // middle of a name. The NUL case needs the explicit length 3, since a plain C string would end
    // at the NUL and test just "x".
    for (std::string bad : {std::string(), std::string(".."), std::string("../up.pkg"), std::string("a/b.pkg"),
                            std::string("a\\b.pkg"), std::string("c:x.pkg"), std::string("x..pkg"),
                            std::string("x\ny"), std::string("x\0y", 3), tooLong})
        EXPECT_FALSE(IsPlainBundleName(bad)) << bad;
}

TEST(LegacyManifest, ReadsBundlesAndEveryDependencyOnce) {
    // The input holds a cycle (a needs b, b needs a), a dependency listed twice, entries with
    // fields left out, a hash in mixed case and 4294967295, the largest value a 32-bit CRC can
    // have.
    auto manifest = AssetBundleManifest::Parse(R"({"version": 1, "bundles": [
        {"name": "a.pkg", "hash": "0123456789ABCDEF0123456789abcdef", "crc": 4294967295, "dependencies": ["b.pkg", "d.pkg"]},
        {"name": "b.pkg", "dependencies": ["c.pkg", "a.pkg", "c.pkg"]},
        {"name": "c.pkg"},
        {"name": "d.pkg", "dependencies": ["c.pkg"]}]})");
    ASSERT_TRUE(manifest) << manifest.error();
    const auto& m = *manifest.value();
    EXPECT_EQ(m.GetAllAssetBundles(), (std::vector<std::string>{"a.pkg", "b.pkg", "c.pkg", "d.pkg"}));
    EXPECT_EQ(m.Find("a.pkg")->crc, 4294967295u);
    // The hash is stored in lower case, so later comparisons need not care how the manifest
    // spelled it.
    EXPECT_EQ(m.Find("a.pkg")->hash, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(m.GetDirectDependencies("b.pkg"), (std::vector<std::string>{"c.pkg", "a.pkg"}));  // repeats dropped
    // Depth first in the listed order; the cycle a <-> b ends; no bundle lists itself.
    EXPECT_EQ(m.GetAllDependencies("a.pkg"), (std::vector<std::string>{"b.pkg", "c.pkg", "d.pkg"}));
    // From b the walk takes c, then a, then what a adds: its b is the start and is left out, so d
    // comes last.
    EXPECT_EQ(m.GetAllDependencies("b.pkg"), (std::vector<std::string>{"c.pkg", "a.pkg", "d.pkg"}));
    EXPECT_TRUE(m.GetAllDependencies("c.pkg").empty());
    // An unknown bundle gives an empty list, the same answer as a bundle without dependencies;
    // callers who must tell them apart need another check.
    EXPECT_TRUE(m.GetAllDependencies("nowhere.pkg").empty());

    // Round trip: the written text must parse again and write out identically, which keeps reader
    // and writer in step.
    auto again = AssetBundleManifest::Parse(m.ToJson());
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again.value()->ToJson(), m.ToJson());
}

TEST(LegacyManifest, RefusesWhatDoesNotFitAndSaysWhere) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Each message is matched as a part of the error, often with the index of the bad entry.
    // "AssetBundles" passes as a plain bundle name in the test above but is refused here as a
    // listed bundle. The CRC cases lie just outside the 32-bit range: -1 and 4294967296. The size
    // case is one byte over the limit.
    const std::vector<Case> cases = {
        {"[1, 2]", "not a JSON object"},
        {R"({"version": 2, "bundles": []})", "version"},
        {R"({"version": 1})", "bundles: must be an array"},
        {R"({"version": 1, "bundles": [{"name": "../x.pkg"}]})", "bundles[0].name: not a bundle name"},
        {R"({"version": 1, "bundles": [{"name": "AssetBundles"}]})", "bundles[0].name: not a bundle name"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg"}, {"name": "a.pkg"}]})", "bundles[1].name: listed twice"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "dependencies": ["a.pkg"]}]})", "depend on itself"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "dependencies": ["zz.pkg"]}]})",
         "bundles[0].dependencies: no bundle named 'zz.pkg'"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "dependencies": [7]}]})", "dependencies[0]: must be text"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "crc": -1}]})", "crc"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "crc": 4294967296}]})", "crc"},
        {R"({"version": 1, "bundles": [{"name": "a.pkg", "hash": "xyz"}]})", "hash"},
        {std::string(AssetBundleManifest::kMaxTextBytes + 1, ' '), "larger than 16 MiB"},
        {std::string(100000, '[') , "not JSON"},  // deep nesting is refused, not a stack overflow
    };
    for (const Case& c : cases) {
        auto parsed = AssetBundleManifest::Parse(c.text);
        // Only the start of the input is printed, because two of the cases are very large.
        ASSERT_FALSE(parsed) << c.text.substr(0, 80);
        EXPECT_NE(parsed.error().find(c.message), std::string::npos) << parsed.error();
    }
}

// Runs the fuzz entry point as an ordinary test, so a broken reader shows up without a fuzzer. The
// entry point returns 0 for every input here, whether or not the text is a valid manifest.
TEST(LegacyManifest, FuzzEntryHoldsOnSeedsAndTheirMutations) {
    for (const std::string& seed : content::testing::ManifestFuzzSeeds()) {
        auto run = [](const std::string& bytes) {
            return content::testing::ManifestParseFuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                          bytes.size());
        };
        ASSERT_EQ(run(seed), 0);
        // At every third position three variants are tried: the text cut off there (empty at
        // position 0), one byte changed and one byte removed. XOR with a value other than zero
        // guarantees that the changed byte really differs.
        for (size_t i = 0; i < seed.size(); i += 3) {
            std::string cut = seed.substr(0, i);
            std::string flipped = seed;
            flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
            std::string dropped = seed;
            dropped.erase(i, 1);
            ASSERT_EQ(run(cut), 0);
            ASSERT_EQ(run(flipped), 0);
            ASSERT_EQ(run(dropped), 0);
        }
    }
}

// ---- the layout storey pack --legacy writes ----

class LegacyPackTest : public ::testing::Test {
  protected:
    // The console switch belongs to the whole process, so TearDown has to turn it on again for the
    // tests that follow.
    void SetUp() override { engine::Log::SetConsoleEnabled(false); }
    void TearDown() override { engine::Log::SetConsoleEnabled(true); }

    // Builds the sample into the same output folder on each call, so a second call in one test is
    // a rebuild over the first. With a null key the root bundle stays unsigned.
    base::Result<build::BuildReport> Pack(const SigningKey* key = nullptr) {
        build::BuildOptions options;
        options.legacyLayout = true;
        options.signingKey = key;
        return build::BuildContent(fs::path(STOREY_SOURCE_DIR) / "sample", out(), options);
    }
    fs::path out() const { return dir.path() / "out"; }
    fs::path legacy() const { return out() / "legacy"; }

    base::testing::TempDir dir;
};

TEST_F(LegacyPackTest, WritesOneBundlePerFolderAndAManifestThatVouchesForThem) {
    auto report = Pack();
    ASSERT_TRUE(report) << report.error();
    // The manifest is read out of the root bundle, the way a client gets it, and not taken from
    // the build report.
    auto root = AssetBundle::LoadFromFile(legacy() / "AssetBundles");
    ASSERT_TRUE(root) << root.error();
    auto manifest = LoadManifest(*root.value());
    ASSERT_TRUE(manifest) << manifest.error();
    const auto names = manifest.value()->GetAllAssetBundles();
    for (const char* expected : {"res_ui.pkg", "res_materials.pkg", "res_spritealtas.pkg", "res_scenes.u3d",
                                 "prefabs.pkg", "prefabs_ui.pkg", "scripts_game.pkg", "res_audio_sfx.pkg"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // Equal counts together with the lookups below mean that the manifest lists the built bundles
    // and nothing else.
    ASSERT_EQ(names.size(), report->legacyBundles.size());
    for (const auto& built : report->legacyBundles) {
        // CRC and MD5 cover the complete bundle file as it lies on disk, so the expected values
        // are computed from the file's bytes.
        auto bytes = base::ReadFile(legacy() / built.name);
        ASSERT_TRUE(bytes) << built.name;
        EXPECT_EQ(manifest.value()->Find(built.name)->crc, base::Crc32(bytes.value())) << built.name;
        EXPECT_EQ(manifest.value()->Find(built.name)->hash, base::Md5Hex(bytes.value())) << built.name;
    }
    // A material's texture in another folder makes that folder's bundle a dependency.
    EXPECT_EQ(manifest.value()->GetAllDependencies("res_materials.pkg"), (std::vector<std::string>{"res_ui.pkg"}));

    // Assets go in under their file names; an atlas carries the images it names and decodes alone.
    auto ui = AssetBundle::LoadFromFile(legacy() / "res_ui.pkg");
    ASSERT_TRUE(ui);
    EXPECT_TRUE(ui.value()->Contains("Coin.png"));
    auto atlases = AssetBundle::LoadFromFile(legacy() / "res_spritealtas.pkg");
    ASSERT_TRUE(atlases);
    auto atlas = atlases.value()->LoadAsset("Common.spriteatlas", types::Object);
    ASSERT_TRUE(atlas) << atlas.error();
    // The load asked for the general Object type, and static_pointer_cast does not check: this
    // line relies on a .spriteatlas file decoding to a SpriteAtlas.
    EXPECT_EQ(std::static_pointer_cast<SpriteAtlas>(atlas.value())->spriteCount(), 2u);
    EXPECT_FALSE(fs::exists(legacy() / "AssetBundles.sig"));
}

TEST_F(LegacyPackTest, RebuildsTheSameBytesDropsStaleBundlesAndSignsTheRoot) {
    ASSERT_TRUE(Pack());
    // The bytes are kept in memory before the rebuild overwrites the files.
    auto first = base::ReadFile(legacy() / "res_ui.pkg");
    auto firstRoot = base::ReadFile(legacy() / "AssetBundles");
    // Two strays are planted: a .pkg name that no sample folder produces, which the rebuild must
    // remove, and a text file it must leave alone.
    ASSERT_TRUE(base::WriteFileAtomic(legacy() / "gone_folder.pkg", "old"));
    ASSERT_TRUE(base::WriteFileAtomic(legacy() / "notes.txt", "kept"));

    auto key = SigningKey::Generate();
    ASSERT_TRUE(key);
    auto report = Pack(&key.value());
    ASSERT_TRUE(report) << report.error();
    // Signing must not alter the bundles: the signature is a file of its own beside the root, so a
    // signed build matches the unsigned one byte for byte.
    EXPECT_EQ(base::ReadFile(legacy() / "res_ui.pkg").value(), first.value());
    EXPECT_EQ(base::ReadFile(legacy() / "AssetBundles").value(), firstRoot.value());
    EXPECT_FALSE(fs::exists(legacy() / "gone_folder.pkg"));
    EXPECT_TRUE(fs::exists(legacy() / "notes.txt"));  // not a bundle: not ours to remove
    // The verifier is made from the public key text alone, which is all that a client would have.
    auto verifier = SignatureVerifier::FromPublicKey(key->PublicKeyText());
    ASSERT_TRUE(verifier);
    EXPECT_TRUE(verifier->VerifyFile(legacy() / "AssetBundles", legacy() / "AssetBundles.sig"));
    EXPECT_NE(std::find(report->signedFiles.begin(), report->signedFiles.end(), "legacy/AssetBundles"),
              report->signedFiles.end());

    ASSERT_TRUE(Pack());  // unsigned again: the old signature goes
    EXPECT_FALSE(fs::exists(legacy() / "AssetBundles.sig"));
}

TEST(LegacyLayoutWriter, RefusesLayoutsTheManagerCouldNotRead) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> assets;
        const char* message;
    };
    // In the first case the folder name begins with "AssetBundles", so its bundle would be
    // mistaken for the root. In the second, UI and ui both lower to res_ui.pkg and each brings an
    // a.txt. In the third, the atlas names an image that is not among the given assets.
    const std::vector<Case> cases = {
        {{{"Assets/AssetBundlesX/a.txt", "x"}}, "taken for the root bundle"},
        {{{"Assets/Res/UI/a.txt", "x"}, {"Assets/Res/ui/a.txt", "y"}}, "already holds an asset named a.txt"},
        {{{"Assets/Res/A.spriteatlas", R"({"sprites": ["Assets/Res/UI/None.png"]})"}}, "not packed"},
    };
    for (const Case& c : cases) {
        // The assets are given as pairs of path and content in memory, so these cases touch no
        // files.
        auto made = build::MakeLegacyLayout(c.assets);
        ASSERT_FALSE(made) << c.message;
        EXPECT_NE(made.error().find(c.message), std::string::npos) << made.error();
    }
}

// Inputs kept from fuzzing the manifest reader (tests/fuzz/manifest).
TEST(ManifestFuzz, KeptInputsHold) {
    // The path is joined by the compiler from adjacent string literals, so the macro must expand
    // to a literal.
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/manifest"))
        EXPECT_EQ(content::testing::ManifestParseFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace
