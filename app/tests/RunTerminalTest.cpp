// `storey run` on a pseudo-terminal, answered the way a person answers it: the
// download prompt with y, n, Enter, Ctrl-C, Ctrl-D, or nothing until the time is up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/testing/TempDir.h"
#include "tests/StoreyProcess.h"

namespace {

using namespace std::chrono_literals;
using storey_test::LiveStorey;
using ::testing::HasSubstr;

constexpr const char* kPrompt = "needs a download of";

TEST(RunOnATerminal, TheDownloadPromptIsAnsweredWithOneKey) {
    struct Case {
        const char* name;
        const char* key;  // "" types nothing
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"y", "y", 0, "Main: Init, content version 2"},
        {"Enter", "\r", 0, "Main: Init, content version 2"},
        {"n", "n", 4, "storey run: the download was declined; the game did not start"},
        {"Ctrl-C", "\x03", 130, "storey run: interrupted before the game started"},
        {"Ctrl-D", "\x04", 5, "the input ended while a prompt waited for an answer"},
        {"nothing", "", 5, "the game did not start within 4 s; a prompt was waiting for an answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::testing::TempDir tmp;
        LiveStorey storey({"run", "--fast", "--seconds", "4", "--data", (tmp.path() / "data").string()},
                          {.terminal = true});
        ASSERT_TRUE(storey.started());
        ASSERT_TRUE(storey.WaitFor("> ", 60s)) << storey.output();
        EXPECT_THAT(storey.output(), HasSubstr(kPrompt));
        const auto typed = LiveStorey::Clock::now();
        if (*c.key) storey.Type(c.key);
        const int code = storey.Wait(60s);
        EXPECT_EQ(code, c.code) << storey.output();
        EXPECT_THAT(storey.output(), HasSubstr(c.says));
        // The prompt never holds the run past its time: 4 s from the start at most (the
        // answer came later than the start), with some room for a loaded machine.
        EXPECT_LT(storey.exitedAt() - typed, 8s);
        // Asked once, never again.
        EXPECT_EQ(storey.output().find("? Version"), storey.output().rfind("? Version"));
    }
}

TEST(RunOnATerminal, KeysTypedAtTheWrongMomentDoNotAnswer) {
    base::testing::TempDir tmp;
    LiveStorey storey({"run", "--fast", "--seconds", "3", "--data", (tmp.path() / "data").string()},
                      {.terminal = true});
    ASSERT_TRUE(storey.WaitFor("> ", 60s)) << storey.output();
    storey.Type("x");  // not an answer: the prompt says which keys are
    ASSERT_TRUE(storey.WaitFor("answer y, or n to stop", 10s)) << storey.output();
    EXPECT_EQ(storey.Wait(60s), 5) << storey.output();
}

}  // namespace
