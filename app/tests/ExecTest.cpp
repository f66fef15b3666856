// `storey exec`: exit codes, arguments and what reaches stderr, run as the real executable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "tests/StoreyProcess.h"
#include "tests/WavFile.h"

namespace {

namespace fs = std::filesystem;
using storey_test::Outcome;
using storey_test::RunStorey;
using ::testing::HasSubstr;

// Runs the real executable on small Lua scripts and judges them by exit code and captured output.
// Many of the scripts check themselves with Lua's assert, so a failed check becomes a script
// error, exit code 1 and a message on stderr, which the C++ side prints when it expected 0. Run
// writes the script into the test's own temporary folder and starts it; tests that need another
// command line call RunStorey or the shell directly.
class ExecTest : public ::testing::Test {
  protected:
    // Writes `script` to a file and runs `storey exec <file> <args>`.
    Outcome Run(const std::string& script, const std::string& args = "", const std::string& flags = "") {
        // The name is the same for each call, so a second Run in one test overwrites the first
        // script. The traceback and arg[0] checks look for this name.
        const fs::path file = dir_ / "script.lua";
        EXPECT_TRUE(base::WriteFileAtomic(file, script).ok());
        // Flags go before the file and are for storey; args go after it and reach the script. The
        // parts are joined without quoting, so an argument with a space must bring its own quotes,
        // as 'two words' does below.
        return RunStorey("exec " + flags + " " + file.string() + " " + args, dir_);
    }

    base::testing::TempDir tmp_;
    const fs::path dir_ = tmp_.path();
};

// Only an explicit false or an error gives 1; nil, no value and a string all count as success.
// error({}) covers an error value that is not a string, raised after the script has waited for
// frames. The code given to Quit wins over the `return true` that follows it.
TEST_F(ExecTest, ExitCodes) {
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"local x = 1", 0},
        {"return true", 0},
        {"return nil", 0},
        {"return 'anything'", 0},
        {"return false", 1},
        {"error('plain failure')", 1},
        {"Storey.Step(2) error({})", 1},
        {"this is not lua", 1},
        {"Storey.Step(1) Engine.Application.Quit(3) Storey.Step(10) return true", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.script).code, c.code) << c.script;
}

TEST_F(ExecTest, AnErrorPrintsItsMessageAndTracebackOnStderr) {
    Outcome o = Run("local function deep() error('went wrong here') end\nStorey.Step(1)\ndeep()\n");
    EXPECT_EQ(o.code, 1);
    EXPECT_THAT(o.err, HasSubstr("script.lua:1: went wrong here"));
    EXPECT_THAT(o.err, HasSubstr("stack traceback:"));
    EXPECT_THAT(o.err, HasSubstr("in local 'deep'"));
}

TEST_F(ExecTest, ArgumentsReachArgAndTheChunk) {
    // The arguments arrive twice: as the chunk's `...` and in the table arg, where the file sits
    // at index 0 and so is not counted by #arg.
    Outcome o = Run(R"(
        local a, b = ...
        assert(a == "one" and b == "two words", "chunk arguments")
        assert(arg[1] == "one" and arg[2] == "two words" and #arg == 2, "arg table")
        assert(arg[0]:find("script.lua", 1, true), "arg[0] is the file")
        return true
    )",
                    "one 'two words'");
    EXPECT_EQ(o.code, 0) << o.err;
}

TEST_F(ExecTest, StepAndWaitAdvanceFramesAndSimulatedTime) {
    // t is read before Step(5), so waited includes those frames: 5/60 s and 2 s make about 2.083
    // s, just under the limit of 2.1. Some 125 frames have passed by then, which leaves WaitUntil
    // about 75 to go until f + 200. The last call gives up after 0.05 simulated seconds and
    // returns false instead of raising an error.
    Outcome o = Run(R"(
        local f, t = Engine.Time.frameCount, Engine.Time.time
        Storey.Step(5)
        assert(Engine.Time.frameCount == f + 5, "five frames")
        Storey.Wait(2)
        local waited = Engine.Time.time - t
        assert(waited >= 2 and waited < 2.1, "two simulated seconds, got " .. waited)
        local ok = Storey.WaitUntil(function() return Engine.Time.frameCount >= f + 200 end)
        assert(ok and Engine.Time.frameCount == f + 200, "WaitUntil stops at the first frame it holds")
        assert(Storey.WaitUntil(function() return false end, 0.05) == false, "WaitUntil times out")
        return true
    )");
    EXPECT_EQ(o.code, 0) << o.err;
}

