// Catalog ids are data: local ids must stay inside the runtime path or the cache.
// Bundle cache: presence by name and hash, dropping versions, nothing counted early.
#include <gtest/gtest.h>

#include "base/Files.h"
#include "base/Hash.h"
#include <fstream>
#include <map>
#include <set>
#include "content/BundleCache.h"
#include "content/ContentCatalog.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "content/tests/TestContent.h"

using namespace content;
using namespace content::testing;

namespace {

// A catalog with one bundle at `bundleId` holding "Assets/A.txt".
std::string CatalogWithBundleAt(const std::string& bundleId) {
    // Entries refer to each other by position: the asset's dependency list {0} means the bundle
    // pushed first, and the key's {1} means the asset pushed second. Changing the order of the
    // pushes would break both links.
    ContentCatalogData c;
    AssetBundleRequestOptions o;
    o.Hash = "0123456789abcdef0123456789abcdef";
    o.BundleName = "evil";
    c.entries.push_back({"evil_0123456789abcdef0123456789abcdef.bundle", bundleId, "content.AssetBundleProvider",
                         "IAssetBundleResource", o, {}});
    c.entries.push_back({"Assets/A.txt", "Assets/A.txt", "content.BundledAssetProvider", "TextAsset", std::nullopt, {0}});
    c.keys.push_back({"Assets/A.txt", {1}});
    return c.ToJson();
}

}  // namespace

TEST(LocalPathRule, CatalogIdsOutsideTheAllowedFoldersAreRefused) {
    TempDir dir;
    // The folder lies two levels below the temporary root, so going up twice from it reaches the
    // real outside.bundle.
    fs::path aa = dir.path() / "app" / "aa";
    fs::create_directories(aa);
    // A real bundle outside both folders, so a refusal is the rule and not a missing file.
    auto bytes = build::MakeBundleBytes({{"Assets/A.txt", "secret"}});
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "outside.bundle", bytes.value()));
    // The same bytes as the outside file. The allowed cases show that this bundle loads, so a
    // refused case cannot be blamed on its content.
    ASSERT_TRUE(base::WriteFileAtomic(aa / "inside.bundle", bytes.value()));
    PackageOptions options;
    options.runtimePath = aa;
    options.persistentDataPath = dir.path() / "data";
    // Never initialized: the test supplies the locators itself, one for each case.
    Package package(options);

    struct Case {
        std::string id;
        bool allowed;
    };
    const std::string outside = (dir.path() / "outside.bundle").string();
    const Case cases[] = {
        {"{content.RuntimePath}/inside.bundle", true},
        {"inside.bundle", true},  // relative ids are taken from the runtime path
        {outside, false},
        {"file://" + outside, false},
        {"{content.RuntimePath}/../../outside.bundle", false},
        {"../outside.bundle", false},
        {"{content.PersistentDataPath}/ContentCache/../../outside.bundle", false},
        {"ftp://127.0.0.1/evil.bundle", false},
        {"/etc/passwd", false},
    };
    // All cases use the same asset key. The old locator is cleared at the start of a round and the
    // handle is released at its end, so no case can be answered by the catalog or the operation of
    // the one before.
    for (const auto& c : cases) {
        package.ClearResourceLocators();
        auto locator = LoadCatalogLocator(CatalogWithBundleAt(c.id));
        ASSERT_TRUE(locator) << locator.error();
        package.AddResourceLocator(locator.value());
        auto h = package.LoadAssetAsync("Assets/A.txt", types::TextAsset);
        ASSERT_TRUE(PumpUntilDone(package, h)) << c.id;
        if (c.allowed) {
            EXPECT_EQ(h.Status(), AsyncOperationStatus::Succeeded) << c.id << ": " << h.OperationException();
        } else {
            EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed) << c.id;
            EXPECT_EQ(h.ResultObject(), nullptr);
            // The text is checked as well as the status. A plain "file not found" would also fail
            // the load, but it would not show that the path rule was applied.
            const std::string why = h.OperationException();
            EXPECT_TRUE(why.find("outside") != std::string::npos || why.find("climbs") != std::string::npos ||
                        why.find("neither") != std::string::npos)
                << c.id << ": " << why;
        }
        h.Release();
    }
}

