// `storey run` as the real executable: the entry scene's boot routine, the terminal
// mirror on a pipe and the snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Files.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("storey_run_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    struct Outcome {
        int code = -1;
        std::string out, err;
    };
    Outcome Run(const std::string& args) {
        const std::string command = std::string(STOREY_BINARY_DIR) + "/app/storey run --fast --data " +
                                    (dir_ / "data").string() + " " + args + " < /dev/null > " +
                                    (dir_ / "out").string() + " 2> " + (dir_ / "err").string();
        const int status = std::system(command.c_str());
        Outcome o;
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = base::ReadFile(dir_ / "out").value_or("");
        o.err = base::ReadFile(dir_ / "err").value_or("");
        return o;
    }
    fs::path dir_;
};

TEST_F(RunTest, TheEntrySceneBootsAndWritesASnapshot) {
    const fs::path png = dir_ / "last.png";
    Outcome o = Run("--frames 4 --snapshot " + png.string());
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    const std::string all = o.out + o.err;
    EXPECT_THAT(all, HasSubstr("GameEntry DeviceUDID->"));
    EXPECT_THAT(all, HasSubstr("4 frames run"));
    EXPECT_THAT(o.out, HasSubstr("snapshot written to"));
    auto bytes = base::ReadFile(png);
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 8u);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
}

TEST_F(RunTest, ASnapshotThatCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "blocker", "a file, not a folder").ok());
    Outcome o = Run("--frames 2 --snapshot " + (dir_ / "blocker" / "x.png").string());
    EXPECT_EQ(o.code, 1);
    EXPECT_THAT(o.out + o.err, HasSubstr("snapshot not written"));
}

}  // namespace
