// `storey run` as the real executable: the entry scene's boot routine, the terminal
// mirror on a pipe and the snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/testing/TempDir.h"
#include "content/build/ContentBuilder.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "tests/StoreyProcess.h"
#include "tests/WavFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;
using ::testing::Not;

class RunTest : public ::testing::Test {
  protected:
    Outcome Run(const std::string& args) {
        return RunStorey("run --fast --data " + (dir_ / "data").string() + " " + args, dir_);
    }
    base::testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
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

TEST_F(RunTest, AudioOutWritesTheSoundOfTheRunAsLongAsItRan) {
    const fs::path wav = dir_ / "run.wav";
    Outcome o = Run("--frames 90 --audio-out " + wav.string());
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.out, HasSubstr("sound of the run (1.50 s"));
    auto shape = storey_test::ReadWav(wav);
    ASSERT_TRUE(shape) << "not a WAV file";
    EXPECT_EQ(shape->frames, 90 * 44100 / 60);
    EXPECT_EQ(shape->channels, 2);
    // A folder that is not there is a setup problem, found before the run.
    EXPECT_EQ(Run("--frames 2 --audio-out " + (dir_ / "no" / "x.wav").string()).code, 2);
}

// ---- the main job: the sample game boots through a live hot update ----

const std::string kSample = std::string(STOREY_SOURCE_DIR) + "/sample";

TEST_F(RunTest, TheSampleUpdatesFromTheEmbeddedServerAndASecondRunDownloadsNothing) {
    Outcome first = Run("--yes --seconds 8 --fresh");
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    // The prompt, answered by --yes, and the progress lines of the download.
    EXPECT_THAT(first.out, HasSubstr("needs a download of"));
    EXPECT_THAT(first.out, HasSubstr("--yes: OK"));
    EXPECT_THAT(first.out, HasSubstr("MB["));
    EXPECT_THAT(first.out, HasSubstr("MB[100%]"));  // the last download line, shown before the game starts
    // The scripts run the new content: their own lines, a view opened by address, a
    // localised text only the new table has, and an HTTP call to the content server.
    EXPECT_THAT(first.err, HasSubstr("Main: Awake, content version 2"));
    EXPECT_THAT(first.err, HasSubstr("Main: A new floor is open!"));
    EXPECT_THAT(first.err, HasSubstr("Lobby: opened, title 'Welcome to Storey Tower!'"));
    EXPECT_THAT(first.err, HasSubstr("News: The tower's second wing opens"));
    EXPECT_THAT(first.err, HasSubstr("Main: ad 1 ended, reward 40000"));
    // Quitting cleanly calls the scripts' Quit.
    EXPECT_THAT(first.err, HasSubstr("Main: Quit"));
    EXPECT_THAT(first.err, HasSubstr("the scripts ran"));

    Outcome second = Run("--yes --seconds 8");
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_THAT(second.out, Not(HasSubstr("needs a download of")));
    EXPECT_THAT(second.err, HasSubstr("sizeHadler Result->0"));
    EXPECT_THAT(second.err, Not(HasSubstr("downloadHadler")));
    EXPECT_THAT(second.err, HasSubstr("Main: Init, content version 2"));
}

TEST_F(RunTest, ProblemsAPersonCanActOnGiveOneLineAndAnExitCode) {
    struct Case {
        const char* args;
        int code;
        const char* line;
    };
    const Case cases[] = {
        {"--frames 5 --content http://127.0.0.1:1", 3,
         "cannot reach the content server at http://127.0.0.1:1"},
        {"--frames 5 --sample /nonexistent/sample", 2,
         "the sample folder /nonexistent/sample does not exist"},
        {"--frames 5 --log-level loud", 105, "--log-level"},
        {"--frames 5 --bogus", 109, "--bogus"},
        // Without --yes and with no input, the download prompt waits until the time is up.
        {"--seconds 4 --fresh", 5, "the game did not start within 4 s; a prompt was waiting for an answer"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.code, c.code) << c.args << "\n" << o.out << o.err;
        EXPECT_THAT(o.out + o.err, HasSubstr(c.line)) << c.args;
    }
}