TEST(LocalPathRule, TextAndCatalogProvidersFollowItToo) {
    TempDir dir;
    fs::create_directories(dir.path() / "aa");
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "secret.txt", "secret"));
    PackageOptions options;
    options.runtimePath = dir.path() / "aa";
    options.persistentDataPath = dir.path() / "data";
    Package package(options);
    auto loc = std::make_shared<ResourceLocationBase>("x", "{content.RuntimePath}/../secret.txt", kTextDataProvider, types::String);
    auto h = package.ProvideResource(loc, types::String);
    // The id resolves to secret.txt, which exists one level above the runtime path. The refusal
    // comes inside the call, before any pumping.
    ASSERT_TRUE(h.IsDone());
    EXPECT_EQ(h.Status(), AsyncOperationStatus::Failed);
    h.Release();
    auto c = package.LoadContentCatalogAsync((dir.path() / "secret.txt").string());
    ASSERT_TRUE(PumpUntilDone(package, c));
    EXPECT_EQ(c.Status(), AsyncOperationStatus::Failed);
    // A catalog that fails to load must not register a locator, or its keys could still be found.
    EXPECT_TRUE(package.ResourceLocators().empty());
    c.Release();
}

TEST(BundleCache, PresenceIsByNameAndHashAndPartialsNeverCount) {
    TempDir dir;
    BundleCache cache(dir.path() / "cache");
    const std::string h1 = "11111111111111111111111111111111", h2 = "22222222222222222222222222222222";
    auto part = cache.PartialFilePath("scripts", h1);
    ASSERT_TRUE(part);
    fs::create_directories(part->parent_path());
    ASSERT_TRUE(base::WriteFileAtomic(part.value(), "half a bundle"));
    // The partial file is already on disk when the folder is scanned, so the scan has to tell it
    // apart from a finished bundle.
    cache.Scan();
    EXPECT_FALSE(cache.IsVersionCached("scripts", h1));  // a partial is not a bundle

    fs::path file = dir.path() / "cache" / "incoming";
    ASSERT_TRUE(base::WriteFileAtomic(file, "bundle one"));
    ASSERT_TRUE(cache.Commit("scripts", h1, file));
    ASSERT_TRUE(base::WriteFileAtomic(file, "bundle two"));
    ASSERT_TRUE(cache.Commit("scripts", h2, file));
    ASSERT_TRUE(base::WriteFileAtomic(file, "other"));
    ASSERT_TRUE(cache.Commit("texts", h1, file));
    EXPECT_TRUE(cache.IsVersionCached("scripts", h1));
    EXPECT_TRUE(cache.IsVersionCached("scripts", h2));
    EXPECT_FALSE(cache.IsVersionCached("scripts", "33333333333333333333333333333333"));
    // The hash h1 is cached under both scripts and texts, but presence goes by the pair of name
    // and hash, so it says nothing about configs.
    EXPECT_FALSE(cache.IsVersionCached("configs", h1));

    // Survives a restart: a new cache object reads the same index from disk.
    BundleCache again(dir.path() / "cache");
    again.Scan();
    EXPECT_TRUE(again.IsVersionCached("scripts", h2));
    // Three pairs were committed: scripts with h1, scripts with h2, and texts with h1.
    EXPECT_EQ(again.CachedCount(), 3u);

    // Another downloader's file beside our versions is left alone.
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "cache" / "scripts" / (h1 + ".bundle"), "custom"));
    EXPECT_TRUE(again.ClearAllCachedVersions("scripts"));
    EXPECT_TRUE(again.GetCachedVersions("scripts").empty());
    // A version is a folder named by its hash inside the folder of the bundle name. The foreign
    // file lies in that same name folder, so clearing has to remove the version folders one by one
    // and not the whole name folder.
    EXPECT_FALSE(fs::exists(dir.path() / "cache" / "scripts" / h1));
    EXPECT_TRUE(fs::exists(dir.path() / "cache" / "scripts" / (h1 + ".bundle")));
    EXPECT_TRUE(again.IsVersionCached("texts", h1));
}

