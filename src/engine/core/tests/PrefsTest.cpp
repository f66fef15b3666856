/*
 * Exercises the preference store against real files: typed reads and writes, what a reopened store
 * sees after Save, and what remains when the writing process is killed with SIGKILL. Every path
 * lies inside the fixture's temporary directory. The durability tests fork, write in the child,
 * then open the same file in the parent once the child is dead. The last two tests cover the store
 * that an Engine keeps under its persistent data path, and a store whose path cannot be opened.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "base/testing/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;

class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        engine::Log::SetConsoleEnabled(true);
    }
    fs::path file() const { return dir_ / "prefs.db"; }

    // Runs `body` in a child process that is then killed; bodies kill themselves before
    // their stores go out of scope, so nothing is closed cleanly.
    void InChildThenKill(const std::function<void()>& body) {
        pid_t pid = ::fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // The child has only a copy of the test's memory, so a gtest failure recorded here
            // would never reach the parent. Bodies report trouble through an exit code instead.
            body();
            ::raise(SIGKILL);
            ::_exit(1);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A body that leaves through _exit(2) ends normally rather than by a signal, so a failed
        // Save in the child shows up here.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }
    base::testing::TempDir temp_;
    // Must stay below temp_: members are initialised in declaration order, and this one reads
    // temp_.
    fs::path dir_ = temp_.path();
};

TEST_F(Prefs, TypedValuesAndDeletes) {
    PrefsStore s(file());
    ASSERT_TRUE(s.ok());
    s.SetString("name", "Ann");
    s.SetInt("level", 7);
    s.SetFloat("volume", 0.25f);
    EXPECT_EQ(s.GetString("name"), "Ann");
    EXPECT_EQ(s.GetInt("level"), 7);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    EXPECT_EQ(s.GetInt("name", -1), -1);  // a key holds one type
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    s.SetInt("name", 3);  // setting another type replaces it
    EXPECT_EQ(s.GetInt("name"), 3);
    EXPECT_EQ(s.GetString("name", "none"), "none");
    EXPECT_TRUE(s.HasKey("level"));
    s.DeleteKey("level");
    EXPECT_FALSE(s.HasKey("level"));
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("volume"));
}

TEST_F(Prefs, SavedValuesSurviveAReopen) {
    {
        PrefsStore s(file());
        s.SetString("CDN_URL", "http://127.0.0.1:1/cdn");
        // An empty string is still a stored value, so the key has to exist after the reopen.
        s.SetString("userid", "");
        // The length 9 keeps the embedded null and the four characters after it; without it the
        // string would end at "zero".
        s.SetString("text", std::string("zero\0byte", 9));
        s.SetInt("n", -5);
        s.SetString("gone", "x");
        ASSERT_TRUE(s.Save());
        // The first Save has already stored this key, so the second one has to carry a removal,
        // not just new values.
        s.DeleteKey("gone");
        ASSERT_TRUE(s.Save());
    }
    PrefsStore s(file());
    EXPECT_EQ(s.GetString("CDN_URL"), "http://127.0.0.1:1/cdn");
    EXPECT_TRUE(s.HasKey("userid"));
    EXPECT_EQ(s.GetString("text"), std::string("zero\0byte", 9));
    EXPECT_EQ(s.GetInt("n"), -5);
    EXPECT_FALSE(s.HasKey("gone"));
}

TEST_F(Prefs, SaveIsDurableThroughAKilledProcess) {
    InChildThenKill([this] {
        PrefsStore s(file());
        s.SetString("saved", "yes");
        if (!s.Save()) ::_exit(2);
        s.SetString("unsaved", "lost");  // never saved: the process dies first
        ::raise(SIGKILL);                 // no clean close
    });
    PrefsStore s(file());
    EXPECT_EQ(s.GetString("saved"), "yes");
    EXPECT_FALSE(s.HasKey("unsaved"));
}

TEST_F(Prefs, DeleteAllIsDurableToo) {
    {
        PrefsStore s(file());
        s.SetInt("a", 1);
        ASSERT_TRUE(s.Save());
    }
    InChildThenKill([this] {
        PrefsStore s(file());
        s.DeleteAll();
        s.SetInt("b", 2);
        if (!s.Save()) ::_exit(2);
        ::raise(SIGKILL);
    });
    PrefsStore s(file());
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(s.GetInt("b"), 2);
}

TEST_F(Prefs, EngineStoreLivesInThePersistentFolderAndSavesOnQuit) {
    {
        engine::EngineOptions options;
        options.persistentDataPath = dir_ / "data";
        engine::Engine e(options);
        engine::Prefs::SetString("currentFullLanguage", "English");
        engine::Application::Quit();
        EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.db"));
        // a kill right after quit would keep it: quit saved
        PrefsStore other(dir_ / "data" / "prefs.db");
        // Read through a second store while the engine is still alive, so the value cannot have
        // been written by the engine's destructor.
        EXPECT_EQ(other.GetString("currentFullLanguage"), "English");
    }
    // The engine went away with the inner scope, so the static call falls back to the default
    // passed in.
    EXPECT_EQ(engine::Prefs::GetString("currentFullLanguage", "no engine"), "no engine");
}

TEST_F(Prefs, UnopenableFileWorksInMemoryAndReportsSave) {
    fs::create_directories(dir_ / "blocked.db");  // a folder where the file should be
    PrefsStore s(dir_ / "blocked.db");
    EXPECT_FALSE(s.ok());
    // Set and Get keep working on a store that is not ok; only keeping the values on disk fails.
    s.SetInt("x", 1);
    EXPECT_EQ(s.GetInt("x"), 1);
    EXPECT_FALSE(s.Save());
}

}  // namespace
