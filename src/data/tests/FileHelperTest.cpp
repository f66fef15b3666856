/*
 * Checks FileHelper's name matching with tables of cases, and its file operations on real files
 * below a temporary folder. The fixture prepares and inspects files through base and
 * std::filesystem wherever it can, so a fault in FileHelper is not hidden by using it on both
 * sides. Several tests also hold a LogCapture, because whether a failure is silent or logged, and
 * with which words, is part of the expected behaviour. The later tests concentrate on cases where
 * source and destination are the same file or overlap.
 */
#include "data/FileHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/core/Log.h"

namespace {

using Common::Utils::FileHelper;
namespace fs = std::filesystem;

class FileHelperTest : public ::testing::Test {
protected:
    // `relative` must not start with "/": joining an absolute path would replace the root. A
    // trailing slash survives the join, which some copy tests depend on.
    std::string P(const std::string& relative) const { return (root_ / relative).string(); }
    // A failed ASSERT here leaves only this helper; the test is marked as failed but carries on.
    void Put(const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(P(relative)).parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(P(relative), text).ok());
    }
    // An unreadable file yields a marker text, so a comparison fails with a readable message.
    std::string Get(const std::string& relative) { return base::ReadFile(P(relative)).value_or("<missing>"); }

    // Must stay declared before `root_`, whose initialiser reads it; members are initialised in
    // declaration order. GoogleTest builds a new fixture for each test, so each has its own folder
    // object.
    base::testing::TempDir temp_;
    fs::path root_ = temp_.path();
};