TEST(BundleCache, NamesAndHashesFromCatalogsCannotLeaveTheFolder) {
    TempDir dir;
    BundleCache cache(dir.path() / "cache");
    fs::create_directories(dir.path() / "keep");
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "keep" / "file", "x"));
    // Names become folder names, so parent steps, separators, an empty name and a leading dot are
    // refused. The backslash is refused too, even on systems where it is an ordinary character.
    // Clearing needs the same check as looking up, because it deletes.
    for (const char* name : {"..", "../keep", "a/b", "", ".hidden", "a\\b"}) {
        EXPECT_FALSE(cache.CachedFilePath(name, "aa")) << name;
        EXPECT_FALSE(cache.ClearAllCachedVersions(name)) << name;
    }
    // The name is a good one here, so each refusal is due to the hash. It becomes a folder name as
    // well, and "xyz" shows that letters outside the hexadecimal digits are turned down.
    for (const char* hash : {"..", "../../keep", "xyz", ""}) EXPECT_FALSE(cache.CachedFilePath("scripts", hash)) << hash;
    EXPECT_TRUE(fs::exists(dir.path() / "keep" / "file"));
}

TEST(Pack, SameInputSameBytesAndOneChangeTouchesOnlyItsBundle) {
    TempDir dir;
    // Paths are stored relative to their root with forward slashes, and the map sorts them. Two
    // output folders can then be compared directly, whatever order the directory walk gives.
    auto readAll = [](const fs::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = base::ReadFile(e.path()).value();
        return files;
    };
    PackSample(dir.path() / "one");
    PackSample(dir.path() / "two");
    auto one = readAll(dir.path() / "one");
    // Compares file names and bytes. A time stamp, or a dependence on directory order in the
    // packed output, would break this.
    EXPECT_EQ(one, readAll(dir.path() / "two"));
    EXPECT_TRUE(one.count("aa/settings.json") && one.count("aa/version.txt") && one.count("server/version.txt"));
    EXPECT_TRUE(one.count("server/audio.bundle") && !one.count("aa/audio.bundle"));  // remote only
    // The hash file is derived from the catalog, so a changed catalog always brings a changed hash
    // file. That is why the two appear together in the expected set below.
    EXPECT_EQ(one["aa/catalog.hash"], base::Md5Hex(one["aa/catalog.json"]));

    // The second version changes one script and one text table (and the version record).
    PackSample(dir.path() / "two", {SampleDir() / "v2"});
    auto two = readAll(dir.path() / "two");
    std::set<std::string> changed;
    // A file that exists only in the second pack also counts as changed unless it is empty,
    // because one[name] then yields an empty string.
    for (const auto& [name, bytes] : two)
        if (one[name] != bytes) changed.insert(name);
    // Built-in bundles are written to both the aa and the server folder, so each changed bundle is
    // listed twice. The catalogs change with them.
    std::set<std::string> expected = {"aa/catalog.json", "aa/catalog.hash", "server/catalog.json", "server/catalog.hash",
                                      "aa/scripts.bundle", "server/scripts.bundle", "aa/texts.bundle", "server/texts.bundle",
                                      "aa/version.txt", "server/version.txt"};
    EXPECT_EQ(changed, expected);
}

