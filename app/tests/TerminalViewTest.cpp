// The terminal mirror against a live engine with the launcher's views, and the
// keyboard answers it reads (through a pipe here; tests/RunTerminalTest.cpp types
// them on a pseudo-terminal).
#include "TerminalView.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TerminalInput.h"
#include "boot/BuiltinTemplates.h"
#include "boot/HintView.h"
#include "boot/UpdateView.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using namespace std::chrono_literals;
using storey_app::Key;
using storey_app::PromptOutcome;
using storey_app::TerminalInput;
using storey_app::TerminalView;
using ::testing::HasSubstr;
using ::testing::Not;

// A pipe whose read end is an input, written to by the test.
class PipeInput {
  public:
    // Writes the text before anything reads it, which works because these short inputs fit in the
    // pipe's buffer. With close set, the reader meets the end of input right after the text;
    // without it, the pipe stays open and the test can write more later.
    explicit PipeInput(const std::string& text, bool close = true) {
        EXPECT_EQ(::pipe(fds_), 0);
        Write(text);
        if (close) Close();
    }
    // The tests declare the TerminalInput after its PipeInput, so the reader is destroyed first
    // and its descriptor is still open until then.
    ~PipeInput() {
        Close();
        ::close(fds_[0]);
    }
    void Write(const std::string& text) { EXPECT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    // The -1 lets the destructor call this again without closing a descriptor number that may by
    // then belong to something else.
    void Close() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }
    int fd() const { return fds_[0]; }

  private:
    int fds_[2] = {-1, -1};
};

class TerminalViewTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        // Registered before the base SetUp, so the launcher's types are known by the time the
        // engine is running.
        Game::RegisterBootTypes();
        HeadlessEngineTest::SetUp();
    }
    // One frame, then the mirror.
    void Frame(TerminalView& mirror) {
        // The step comes first, so the mirror sees the state that this frame left behind. The
        // engine is told that 1/60 s has passed, whatever the real time.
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
    // Both setters run before the next Frame, so they give one line with the new percentage and
    // both texts, not two lines.
    view->SetProgress(25);
    view->SetProgressText("Checking the server");
    Frame(mirror);
    view->SetProgress(26);  // the bar alone moves: no new line
    Frame(mirror);
    Frame(mirror);
    mirror.Finish();
    EXPECT_EQ(out.str(),
              "launcher [  0%] Checking for updates\n"
              "launcher [ 25%] Checking for updates | Checking the server\n");
}

TEST_F(TerminalViewTest, AWatchedViewShowsLinesThatLastLessThanAFrame) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = false});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    // Without Watch the mirror would look at the view only in Update, and the first of the two
    // texts would already be overwritten by then.
    mirror.Watch(view);
    // Two texts within one frame.
    view->SetStatusText("Checking local content");
    view->SetStatusText("Checking the catalog");
    Frame(mirror);
    mirror.Finish();
    EXPECT_THAT(out.str(), HasSubstr("launcher [  0%] Checking local content\n"));
    EXPECT_THAT(out.str(), HasSubstr("launcher [  0%] Checking the catalog\n"));
    view.reset();  // the mirror outlives the view it watched
}

TEST_F(TerminalViewTest, ATerminalGetsOneLineRedrawnInPlaceThatGoesWithTheSplash) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = true, .barWidth = 10});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    view->SetProgress(50);
    view->SetProgressText("Checking");
    Frame(mirror);
    Frame(mirror);  // unchanged: not drawn again
    view->SetProgress(100);
    Frame(mirror);
    view->Hide();  // the scripts hide the splash: its line goes with it
    Frame(mirror);
    mirror.Finish();
    // "\r\x1b[K" goes back to the first column and erases the line, so each drawing replaces the
    // one before. At width 10, 50% fills 5 cells. The last erase comes from Hide, and Finish adds
    // no newline because no line is left on the screen.
    EXPECT_EQ(out.str(),
              "\r\x1b[K[#####-----]  50%  Checking"
              "\r\x1b[K[##########] 100%  Checking"
              "\r\x1b[K");
}

// Progress without any text draws nothing, even on a terminal and at 80%.
TEST_F(TerminalViewTest, AnUnlabelledBarIsNotShown) {
    std::ostringstream out;
    TerminalView mirror({.out = &out, .in = nullptr, .terminal = true, .barWidth = 10});
    auto view = Game::BaseView::CreateView<Game::UpdateView>();
    view->SetProgress(80);
    Frame(mirror);
    mirror.Finish();
    EXPECT_EQ(out.str(), "");
}

