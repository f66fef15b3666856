// The terminal mirror against a live engine with the launcher's views.
#include "TerminalView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boot/BuiltinTemplates.h"
#include "boot/HintView.h"
#include "boot/UpdateView.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using storey_app::TerminalView;
using ::testing::HasSubstr;
using ::testing::Not;

// The base fixture supplies `engine_`; this class adds the launcher's view types and a single way
// to advance a frame, so the tests differ only in what they do to the views.
class TerminalViewTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        // The view types are registered before the base SetUp runs, so they are already known when
        // the base fixture does its own setup.
        Game::RegisterBootTypes();
        HeadlessEngineTest::SetUp();
    }
    // One frame, then the mirror.
    void Frame(TerminalView& mirror) {
        // The engine steps before the mirror looks, so Update sees the views as they stand at the
        // end of the frame. Changes made between two calls of Frame are seen together, as one new
        // state.
        engine_->Step(1.0f / 60.0f);
        mirror.Update();
    }
};

TEST_F(TerminalViewTest, APipeGetsOneLinePerTextChange) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = false});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    Frame(mirror);
    EXPECT_EQ(out.str(), "");  // nothing to say yet

    view->SetStatusText("Checking for updates");
    Frame(mirror);
    view->SetProgress(25);
    view->SetProgressText("Downloading 0.5/2.0MB[25.0%]");
    Frame(mirror);
    view->SetProgress(26);  // the bar alone moves: no new line
    Frame(mirror);
    Frame(mirror);
    view->SetProgress(100);
    view->SetProgressText("Downloading 2.0/2.0MB[100%]");
    Frame(mirror);
    mirror.Finish();
    // The percentage is printed but does not start a line itself: 26 never appears, while 100
    // does, because the progress text changed in the same frame. The " | " stands only between two
    // non-empty texts, so the first line has none. Finish adds nothing here, as each line already
    // ended with its own newline.
    EXPECT_EQ(out.str(),
              "launcher [  0.0%] Checking for updates\n"
              "launcher [ 25.0%] Checking for updates | Downloading 0.5/2.0MB[25.0%]\n"
              "launcher [100.0%] Checking for updates | Downloading 2.0/2.0MB[100%]\n");
}

TEST_F(TerminalViewTest, AWatchedViewShowsLinesThatLastLessThanAFrame) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = false});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    // Update alone would see only the state left at the end of the frame, an empty text at 10%.
    // Watching the view lets the mirror catch the text that is set and cleared before Frame is
    // called.
    mirror.Watch(view);
    // The last download line and the start of the game fall in one frame.
    view->SetProgress(100);
    view->SetProgressText("Downloading 2.0/2.0MB[100%]");
    view->SetProgressText("");
    view->SetProgress(10);
    Frame(mirror);
    mirror.Finish();
    // The line carries 100%, the progress at the moment the text was set, and not the 10% that was
    // set after it.
    EXPECT_THAT(out.str(), HasSubstr("launcher [100.0%] Downloading 2.0/2.0MB[100%]\n"));
    view.reset();  // the mirror outlives the view it watched
}

TEST_F(TerminalViewTest, ATerminalGetsOneLineRedrawnInPlace) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = true, .barWidth = 10});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    view->SetProgress(50);
    view->SetProgressText("1.0/2.0MB[50.0%]");
    Frame(mirror);
    Frame(mirror);  // unchanged: not drawn again
    view->SetProgress(100);
    Frame(mirror);
    mirror.Finish();
    // "\r\x1b[K" moves to the start of the line and erases it, so each draw replaces the one
    // before. Three frames give two draws, and the single newline comes from Finish. With a width
    // of 10, 50% fills 5 cells.
    EXPECT_EQ(out.str(),
              "\r\x1b[K[#####-----]  50.0%  1.0/2.0MB[50.0%]"
              "\r\x1b[K[##########] 100.0%  1.0/2.0MB[50.0%]\n");
}

TEST_F(TerminalViewTest, OnATerminalLogLinesScrollAboveTheProgressLine) {
    std::ostringstream out, logs;
    engine::Log::SetConsoleEnabled(true);  // the mirror takes the console's place, with its settings
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    {
        // The inner block ends the mirror's life before the last checks, while `out` and `logs`
        // live on and can still be read.
        TerminalView mirror({.out = &out, .in = nullptr, .terminal = true, .barWidth = 4, .logs = &logs});
        auto view = Game::BaseView::CreateView<Game::UpdateView>();
        view->SetProgressText("p");
        Frame(mirror);
        engine::Log::Info("below the console's level");
        engine::Log::Warning("something happened");
        Frame(mirror);
        mirror.Finish();
    }
    // The pieces in order are the first draw, a bare erase that clears the line for the warning,
    // the redraw below it, and the newline from Finish. The Info message is under the Warning
    // level and causes no erase of its own. The log text goes to `logs`, so it does not show up
    // here.
    EXPECT_EQ(out.str(), "\r\x1b[K[----]   0.0%  p\r\x1b[K\r\x1b[K[----]   0.0%  p\n");
    const std::string written = logs.str();
    EXPECT_THAT(written, HasSubstr("[warning] something happened\n"));
    EXPECT_THAT(written, Not(HasSubstr("below the console's level")));
    engine::Log::SetConsoleLevel(engine::LogLevel::Log);
    engine::Log::SetConsoleEnabled(false);  // the mirror gave the console back
    engine::Log::Info("the mirror is gone");
    // Equality with the earlier snapshot shows that a message logged after the mirror's
    // destruction no longer reaches its stream.
    EXPECT_EQ(logs.str(), written);
}