// The expected name runs from the last "/", which is kept, up to the last ".". In "a/b/name.png"
// these are at positions 3 and 8, giving "/name"; "file.tar.gz" loses only ".gz". Without a slash,
// or without a dot after it, there is no name.
TEST(FileHelperNames, GetFileNameFromUrl) {
    struct Case {
        const char* url;
        std::optional<std::string> name;
    } cases[] = {
        {"a/b/name.png", "/name"},
        {"name.png", std::nullopt},
        {"a.b/c", std::nullopt},  // the last "." comes before the last "/"
        {"a/b", std::nullopt},
        {"http://cdn.example/p/file.tar.gz", "/file.tar"},
        {"/.hidden", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileHelper::GetFileNameFromUrl(c.url), c.name) << c.url;
}

// A pattern has to cover the whole name, and case matters. Each "?" takes exactly one character:
// ten of them accept ten digits but neither nine nor eleven. A trailing ".*" also matches a name
// with no dot at all, hence "noext" for "*.*" and "a" for "a.*".
TEST(FileHelperNames, WildcardPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {"catalog.hash", "*.hash", true},
        {"catalog.hash.bak", "*.hash", false},
        {"0123456789.json", "??????????.json", true},
        {"012345678.json", "??????????.json", false},
        {"01234567890.json", "??????????.json", false},
        {"ab", "a*b", true},
        {"axxb", "a*b", true},
        {"axxbc", "a*b", false},
        {"a", "a.*", true},
        {"a.txt", "a.*", true},
        {"b.txt", "a.*", false},
        {"A.TXT", "*.txt", false},
        {"x", "?", true},
        {"", "?", false},
        {"anything", "*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileHelper::MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    }
}

TEST_F(FileHelperTest, WriteIntoMissingFolderAndReadBack) {
    engine::LogCapture log;
    EXPECT_TRUE(FileHelper::SafeWriteAllText(P("new/deeper/a.txt"), "héllo"));
    EXPECT_EQ(Get("new/deeper/a.txt"), "héllo");  // no byte-order mark
    EXPECT_TRUE(FileHelper::SafeWriteAllLines(P("lines.txt"), {"a", "b"}));
    EXPECT_EQ(Get("lines.txt"), "a\nb\n");
    // The explicit length 3 is needed because the data starts with a zero byte; built from the
    // bare literal, the string would be empty.
    EXPECT_TRUE(FileHelper::SafeWriteAllBytes(P("bin/x.bin"), std::string("\0\1\2", 3)));
    EXPECT_EQ(FileHelper::SafeReadAllBytes(P("bin/x.bin")), std::string("\0\1\2", 3));

    // The literal is split after the byte-order mark because "a" is a hex digit and would
    // otherwise be read as part of the \xBF escape.
    Put("bom.txt", "\xEF\xBB\xBF" "a\r\nb\nc\rd\n");
    // Reading as text drops the mark but keeps the line endings as they are. Reading as lines
    // splits at CR LF, LF and a lone CR, and the final newline adds no empty fifth line.
    EXPECT_EQ(FileHelper::SafeReadAllText(P("bom.txt")), "a\r\nb\nc\rd\n");
    EXPECT_EQ(FileHelper::SafeReadAllLines(P("bom.txt")), (std::vector<std::string>{"a", "b", "c", "d"}));
    Put("hello.txt", "hello");
    EXPECT_EQ(FileHelper::SafeReadAllBase64(P("hello.txt")), "aGVsbG8=");
    EXPECT_TRUE(log.entries().empty());
}

// Deleting or renaming something that is not there counts as success, while copying it or deleting
// files inside it reports false and reading gives nullopt. An empty path is refused even by the
// delete that accepts a missing file. None of these may log.
TEST_F(FileHelperTest, MissingAndEmptyPathsAreQuiet) {
    engine::LogCapture log;
    EXPECT_TRUE(FileHelper::SafeDeleteFile(P("missing.txt")));
    EXPECT_TRUE(FileHelper::SafeDeleteDir(P("missing")));
    EXPECT_TRUE(FileHelper::SafeRenameFile(P("missing.txt"), P("b.txt")));
    EXPECT_FALSE(FileHelper::SafeCopyFile(P("missing.txt"), P("b.txt")));
    EXPECT_FALSE(FileHelper::SafeCopyDir(P("missing"), P("b")));
    EXPECT_FALSE(FileHelper::SafeDeleteFiles(P("missing")));
    EXPECT_EQ(FileHelper::SafeReadAllBytes(P("missing.txt")), std::nullopt);
    EXPECT_EQ(FileHelper::SafeReadAllText(P("missing.txt")), std::nullopt);
    EXPECT_EQ(FileHelper::SafeReadAllBase64(P("missing.txt")), std::nullopt);
    EXPECT_FALSE(FileHelper::SafeWriteAllText("", "x"));
    EXPECT_FALSE(FileHelper::SafeDeleteFile(""));
    EXPECT_FALSE(FileHelper::CheckFileDir(""));
    // Neither the rename that reported success nor the refused copy may have created the
    // destination.
    EXPECT_FALSE(fs::exists(P("b.txt")));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileHelperTest, FailuresLogTheirOwnFormat) {
    fs::create_directories(P("adir"));
    Put("plain.txt", "keep");
    engine::LogCapture log;
    EXPECT_FALSE(FileHelper::SafeWriteAllText(P("adir"), "x"));  // a folder is in the way
    EXPECT_TRUE(log.Contains("SafeWriteAllText failed! path = " + P("adir") + " with err = "));
    // The destination's parent is a regular file, so no folder can be made for it.
    EXPECT_FALSE(FileHelper::SafeCopyFile(P("plain.txt"), P("plain.txt/below.txt")));
    EXPECT_TRUE(log.Contains("SafeCopyFile failed! formFile = " + P("plain.txt") + ", toFile = " +
                             P("plain.txt/below.txt") + ", with err = "));
    EXPECT_FALSE(FileHelper::SafeRenameFile(P("plain.txt"), P("adir")));
    // The wording differs by method, "with err: " here and "with err = " above, so each text is
    // checked as it stands.
    EXPECT_TRUE(log.Contains("SafeRenameFile failed! path = " + P("plain.txt") + " with err: "));
    EXPECT_EQ(Get("plain.txt"), "keep");
}

// One file is addressed by its own path, two roundabout spellings and a symbolic link. A copy that
// first truncates its destination, or a rename that first deletes it, would destroy the data, so
// the content is read after each step.
TEST_F(FileHelperTest, SameFileCopyAndRenameTouchNothing) {
    Put("d/a.txt", "data");
    fs::create_symlink(P("d/a.txt"), P("link.txt"));
    for (const std::string& other : {P("d/a.txt"), P("d/./a.txt"), P("d/../d/a.txt"), P("link.txt")}) {
        EXPECT_TRUE(FileHelper::SafeCopyFile(P("d/a.txt"), other)) << other;
        EXPECT_EQ(Get("d/a.txt"), "data") << other;
        EXPECT_TRUE(FileHelper::SafeRenameFile(P("d/a.txt"), other)) << other;
        EXPECT_EQ(Get("d/a.txt"), "data") << other;
    }
}

TEST_F(FileHelperTest, CopyAndRenameReplaceTheDestination) {
    Put("a.txt", "new");
    Put("out/b.txt", "old");
    EXPECT_TRUE(FileHelper::SafeCopyFile(P("a.txt"), P("out/b.txt")));
    EXPECT_EQ(Get("out/b.txt"), "new");
    EXPECT_TRUE(FileHelper::SafeCopyFile(P("a.txt"), P("made/for/it.txt")));
    EXPECT_EQ(Get("made/for/it.txt"), "new");
    Put("c.txt", "moved");
    EXPECT_TRUE(FileHelper::SafeRenameFile(P("c.txt"), P("out/b.txt")));
    EXPECT_EQ(Get("out/b.txt"), "moved");
    EXPECT_FALSE(fs::exists(P("c.txt")));
}

TEST_F(FileHelperTest, CopyDirKeepsRelativePaths) {
    Put("x/src/a/b.txt", "b");
    Put("x/src/top.json", "t");
    Put("x/src/a/skip.bin", "s");
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("x/src"), P("y/dst")));
    EXPECT_EQ(Get("y/dst/a/b.txt"), "b");
    EXPECT_EQ(Get("y/dst/top.json"), "t");
    EXPECT_EQ(Get("y/dst/a/skip.bin"), "s");

    // The trailing slash on the source must not change the relative paths: a/b.txt still lands in
    // z/a/b.txt. The pattern applies to files at every depth shown here and leaves top.json out.
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("x/src/"), P("z"), "*.txt"));
    EXPECT_EQ(Get("z/a/b.txt"), "b");
    EXPECT_FALSE(fs::exists(P("z/top.json")));

    // A destination inside the source: copied once, never into itself again.
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("x/src"), P("x/src/backup")));
    // The second run is the telling one: backup now holds files, which would land in backup/backup
    // if they were taken as sources.
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("x/src"), P("x/src/backup")));
    EXPECT_EQ(Get("x/src/backup/a/b.txt"), "b");
    EXPECT_FALSE(fs::exists(P("x/src/backup/backup")));
    // Three original files plus their three copies in backup; running twice adds nothing.
    EXPECT_EQ(FileHelper::GetFilesCount(P("x/src")), 6);
}