TEST_F(TerminalViewTest, OnATerminalLogLinesScrollAboveTheProgressLine) {
    std::ostringstream out, logs;
    engine::Log::SetConsoleEnabled(true);  // the mirror takes the console's place, with its settings
    engine::Log::SetConsoleLevel(engine::LogLevel::Warning);
    {
        // The inner block ends the mirror's life before the checks at the end, which need the
        // console to be handed back.
        TerminalView mirror({.out = &out, .in = nullptr, .terminal = true, .barWidth = 4, .logs = &logs});
        auto view = Game::BaseView::CreateView<Game::UpdateView>();
        view->SetProgressText("p");
        Frame(mirror);
        engine::Log::Info("below the console's level");
        engine::Log::Warning("something happened");
        // Print has no level, so it gets through where the Info line above is held back by the
        // Warning threshold.
        engine::Log::Print("a script's own line");
        Frame(mirror);
        mirror.Finish();
    }
    // In order: the first drawing, an erase that makes room for the log lines, the redrawing below
    // them, and the newline from Finish, which leaves the still visible line in place. One erase
    // and one redraw serve both log lines, whose text goes to the other stream.
    EXPECT_EQ(out.str(), "\r\x1b[K[----]   0%  p\r\x1b[K\r\x1b[K[----]   0%  p\n");
    const std::string written = logs.str();
    EXPECT_THAT(written, HasSubstr("[warning] something happened\n"));
    EXPECT_THAT(written, HasSubstr("a script's own line\n"));
    EXPECT_THAT(written, Not(HasSubstr("below the console's level")));
    // Put back to Log so that the Warning threshold cannot be what keeps the next Info line out of
    // the mirror's stream. The log settings are static and would otherwise also reach later tests.
    engine::Log::SetConsoleLevel(engine::LogLevel::Log);
    engine::Log::SetConsoleEnabled(false);  // the mirror gave the console back
    engine::Log::Info("the mirror is gone");
    EXPECT_EQ(logs.str(), written);
}