TEST_F(ExecTest, WaitsOnlyFromTheScriptItself) {
    // Step fails inside the inner coroutine, so resume hands its message back in e, and error(e)
    // raises it again for the outer pcall to return as err. If Step worked there, err would not
    // carry this text and the script would fail.
    Outcome o = Run(R"(
        local ok, err = pcall(function()
            local co = coroutine.create(function() Storey.Step(1) end)
            local fine, e = coroutine.resume(co)
            error(e)
        end)
        assert(not ok and err:find("only be called from the exec script"), err)
        return true
    )");
    EXPECT_EQ(o.code, 0) << o.err;
}

TEST_F(ExecTest, ModulesBesideTheScriptCanBeRequired) {
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "helper.lua", "return { answer = 42 }").ok());
    // Returning the comparison is enough of a check: false makes the exit code 1.
    Outcome o = Run("return require('helper').answer == 42");
    EXPECT_EQ(o.code, 0) << o.err;
}

TEST_F(ExecTest, TheFrameworkIsInitialised) {
    // bInitCompleted is compared with false itself, so a missing field, which reads as nil, fails
    // too.
    Outcome o = Run(R"(
        assert(LuaManager.Instance.bInitCompleted == false, "the host exists, no main script yet")
        assert(Engine.GameObject.Find("UGlobalGameObject"), "the persistent object")
        assert(Common.Utils.FileHelper and Engine.Vector3 and require("rapidjson"), "bound classes and modules")
        Engine.Prefs.SetString("k", "v")
        assert(Engine.Prefs.Save())
        return true
    )");
    EXPECT_EQ(o.code, 0) << o.err;
}

TEST_F(ExecTest, BytecodeFilesAreRefused) {
    // The bytecode is dumped by storey's own Lua, so its format fits the interpreter that has to
    // refuse it. --developer is passed to this run only, not to the one that loads the file.
    Outcome dump = Run(R"(
        local f = io.open(arg[1], "wb") f:write(string.dump(function() return true end)) f:close()
    )",
                       (dir_ / "compiled.luac").string(), "--developer");
    ASSERT_EQ(dump.code, 0) << dump.err;
    const std::string command = std::string(STOREY_BINARY_DIR) + "/app/storey exec " +
                                (dir_ / "compiled.luac").string() + " > /dev/null 2> " +
                                (dir_ / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. The -1 for anything but a normal exit
    // can never match the expected 1.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_THAT(base::ReadFile(dir_ / "err").value_or(""), HasSubstr("binary chunk"));
}

TEST_F(ExecTest, AudioOutWritesWhatTheScriptPlayedAsLongAsItRan) {
    const fs::path wav = dir_ / "exec.wav";
    // The script plays nothing, so the length of the file depends on the frames alone and its peak
    // must be 0.
    ASSERT_TRUE(base::WriteFileAtomic(dir_ / "script.lua", "Storey.Step(60)").ok());
    Outcome o = RunStorey("exec --audio-out " + wav.string() + " " + (dir_ / "script.lua").string(), dir_);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_THAT(o.out, HasSubstr("sound of the run"));
    auto shape = storey_test::ReadWav(wav);
    ASSERT_TRUE(shape) << "not a WAV file";
    EXPECT_EQ(shape->channels, 2);
    EXPECT_EQ(shape->rate, 44100);
    // 60 frames of 1/60 s, and the frame the script started in.
    EXPECT_NEAR(static_cast<double>(shape->frames), 61 * 44100.0 / 60, 44100.0 / 60);
    EXPECT_EQ(shape->peak, 0);  // nothing played

    // A missing parent folder is reported as an error, not created.
    Outcome missing = RunStorey("exec --audio-out " + (dir_ / "no" / "x.wav").string() + " " +
                                    (dir_ / "script.lua").string(),
                                dir_);
    EXPECT_EQ(missing.code, 1);
    EXPECT_THAT(missing.err, HasSubstr("does not exist"));
}

}  // namespace
