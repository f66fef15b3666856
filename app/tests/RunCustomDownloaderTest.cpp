// `storey run --custom-downloader`: the demo's bundles come through the custom bundle
// downloader into its cache, and a second run fetches nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/testing/TempDir.h"
#include "tests/StoreyProcess.h"

namespace {

namespace fs = std::filesystem;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs one command twice on the same data folder. The first run must report a completed download
// with no failures and leave bundles in the cache; the second must succeed without logging a
// DownloadFile line. Both output streams are searched together, so it does not matter which one
// carries a message.
TEST(RunCustomDownloader, TheDemoDownloadsThroughTheCustomDownloaderAndKeepsItsCache) {
    base::testing::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    // Shared by both runs: with another --data the second would start from an empty cache.
    const std::string args = "run --fast --yes --log-level log --seconds 5 --custom-downloader --data " + data.string();
    Outcome first = RunStorey(args, tmp.path());
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    const std::string all = first.out + first.err;
    EXPECT_THAT(all, HasSubstr("Download Completed!!"));
    EXPECT_THAT(all, HasSubstr("Download Failed Count->0!!"));
    const fs::path cache = data / "PersistentData" / "ContentCache";
    EXPECT_TRUE(fs::exists(cache / "CustomCached.txt"));
    size_t files = 0;
    // The iterator throws if the cache folder is missing, which also fails the test.
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        if (entry.path().extension() == ".bundle") ++files;
    EXPECT_GT(files, 0u);

    Outcome second = RunStorey(args, tmp.path());
    EXPECT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_THAT(second.out + second.err, Not(HasSubstr("DownloadFile ")));
}

}  // namespace
