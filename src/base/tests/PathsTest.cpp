/*
 * Table-driven checks that a relative path stays under its root and that a plain file name has no
 * directory part.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, JoinInsideRefusesEscapes) {
    const std::filesystem::path root = "/data/cache";
    struct Case {
        const char* relative;
        bool allowed;
    };
    // "sub/../a.bundle" climbs only as far as it went down, so it stays inside; "sub/../../x"
    // climbs one level more. The empty path means the root itself.
    const Case cases[] = {
        {"a.bundle", true},     {"sub/a.bundle", true},   {"sub/../a.bundle", true},
        {"../a.bundle", false}, {"sub/../../x", false},   {"/etc/passwd", false},
        {"", true},             {"..", false},            {"./../cache2/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::JoinInside(root, c.relative).ok(), c.allowed) << c.relative;
    }
}

// A plain text prefix test would accept cache2.
TEST(Paths, SiblingWithSharedPrefixIsNotInside) {
    EXPECT_FALSE(base::IsInside("/data/cache", "/data/cache2/file"));
    EXPECT_TRUE(base::IsInside("/data/cache/", "/data/cache/file"));
}

TEST(Paths, PlainFileNames) {
    EXPECT_TRUE(base::IsPlainFileName("catalog_1.hash"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(base::IsPlainFileName(bad)) << bad;
}

}  // namespace