TEST(TerminalViewText, BarAndSize) {
    EXPECT_EQ(TerminalView::Bar(0.0f, 4), "[----]   0%");
    // 0.375 of 8 cells is exactly 3, and 37.5% is cut to 37. Cells and percentage both round down,
    // so 0.999 of 4 cells below is 3.996 and fills only 3. Values outside 0 to 1 are clamped.
    EXPECT_EQ(TerminalView::Bar(0.375f, 8), "[###-----]  37%");
    EXPECT_EQ(TerminalView::Bar(0.999f, 4), "[###-]  99%");  // 100 only when complete
    EXPECT_EQ(TerminalView::Bar(2.0f, 4), "[####] 100%");
    EXPECT_EQ(TerminalView::Bar(-1.0f, 4), "[----]   0%");
    // Units step by 1024: 9933 / 1024 is 9.70. One byte short of a megabyte, 1048575 would round
    // to 1024.0 KB, so it is shown as 1.0 MB instead. A negative size counts as 0.
    const std::pair<double, const char*> sizes[] = {
        {0, "0 B"},           {512, "512 B"},          {9933, "9.7 KB"},       {1048575, "1.0 MB"},
        {153412403, "146.3 MB"}, {2147483648.0, "2.0 GB"}, {-5, "0 B"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(TerminalView::Size(bytes), text) << bytes;
}

TEST_F(TerminalViewTest, YesConfirmsAPromptThroughItsButton) {
    std::ostringstream out;
    PipeInput input("n\n");  // never read with --yes
    TerminalInput in(input.fd());
    TerminalView mirror({.out = &out, .in = &in, .terminal = false, .yes = true});
    std::vector<std::string> calls;
    Game::HintView::Show(
        "Download 50.00MB?", [&] { calls.push_back("confirm"); }, [&] { calls.push_back("cancel"); });
    Frame(mirror);
    EXPECT_EQ(calls, std::vector<std::string>{"confirm"});
    EXPECT_THAT(out.str(), HasSubstr("? Download 50.00MB?\n  [y] OK   [n] Cancel\n  --yes: OK\n"));
    // More frames must not press the button again, nor take the "n" waiting in the pipe as a
    // cancel.
    Frame(mirror);
    Frame(mirror);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TerminalViewTest, TheKeyboardAnswers) {
    // One row is the typed input, whether the prompt has a cancel callback, the callbacks expected
    // to run, the mirror's outcome, and a piece of the printed text. The callback decides what "n"
    // means: with one, its button is pressed and the outcome stays None; without one, there is
    // nothing to press and the outcome is Declined.
    struct Case {
        const char* input;
        bool withCancel;
        std::vector<std::string> calls;
        PromptOutcome outcome;
        const char* says;
    } cases[] = {
        {"\n", true, {"confirm"}, PromptOutcome::None, "> y\n"},
        {"y\n", false, {"confirm"}, PromptOutcome::None, "  [y] OK\n> y\n"},
        {" YES \n", false, {"confirm"}, PromptOutcome::None, "> y\n"},
        {"N\n", true, {"cancel"}, PromptOutcome::None, "[n] Cancel\n> n\n"},
        {"n\n", false, {}, PromptOutcome::Declined, "> n\n"},
        {"maybe\ny\n", false, {"confirm"}, PromptOutcome::None, "answer y, or n to stop"},
        {"maybe\nn\n", true, {"cancel"}, PromptOutcome::None, "answer y or n"},
        {"", true, {}, PromptOutcome::InputEnded, "(no answer: the input has ended)"},
    };
    for (const Case& c : cases) {
        // A new engine for each row, so a prompt that one row leaves unanswered is not there for
        // the next.
        StartEngine();
        std::ostringstream out;
        PipeInput input(c.input);
        TerminalInput in(input.fd());
        TerminalView mirror({.out = &out, .in = &in, .terminal = false});
        std::vector<std::string> calls;
        std::function<void()> cancel;
        // Left empty when the row has no cancel, which gives a prompt with only the OK button.
        if (c.withCancel) cancel = [&] { calls.push_back("cancel"); };
        Game::HintView::Show(
            "Update now?", [&] { calls.push_back("confirm"); }, cancel);
        Frame(mirror);
        Frame(mirror);
        Frame(mirror);  // an answered or ended prompt is not asked again
        EXPECT_EQ(calls, c.calls) << c.input;
        // The pipe is already closed in each row, yet only the row without text gives InputEnded:
        // an answer is taken first, and after it the end of the input no longer matters.
        EXPECT_EQ(mirror.Outcome(), c.outcome) << c.input;
        EXPECT_THAT(out.str(), HasSubstr(c.says)) << c.input;
        // The first and the last place of the question are the same, so it was not printed twice,
        // even after an answer that was not understood.
        EXPECT_EQ(out.str().find("? Update now?"), out.str().rfind("? Update now?")) << c.input;
    }
}

TEST_F(TerminalViewTest, WaitingForAnAnswerNeverHoldsTheFrame) {
    std::ostringstream out;
    // A blocking read would hang here for good, as the write end stays open and nothing arrives.
    PipeInput input("", false);  // open, nothing typed yet
    TerminalInput in(input.fd());
    TerminalView mirror({.out = &out, .in = &in, .terminal = false});
    bool confirmed = false;
    Game::HintView::Show("Update now?", [&] { confirmed = true; });
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) Frame(mirror);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(mirror.Outcome(), PromptOutcome::None);
    // The letter has to be kept across frames until its newline arrives, and only the whole line
    // counts as an answer.
    input.Write("y");  // half a line: not an answer yet
    Frame(mirror);
    EXPECT_FALSE(confirmed);
    input.Write("\n");
    Frame(mirror);
    EXPECT_TRUE(confirmed);
}

TEST_F(TerminalViewTest, APromptShownAgainWithNewTextIsAskedAgain) {
    std::ostringstream out;
    // Both answers are in the pipe from the start, so the first prompt must take one line and
    // leave the second for the next prompt.
    PipeInput input("y\ny\n");
    TerminalInput in(input.fd());
    TerminalView mirror({.out = &out, .in = &in, .terminal = false});
    int retries = 0;
    std::function<void()> retry = [&] {
        // The first answer makes retries 1 and shows the prompt again from inside its own
        // callback; the second makes it 2 and shows nothing. The text is the same both times, so
        // the mirror cannot rely on a changed text to notice a new prompt.
        if (++retries < 2) Game::HintView::Show("Download failed. Retry?", retry);
    };
    Game::HintView::Show("Download failed. Retry?", retry);
    for (int i = 0; i < 4; ++i) Frame(mirror);
    EXPECT_EQ(retries, 2);
    // The pipe is at its end during the last frames, but with no prompt open that must not be
    // reported.
    EXPECT_THAT(out.str(), Not(HasSubstr("input has ended")));
}

TEST_F(TerminalViewTest, YesTriesAFailedStepAgainAfterGrowingWaitsAndThenGivesUp) {
    std::ostringstream out;
    // The predicate picks the prompts that get the waits, and the length of retryWaits is also the
    // number of retries: three presses after 0, 40 and 80 ms, then the fourth prompt ends in
    // RetriesExhausted.
    TerminalView mirror({.out = &out,
                         .in = nullptr,
                         .terminal = false,
                         .yes = true,
                         .isRetryPrompt = [](const std::string& text) { return text == "Failed. Retry?"; },
                         .retryWaits = {0ms, 40ms, 80ms}});
    std::vector<std::chrono::steady_clock::time_point> pressed;
    // The step never succeeds: each press records its time and brings the same prompt back.
    std::function<void()> retry = [&] {
        pressed.push_back(std::chrono::steady_clock::now());
        Game::HintView::Show("Failed. Retry?", retry);
    };
    Game::HintView::Show("Failed. Retry?", retry);
    const auto begin = std::chrono::steady_clock::now();
    // At 1 ms or more a turn, 400 turns last well beyond the 120 ms of waits, and the limit still
    // ends the test if the mirror never gives up.
    for (int i = 0; i < 400 && mirror.Outcome() == PromptOutcome::None; ++i) {
        Frame(mirror);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(mirror.Outcome(), PromptOutcome::RetriesExhausted);
    ASSERT_EQ(pressed.size(), 3u);
    // The waits are lower bounds, since a press can only happen in a frame after the wait is over.
    EXPECT_GE(pressed[1] - pressed[0], 40ms);
    EXPECT_GE(pressed[2] - pressed[1], 80ms);
    EXPECT_LT(pressed[0] - begin, 40ms);
    EXPECT_THAT(out.str(), HasSubstr("(retry 3 of 3)"));
    EXPECT_THAT(out.str(), HasSubstr("--yes: not trying again after 3 retries"));
}

// ---- the keys, as a terminal in raw mode and a pipe in lines give them ----

std::vector<Key> AllKeys(TerminalInput& in) {
    // Collects keys until none is waiting or the input ends, and keeps EndOfInput as the last
    // entry. The limit of 50 stops an input that would go on giving keys.
    std::vector<Key> keys;
    for (int i = 0; i < 50; ++i) {
        std::optional<Key> key = in.Next();
        if (!key) break;
        keys.push_back(*key);
        if (*key == Key::EndOfInput) break;
    }
    return keys;
}

TEST(TerminalInputTest, OnATerminalEveryKeyIsAnAnswer) {
    int master = -1, slave = -1;
    // What is written to the master side arrives at the slave side as if typed on a keyboard.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        TerminalInput in(slave);
        ASSERT_TRUE(in.Raw());
        // Twelve bytes that become eight keys. The arrow and the lone Esc begin with the same
        // byte, but the arrow's three bytes give no key and Esc alone declines. The two bytes of
        // the accented letter count as one Other. In raw mode Ctrl-D arrives as a plain byte,
        // which the input turns into EndOfInput.
        const std::string typed = std::string("yY\rnN") + "\x1b[A" + "\x1b" + "\xc3\xa9" + "\x04";
        ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::this_thread::sleep_for(50ms);
        // y, Y, Enter (the terminal gives \n for \r), n, N, an arrow key (skipped), Esc,
        // one two-byte character, Ctrl-D.
        EXPECT_EQ(AllKeys(in), (std::vector<Key>{Key::Confirm, Key::Confirm, Key::Confirm, Key::Decline, Key::Decline,
                                                 Key::Decline, Key::Other, Key::EndOfInput}));
    }
    // Read only after the block has destroyed the input, while the slave is still open. Line
    // editing and echo must be on again, or a shell would be left with a silent keyboard.
    termios mode{};
    ASSERT_EQ(::tcgetattr(slave, &mode), 0);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);  // the terminal's own mode came back
    EXPECT_NE(mode.c_lflag & ECHO, 0u);
    ::close(master);
    ::close(slave);
}

TEST(TerminalInputTest, OnATerminalKeysTypedBeforeThePromptDoNotAnswerIt) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TerminalInput in(slave);
    ASSERT_TRUE(in.Raw());
    ASSERT_EQ(::write(master, "\r", 1), 1);
    // The Enter must have arrived before the discard. If it came later, it would be read as a
    // Confirm.
    std::this_thread::sleep_for(50ms);
    in.DiscardTypeAhead();
    // An empty result means that nothing is waiting, unlike EndOfInput, which would mean that no
    // answer can come any more.
    EXPECT_EQ(in.Next(), std::nullopt);
    ::close(master);
    ::close(slave);
}

TEST(TerminalInputTest, APipeAnswersInLinesAndEnds) {
    // A blank line confirms, like Enter on a terminal. The last "N" has no newline but still
    // counts, because the closed pipe ends the line.
    PipeInput input("y\n\nno\nwhat\nN");
    TerminalInput in(input.fd());
    EXPECT_FALSE(in.Raw());
    EXPECT_EQ(AllKeys(in), (std::vector<Key>{Key::Confirm, Key::Confirm, Key::Decline, Key::Other, Key::Decline,
                                             Key::EndOfInput}));
}

}  // namespace