TEST(TerminalViewBar, Values) {
    EXPECT_EQ(TerminalView::Bar(0.0f, 4), "[----]   0.0%");
    EXPECT_EQ(TerminalView::Bar(0.375f, 8), "[###-----]  37.5%");
    EXPECT_EQ(TerminalView::Bar(2.0f, 4), "[####] 100.0%");
    EXPECT_EQ(TerminalView::Bar(-1.0f, 4), "[----]   0.0%");
}

TEST_F(TerminalViewTest, YesConfirmsAPromptThroughItsButton) {
    std::ostringstream out;
    std::istringstream in("n\n");  // never read with --yes
    TerminalView mirror({.out = &out, .in = &in, .terminal = false, .yes = true});
    std::vector<std::string> calls;
    Game::HintView::Show(
        "Download 50.00MB?", [&] { calls.push_back("confirm"); }, [&] { calls.push_back("cancel"); });
    Frame(mirror);
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"});
    EXPECT_THAT(out.str(), HasSubstr("? Download 50.00MB?\n  [y] OK   [n] Cancel\n  --yes: OK\n"));
    Frame(mirror);
    Frame(mirror);
    // The two further frames must not confirm again: one prompt gives one call.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TerminalViewTest, TheKeyboardAnswers) {
    // `calls` is the exact list of callbacks expected, and `says` a piece of text the output must
    // contain. An empty line counts as y, and letters are taken in either case. Without a cancel
    // callback, "n" and "maybe" are both refused and the following "y" confirms.
    struct Case {
        const char* input;
        bool withCancel;
        std::vector<std::string> calls;
        const char* says;
    } cases[] = {
        {"\n", true, {"confirm"}, "> "},
        {"y\n", false, {"confirm"}, "  [y] OK\n> "},
        {"N\n", true, {"cancel"}, "[n] Cancel"},
        {"n\nmaybe\ny\n", false, {"confirm"}, "this prompt can only be confirmed: answer y"},
        {"", true, {}, "(no answer: the input has ended; the prompt stays open)"},
    };
    for (const Case& c : cases) {
        // Each case gets a newly started engine, so a prompt from one case cannot be answered by
        // the input of the next.
        StartEngine();
        std::ostringstream out;
        std::istringstream in(c.input);
        TerminalView mirror({.out = &out, .in = &in, .terminal = false});
        std::vector<std::string> calls;
        // Left empty when the case has no cancel, which is what makes the prompt offer [y] alone.
        std::function<void()> cancel;
        if (c.withCancel) cancel = [&] { calls.push_back("cancel"); };
        Game::HintView::Show(
            "Update now?", [&] { calls.push_back("confirm"); }, cancel);
        Frame(mirror);
        Frame(mirror);  // an unanswered prompt is not asked again
        EXPECT_EQ(calls, c.calls) << c.input;
        EXPECT_THAT(out.str(), HasSubstr(c.says)) << c.input;
        // The first and the last place of the question are the same, so it was not printed twice.
        EXPECT_EQ(out.str().find("? Update now?"), out.str().rfind("? Update now?")) << c.input;
    }
}

TEST_F(TerminalViewTest, APromptShownAgainWithNewTextIsAskedAgain) {
    std::ostringstream out;
    std::istringstream in("y\ny\n");
    TerminalView mirror({.out = &out, .in = &in, .terminal = false});
    int retries = 0;
    // The callback captures itself by reference, so it has to be a named std::function that
    // outlives the prompts. The first answer makes `retries` 1 and shows the same text again from
    // inside the callback; the second makes it 2 and stops.
    std::function<void()> retry = [&] {
        if (++retries < 2) Game::HintView::Show("Download failed. Retry?", retry);
    };
    Game::HintView::Show("Download failed. Retry?", retry);
    // Four frames are more than the two answers need. If the mirror asked a third time, it would
    // find the input used up and print the message excluded below.
    for (int i = 0; i < 4; ++i) Frame(mirror);
    EXPECT_EQ(retries, 2);
    EXPECT_THAT(out.str(), Not(HasSubstr("input has ended")));
}

}  // namespace