TEST(Pack, BadSourcesAreRefused) {
    TempDir dir;
    // ASSERT is allowed here because the lambda returns nothing. A failed write leaves only the
    // lambda, not the test.
    auto write = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((dir.path() / rel).parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(dir.path() / rel, text));
    };
    write("Assets/A/a.txt", "a");
    write("Assets/A/broken.png", "not an image");
    write("layout.json", R"({"bundles":[{"name":"a","folders":["Assets/A"]}]})");
    EXPECT_FALSE(build::BuildContent(dir.path(), dir.path() / "out"));  // undecodable image
    // The bad image goes before the layout cases start, so each of those fails for its own reason.
    fs::remove(dir.path() / "Assets/A/broken.png");
    write("layout.json", R"({"bundles":[{"name":"a","folders":["Assets/A"]},{"name":"b","folders":["Assets/A"]}]})");
    EXPECT_FALSE(build::BuildContent(dir.path(), dir.path() / "out"));  // one file, two bundles
    write("layout.json", R"({"bundles":[{"name":"../x","folders":["Assets/A"]}]})");
    EXPECT_FALSE(build::BuildContent(dir.path(), dir.path() / "out"));  // bundle name is a path
    // From the source root this folder leads to the parent of the root, so packing it would take
    // in files from outside the source tree.
    write("layout.json", R"({"bundles":[{"name":"a","folders":["Assets/../.."]}]})");
    EXPECT_FALSE(build::BuildContent(dir.path(), dir.path() / "out"));
    write("layout.json", R"({"bundles":[{"name":"a","folders":["Assets/A"]}]})");
    // The same source files with a correct layout build, so the three refusals before this came
    // from the layouts.
    EXPECT_TRUE(build::BuildContent(dir.path(), dir.path() / "out"));
}

TEST(BundleCache, SizeQueriesForThousandsOfBundlesAnswerFromTheIndex) {
    TempDir dir;
    fs::create_directories(dir.path() / "aa");
    PackageOptions options;
    options.runtimePath = dir.path() / "aa";
    options.persistentDataPath = dir.path() / "data";
    ContentCatalogData c;
    {
        for (int i = 0; i < 3000; ++i) {
            AssetBundleRequestOptions o;
            o.BundleName = "b" + std::to_string(i);
            o.Hash = base::Md5Hex(o.BundleName);
            o.BundleSize = 100;
            c.entries.push_back({o.BundleName + "_" + o.Hash + ".bundle", "http://127.0.0.1:9/" + o.BundleName + ".bundle",
                                 kAssetBundleProvider, "IAssetBundleResource", o, {}});
            // The key "all" is pushed 3000 times with one entry index each, so looking it up has
            // to join them into one list of 3000 locations.
            c.keys.push_back({"all", {i}});
            if (i % 2 == 0) {  // every other version is in the cache
                // Writes by hand the folder layout that the cache scan reads: bundle name, then
                // hash, then the data file. It has to be there before the package is initialized.
                fs::path folder = dir.path() / "data" / "ContentCache" / o.BundleName / o.Hash;
                fs::create_directories(folder);
                std::ofstream(folder / "__data") << "x";
            }
        }
    }
    Package package(options);
    auto init = package.InitializeAsync();  // reads the cache index once
    ASSERT_TRUE(PumpUntilDone(package, init));
    // Only the end of initialization matters here. The runtime folder is empty, and the test adds
    // its own locator next.
    init.Release();
    package.AddResourceLocator(c.CreateLocator().value());
    // Take the folder away: a query that touched the disk per bundle would now see nothing cached.
    fs::rename(dir.path() / "data" / "ContentCache", dir.path() / "data" / "Elsewhere");
    auto size = package.GetDownloadSizeAsync({std::string("all")});
    ASSERT_TRUE(size.IsDone());  // answered inside the call
    // Even numbers from 0 to 2998 are cached, which leaves 1500 odd ones of 100 bytes each, 150000
    // in all. With the folder gone, asking the disk would give 300000.
    EXPECT_EQ(*size.ResultAs<int64_t>(), 1500 * 100);
    size.Release();
}