// A content server of the test's own (the sample's newer content and the server
// lookup), for runs with --content.
class ServedRunTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        auto built = content::build::BuildContent(kSample, dir_ / "v2", {fs::path(kSample) / "v2"});
        ASSERT_TRUE(built) << built.error();
        server_ = std::make_unique<content::server::ContentServer>(dir_ / "v2" / "server");
        server_->SetRequestLogging(false);
    }
    void Start() {
        ASSERT_TRUE(content::server::AddLookupRoute(*server_, {}));
        ASSERT_TRUE(server_->Bind("127.0.0.1", 0));
        server_->Start();
    }
    void TearDown() override {
        if (server_) server_->Stop();
        RunTest::TearDown();
    }
    fs::path Served(const std::string& file) const { return dir_ / "v2" / "server" / file; }

    // Starts `storey run` without waiting for it; its output goes to out/err files.
    pid_t Spawn(const std::vector<std::string>& args) {
        std::vector<std::string> all = {std::string(STOREY_BINARY_DIR) + "/app/storey", "run", "--fast",
                                        "--data", (dir_ / "data").string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return rc == 0 ? pid : 0;
    }

    std::unique_ptr<content::server::ContentServer> server_;
};

TEST_F(ServedRunTest, ACorruptDownloadIsReportedAndNothingCorruptIsCached) {
    // The changed scripts bundle arrives damaged (same size, other bytes).
    auto bytes = base::ReadFile(Served("scripts.bundle"));
    ASSERT_TRUE(bytes);
    std::string damaged = *bytes;
    for (size_t i = damaged.size() / 2; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    ASSERT_TRUE(base::WriteFileAtomic(Served("scripts.bundle"), damaged).ok());
    Start();
    Outcome o = Run("--yes --seconds 10 --content " + server_->BaseUrl());
    EXPECT_EQ(o.code, 4) << o.out << o.err;
    EXPECT_THAT(o.err, HasSubstr("the content download failed and the game did not start"));
    EXPECT_THAT(o.out, HasSubstr("The download failed. Try again?"));
    const fs::path cache = dir_ / "data" / "PersistentData" / "ContentCache" / "scripts";
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(cache, ec)) {
        if (entry.path().filename() != "__data") continue;
        EXPECT_EQ(base::Md5FileHex(entry.path()).value_or(""), entry.path().parent_path().filename().string())
            << entry.path();
    }
}

TEST_F(ServedRunTest, KilledDuringTheDownloadTheNextRunCompletesTheUpdate) {
    // The scripts bundle is served slowly: half of it, then nothing while `hold` is on.
    auto bytes = std::make_shared<std::string>(base::ReadFile(Served("scripts.bundle")).value_or(""));
    ASSERT_FALSE(bytes->empty());
    std::atomic<bool> hold{true};
    std::atomic<size_t> sent{0};
    server_->http().Get(
        "/dev/scripts.bundle", [&, bytes](const httplib::Request& req, httplib::Response& res) {
            if (!hold) {
                server_->ServeFileAt("/scripts.bundle", req, res);
                return;
            }
            res.set_content_provider(bytes->size(), "application/octet-stream",
                                     [&, bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= bytes->size() / 2) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                             return static_cast<bool>(hold);
                                         }
                                         const size_t n = bytes->size() / 2 - offset;
                                         if (!sink.write(bytes->data() + offset, n)) return false;
                                         sent += n;
                                         return true;
                                     });
        });
    Start();

    pid_t child = Spawn({"--yes", "--seconds", "60", "--content", server_->BaseUrl()});
    ASSERT_GT(child, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sent == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(sent.load(), 0u) << base::ReadFile(dir_ / "err").value_or("");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    hold = false;

    Outcome o = Run("--yes --seconds 10 --content " + server_->BaseUrl());
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_THAT(o.err, HasSubstr("Main: Init, content version 2"));
    // Every bundle the cache counts as present is whole: its bytes match its hash.
    const fs::path cache = dir_ / "data" / "PersistentData" / "ContentCache";
    size_t checked = 0;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(cache, ec)) {
        if (entry.path().filename() != "__data") continue;
        ++checked;
        EXPECT_EQ(base::Md5FileHex(entry.path()).value_or(""), entry.path().parent_path().filename().string())
            << entry.path();
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