// Where source and destination overlap, files already under the destination
// are skipped only when the destination lies inside the source.
TEST_F(FileHelperTest, CopyDirWithOverlappingFolders) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        std::vector<std::pair<const char*, const char*>> expected;  // path, content
        std::vector<const char*> absent;
    };
    // In the first two cases every source file already lies under the destination, so skipping
    // files there would copy nothing at all. In the last, "src2" merely begins with the text "src"
    // and is a separate folder that gets a full copy.
    const std::vector<Case> cases = {
        {"source inside destination", "t/dst/src", "t/dst",
         {{"t/dst/a/b.txt", "b"}, {"t/dst/top.txt", "t"}, {"t/dst/src/a/b.txt", "b"}},
         {}},
        {"source inside destination, trailing slashes", "t/dst/src/", "t/dst/",
         {{"t/dst/a/b.txt", "b"}, {"t/dst/top.txt", "t"}},
         {}},
        {"destination inside source", "t/dst/src", "t/dst/src/copy",
         {{"t/dst/src/copy/a/b.txt", "b"}, {"t/dst/src/copy/top.txt", "t"}},
         {"t/dst/src/copy/copy"}},
        {"sibling sharing a name prefix", "t/dst/src", "t/dst/src2",
         {{"t/dst/src2/a/b.txt", "b"}, {"t/dst/src2/top.txt", "t"}},
         {}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty tree; leftovers from the one before could satisfy
        // `expected` or break `absent`.
        fs::remove_all(P("t"));
        Put("t/dst/src/a/b.txt", "b");
        Put("t/dst/src/top.txt", "t");
        EXPECT_TRUE(FileHelper::SafeCopyDir(P(c.from), P(c.to))) << c.name;
        for (const auto& [path, content] : c.expected) EXPECT_EQ(Get(path), content) << c.name << ": " << path;
        for (const char* path : c.absent) EXPECT_FALSE(fs::exists(P(path))) << c.name << ": " << path;
    }

    // Reached through a symbolic link, the destination is still known to lie inside the source.
    fs::remove_all(P("t"));
    Put("t/src/a.txt", "a");
    fs::create_directories(P("t/src/out"));
    fs::create_directory_symlink(P("t/src/out"), P("t/out-link"));
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("t/src"), P("t/out-link")));
    // Repeated because out was empty the first time. Now it holds a.txt, which would be copied to
    // out/out unless the link is resolved before the folders are compared.
    EXPECT_TRUE(FileHelper::SafeCopyDir(P("t/src"), P("t/out-link")));
    EXPECT_EQ(Get("t/src/out/a.txt"), "a");
    EXPECT_FALSE(fs::exists(P("t/src/out/out")));
}

