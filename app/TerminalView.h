#pragma once
// TerminalView: what `storey run` shows of the launcher on the terminal, and how a
// person answers its prompts there.
//
// After each frame, Update() reads the launcher's views from the UI as the player
// would see them:
//   - the splash ("Launcher": status line, progress line, progress bar). On a terminal
//     it is one line redrawn in place: "[#######-------------]  37%  status  progress".
//     Otherwise (a pipe, a file) a plain line is written whenever the status or the
//     progress text changes: "launcher [ 37%] status | progress". The line shows only
//     while it has something to say: it goes once the splash is hidden or the game's
//     scripts have started, and reads "Starting the game" while the scripts load.
//   - a bundle download, from the launcher's byte counts: one percentage and sizes in
//     the unit that fits ("Downloading 9.7 KB of 19.4 KB"); when it ends well, one
//     summary line stays ("Downloaded 19.4 KB in 0.3 s"). On a pipe a line is written
//     each time the whole percentage changes.
//   - an open prompt ("HintView"): its text and buttons are printed and the answer is
//     read from `in` without waiting (TerminalInput): confirm presses the confirm
//     button, decline the cancel button, as a tap would. A decline where the prompt has
//     no cancel button, or the end of the input while a prompt waits, ends the prompts
//     (Outcome()), and the run with them. With `yes` every prompt is confirmed; a prompt
//     `isRetryPrompt` recognises (the download-failure prompt) is confirmed after a
//     growing wait, `retryWaits.size()` times at most, then Outcome() is
//     RetriesExhausted.
//   - with `logs` set (RunCommand does so on a terminal), the engine log goes through
//     the mirror instead of straight to the console: each line clears the progress
//     line, is written to `logs`, and the progress line is drawn again below it, so
//     log lines scroll above one clean progress line.
//
//   storey_app::TerminalInput keys(STDIN_FILENO);
//   storey_app::TerminalView mirror({.out = &std::cout, .in = &keys,
//                                    .terminal = TerminalView::StdoutIsTerminal(), .yes = yes});
//   while (mirror.Outcome() == PromptOutcome::None && ...) { engine.Step(dt); mirror.Update(); }
//   mirror.Finish();
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TerminalInput.h"
#include "engine/core/Log.h"

namespace Game {
class UpdateView;
}
namespace engine {
class Button;
}

namespace storey_app {

enum class PromptOutcome {
    None,              // the prompts have not ended the run
    Declined,          // a prompt without a cancel button was declined
    InputEnded,        // the input ended while a prompt waited for an answer
    RetriesExhausted,  // --yes tried again as often as it may
};

struct TerminalViewOptions {
    std::ostream* out = nullptr;
    TerminalInput* in = nullptr;  // null: prompts are shown but never answered (unless `yes`)
    bool terminal = false;        // `out` is a terminal: one progress line redrawn in place
    bool yes = false;             // confirm every prompt
    int barWidth = 30;
    std::ostream* logs = nullptr;  // set: the engine log is written here, between progress lines
    // Whether a prompt's text is the one that offers to try a failed step again.
    std::function<bool(const std::string& text)> isRetryPrompt;
    // With `yes`: the wait before each retry; one entry per retry allowed.
    std::vector<std::chrono::milliseconds> retryWaits = {std::chrono::milliseconds(500),
                                                         std::chrono::milliseconds(1000),
                                                         std::chrono::milliseconds(2000)};
};

class TerminalView {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TerminalView(TerminalViewOptions options);
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void Update();
    // Follows every change of `view`, not only its state after each frame, so a line
    // that lasts less than a frame is shown too. Update() watches the launcher's view
    // by itself.
    void Watch(const std::shared_ptr<Game::UpdateView>& view);
    // Ends an open progress line.
    void Finish();

    // The text of the last prompt shown ("" when none was), answered or not.
    const std::string& LastPrompt() const { return promptText_; }
    // Whether the prompts have ended the run, and how.
    PromptOutcome Outcome() const { return outcome_; }
    // Times --yes answered the retry prompt since the last download that went well.
    size_t Retries() const { return retries_; }

    static bool StdoutIsTerminal();
    // "[#####-----]  50%" for a bar value 0..1 (the percentage rounded down).
    static std::string Bar(float value, int width);
    // A size in the unit that fits: "512 B", "9.7 KB", "146.3 MB", "2.0 GB" (1 KB = 1024 B).
    static std::string Size(double bytes);

  private:
    void MirrorSplash();
    void MirrorDownload(std::string& line, bool& downloading);
    void MirrorPrompt();
    void AnswerFromKeys(engine::Button* confirm, engine::Button* cancel);
    void Draw(const std::string& tty, const std::string& pipe);
    void ClearLine();
    void EndLine();
    void WriteLog(const engine::LogEntry& entry);

    TerminalViewOptions options_;
    // The splash line.
    std::string lastStatus_;
    std::string lastProgress_;
    std::string lastPipeLine_;
    std::string lastDrawn_;
    bool lineOpen_ = false;
    // The bundle download.
    uint64_t downloadsSeen_ = 0;
    bool downloadShown_ = false;
    int lastDownloadPercent_ = -1;
    Clock::time_point downloadStart_{};
    std::string staleProgress_;  // the splash's own download read-out, not shown again
    // The prompt.
    uint64_t promptId_ = 0;
    std::string promptText_;
    bool promptOffered_ = false;
    std::optional<Clock::time_point> answerAt_;
    bool answerLineOpen_ = false;  // "> " written, no answer yet
    size_t retries_ = 0;
    PromptOutcome outcome_ = PromptOutcome::None;
    // The log.
    uint64_t logListener_ = 0;
    std::weak_ptr<Game::UpdateView> watched_;
    uint64_t watchListener_ = 0;
    bool consoleWasEnabled_ = true;
    engine::LogLevel consoleLevel_{};
};

}  // namespace storey_app
