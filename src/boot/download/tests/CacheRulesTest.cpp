// The rules keys, cache roots and hashes keep before they become paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/TempDir.h"
#include "boot/download/CacheRules.h"

namespace {

namespace fs = std::filesystem;
using namespace Common::Utils::CacheRules;

TEST(CacheRules, Hashes) {
    EXPECT_TRUE(IsValidHash("0123456789abcdefABCDEF"));
    // 128 characters is the longest hash accepted, and the 129 below is the first length refused.
    // The letter "z" shows that a hash need not be hexadecimal.
    EXPECT_TRUE(IsValidHash(std::string(128, 'z')));
    // The explicit length 3 keeps the NUL inside the string; built from a plain literal it would
    // end at "a" and pass as a good hash.
    for (std::string bad : {std::string(), std::string(129, 'a'), std::string("ab-cd"), std::string("ab/cd"),
                            std::string(".."), std::string("a b"), std::string("a\0b", 3), std::string("\xc3\xa9")})
        EXPECT_FALSE(IsValidHash(bad)) << bad;
}

TEST(CacheRules, KeysAndRoots) {
    // Only a whole ".." segment climbs, so dots inside a longer name, as in "a..b.bundle" or
    // "x/...y", are accepted.
    for (const char* key : {"ui/main.bundle", "a.bundle", "noext", "a/./b.bundle", "a..b.bundle", "x/...y"})
        EXPECT_TRUE(IsValidKey(key)) << key;
    for (std::string key : {std::string(), std::string("/abs.bundle"), std::string("../x.bundle"),
                            std::string("a/../b.bundle"), std::string("a/.."), std::string("a\0b", 3)})
        EXPECT_FALSE(IsValidKey(key)) << key;
    EXPECT_TRUE(IsValidRoot("/ContentCache"));
    EXPECT_TRUE(IsValidRoot("/a/b"));
    // A root has to start with one "/" and name something below it, so "/" alone and "//x" fail
    // like the climbing ones.
    for (const char* root : {"", "/", "ContentCache", "/../x", "/a/../../b", "//x"})
        EXPECT_FALSE(IsValidRoot(root)) << root;
}

TEST(CacheRules, TheFileOfAVersionStaysInItsRoot) {
    const fs::path persistent = "/data/p";
    auto file = CacheFile(persistent, "/ContentCache", "ui/main.bundle", "H1");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(*file, fs::path("/data/p/ContentCache/ui/main/H1.bundle"));
    // A key without a "." gives no folder, so its file lies directly in the cache root.
    auto bare = CacheFile(persistent, "/ContentCache", "noext", "H1");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, fs::path("/data/p/ContentCache/H1.bundle"));
    // The folder is the key up to its last ".": "...bundle" would give "..".
    EXPECT_FALSE(CacheFile(persistent, "/ContentCache", "...bundle", "H1"));
    EXPECT_FALSE(CacheFile(persistent, "/ContentCache", "ui/main.bundle", "../H1"));
    EXPECT_FALSE(CacheFile(persistent, "/../etc", "ui/main.bundle", "H1"));
}

TEST(CacheRules, ALinkInTheCacheCannotLeadOut) {
    base::testing::TempDir dir;
    const fs::path root = dir.path() / "cache";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(root / "real");
    fs::create_directories(outside);
    std::ofstream(outside / "canary.txt") << "keep";
    // "ui" looks like a folder of the cache but leads to `outside`. By its text alone
    // root/ui/canary.txt is inside the root, so the check has to follow the link to refuse it.
    fs::create_directory_symlink(outside, root / "ui");
    EXPECT_TRUE(ResolvesInside(root, root / "real" / "H.bundle"));
    EXPECT_TRUE(ResolvesInside(root, root / "new" / "H.bundle"));  // not there yet
    EXPECT_FALSE(ResolvesInside(root, root / "ui" / "canary.txt"));
    // The root does not count as inside itself.
    EXPECT_FALSE(ResolvesInside(root, root));
}

}  // namespace
