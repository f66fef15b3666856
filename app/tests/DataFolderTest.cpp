// The data folder of `storey run`: the marker that makes it Storey's own, and what
// --fresh may empty. Temporary folders only, with a canary outside the data folder.
#include "DataFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/Files.h"
#include "base/testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using storey_app::kDataFolderMarker;
using storey_app::PrepareDataFolder;
using ::testing::HasSubstr;

// Each test gets a temporary directory of its own, calls PrepareDataFolder on a path inside it,
// with the second argument standing for --fresh, and then checks the disk or the error text. The
// cases go from new and empty folders through marked and foreign ones to paths that cannot be
// used. data_ is only a path until something creates it, so what a test writes before the call
// decides which kind of folder PrepareDataFolder finds.
class DataFolderTest : public ::testing::Test {
  protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on to
    // its own checks.
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(file, text));
    }
    base::testing::TempDir tmp_;
    // Built from tmp_, so it has to stay declared after it: members are initialised in declaration
    // order.
    const fs::path data_ = tmp_.path() / "data";
};

TEST_F(DataFolderTest, ANewOrEmptyFolderIsMarked) {
    ASSERT_TRUE(PrepareDataFolder(data_, false));
    EXPECT_TRUE(fs::is_regular_file(data_ / kDataFolderMarker));
    const fs::path empty = tmp_.path() / "empty";
    fs::create_directories(empty);
    // The folder has no marker yet, but with nothing in it to lose even --fresh is accepted.
    ASSERT_TRUE(PrepareDataFolder(empty, true));
    EXPECT_TRUE(fs::is_regular_file(empty / kDataFolderMarker));
}

TEST_F(DataFolderTest, FreshEmptiesAMarkedFolderButNeverFollowsALinkOut) {
    const fs::path canary = tmp_.path() / "outside" / "canary.txt";
    Write(canary, "keep me");
    // Marks the folder while it is still new; with the files below already in it, it would count
    // as someone else's and the fresh call would be refused.
    ASSERT_TRUE(PrepareDataFolder(data_, false));
    Write(data_ / "PersistentData" / "prefs.db", "old");
    fs::create_directory_symlink(canary.parent_path(), data_ / "link");
    ASSERT_TRUE(PrepareDataFolder(data_, true));
    EXPECT_FALSE(fs::exists(data_ / "PersistentData"));
    // exists() on the path would follow the link; symlink_status looks at the link itself, so even
    // a dangling one left behind is noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "link")));
    EXPECT_TRUE(fs::is_regular_file(data_ / kDataFolderMarker));
    EXPECT_EQ(base::ReadFile(canary).value_or(""), "keep me");
}

TEST_F(DataFolderTest, SomeoneElsesFolderIsUsedAsItIsButNeverEmptied) {
    Write(data_ / "notes.txt", "mine");
    auto refused = PrepareDataFolder(data_, true);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr(data_.string()));
    EXPECT_THAT(refused.error(), HasSubstr(kDataFolderMarker));
    EXPECT_EQ(base::ReadFile(data_ / "notes.txt").value_or(""), "mine");
    // Without --fresh it is used, but not marked: a later --fresh is still refused.
    ASSERT_TRUE(PrepareDataFolder(data_, false));
    EXPECT_FALSE(fs::exists(data_ / kDataFolderMarker));
    EXPECT_FALSE(PrepareDataFolder(data_, true));
}

TEST_F(DataFolderTest, AFolderThatCannotBeUsedSaysWhy) {
    Write(tmp_.path() / "plain", "x");
    auto file = PrepareDataFolder(tmp_.path() / "plain", false);
    ASSERT_FALSE(file);
    EXPECT_THAT(file.error(), HasSubstr("is not a folder"));
    auto below = PrepareDataFolder(tmp_.path() / "plain" / "data", false);
    ASSERT_FALSE(below);
    EXPECT_THAT(below.error(), HasSubstr((tmp_.path() / "plain" / "data").string()));
    EXPECT_THAT(below.error(), HasSubstr("Not a directory"));
}

TEST_F(DataFolderTest, AFolderWithoutWritePermissionSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
    fs::create_directories(data_);
    ::chmod(data_.c_str(), 0555);
    // The result is only checked once the mode is restored, since a failing ASSERT would return
    // early and leave the folder read-only.
    auto readOnly = PrepareDataFolder(data_, false);
    ::chmod(data_.c_str(), 0755);
    ASSERT_FALSE(readOnly);
    EXPECT_THAT(readOnly.error(), HasSubstr(data_.string()));
    EXPECT_THAT(readOnly.error(), HasSubstr("Permission denied"));
}

}  // namespace