TEST_F(FileHelperTest, DeleteFilesByPatternAndFolders) {
    Put("c/one.hash", "1");
    Put("c/sub/two.hash", "2");
    Put("c/sub/keep.json", "3");
    Put("c/noext", "4");
    EXPECT_TRUE(FileHelper::SafeDeleteFiles(P("c"), "*.hash"));
    EXPECT_FALSE(fs::exists(P("c/one.hash")));
    EXPECT_FALSE(fs::exists(P("c/sub/two.hash")));
    // The count descends into subfolders: c/sub/keep.json and c/noext remain.
    EXPECT_EQ(FileHelper::GetFilesCount(P("c")), 2);
    EXPECT_TRUE(FileHelper::SafeDeleteFiles(P("c")));  // "*.*" takes names without a dot too
    EXPECT_EQ(FileHelper::GetFilesCount(P("c")), 0);
    // Deleting by pattern removes files only; the emptied subfolder stays and does not count as a
    // file.
    EXPECT_TRUE(fs::is_directory(P("c/sub")));

    Put("d/x/y/z.txt", "z");
    // Clearing removes the nested folders too but keeps the folder itself, whereas SafeDeleteDir
    // takes that as well.
    EXPECT_TRUE(FileHelper::SafeClearDir(P("d")));
    EXPECT_TRUE(fs::is_directory(P("d")));
    EXPECT_TRUE(fs::is_empty(P("d")));
    EXPECT_TRUE(FileHelper::SafeDeleteDir(P("d")));
    EXPECT_FALSE(fs::exists(P("d")));
    // Clearing a folder that does not exist creates it. FileExists must still say false for it,
    // since it is a folder.
    EXPECT_TRUE(FileHelper::SafeClearDir(P("fresh")));
    EXPECT_TRUE(FileHelper::DirExists(P("fresh")));
    EXPECT_FALSE(FileHelper::FileExists(P("fresh")));
}

}  // namespace
