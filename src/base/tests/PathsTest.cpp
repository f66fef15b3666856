/*
 * Pins down which paths count as inside a root, which names count as plain file names, and how
 * links are resolved. The first tests work on path text such as /data/cache, which need not exist.
 * The last one builds real folders and links in a temporary folder, because its answers depend on
 * what the disk holds.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/TempDir.h"

namespace {

TEST(Paths, JoinInsideRefusesEscapes) {
    const std::filesystem::path root = "/data/cache";
    struct Case {
        const char* relative;
        bool allowed;
    };
    // What counts is where the path ends up, not whether it contains "..": "sub/../a.bundle" ends
    // at /data/cache/a.bundle and passes, while "sub/../../x" ends at /data/x and is refused. An
    // empty name means the root itself and is allowed.
    const Case cases[] = {
        {"a.bundle", true},     {"sub/a.bundle", true},   {"sub/../a.bundle", true},
        {"../a.bundle", false}, {"sub/../../x", false},   {"/etc/passwd", false},
        {"", true},             {"..", false},            {"./../cache2/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::JoinInside(root, c.relative).ok(), c.allowed) << c.relative;
    }
}

TEST(Paths, SiblingWithSharedPrefixIsNotInside) {
    EXPECT_FALSE(base::IsInside("/data/cache", "/data/cache2/file"));
    EXPECT_TRUE(base::IsInside("/data/cache/", "/data/cache/file"));
}

TEST(Paths, PlainFileNames) {
    EXPECT_TRUE(base::IsPlainFileName("catalog_1.hash"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(base::IsPlainFileName(bad)) << bad;
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// Links resolved as the kernel resolves them, component by component.
TEST(Paths, ResolveAsSystemFollowsLinksTheWayTheSystemDoes) {
    base::testing::TempDir tmp;
    // The temporary folder may itself lie behind a link. The expected paths are built from root,
    // so root must be resolved first or correct results would not compare equal.
    const fs::path root = fs::canonical(tmp.path());
    fs::create_directories(root / "data/deep/dir");
    fs::create_directories(root / "outside/a/b");
    fs::create_directory_symlink(root / "outside/a/b", root / "data/abs-link");   // absolute target
    fs::create_directory_symlink("deep/dir", root / "data/rel-link");            // relative target
    fs::create_symlink(root / "outside/new.txt", root / "data/dangling");        // target missing
    fs::create_symlink("loop-b", root / "data/loop-a");
    fs::create_symlink("loop-a", root / "data/loop-b");
    struct Case {
        const char* path;  // below root
        const char* resolved;
    } cases[] = {
        {"data/./deep/../deep/dir", "data/deep/dir"},
        {"data/abs-link", "outside/a/b"},
        {"data/abs-link/../x", "outside/a/x"},  // ".." climbs from the link's target, not lexically
        {"data/rel-link/../f", "data/deep/f"},
        {"data/dangling", "outside/new.txt"},   // a link that exists, to nothing
        {"data/missing/../../outside", "outside"},
        {"data/missing/x", "data/missing/x"},
    };
    for (const Case& c : cases) {
        auto r = base::ResolveAsSystem(root / c.path);
        ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
        EXPECT_EQ(r.value(), root / c.resolved) << c.path;
    }
    // The two links point at each other, so resolution has no end and must report an error.
    EXPECT_FALSE(base::ResolveAsSystem(root / "data/loop-a/x").ok());
}

}  // namespace
