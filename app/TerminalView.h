#pragma once
// TerminalView: what `storey run` shows of the launcher on the terminal.
//
// After each frame, Update() reads the launcher's views from the UI as the player
// would see them:
//   - the splash ("Launcher": status line, progress line, progress bar). On a terminal
//     it is one line redrawn in place: "[#######-------------]  37.5%  status  progress".
//     Otherwise (a pipe, a file) a plain line is written whenever the status or the
//     progress text changes: "launcher [ 37.5%] status | progress".
//   - an open prompt ("HintView"): its text and buttons are printed and the answer is
//     read from `in` (y / Enter: confirm, n: cancel when offered). With `yes` every
//     prompt is confirmed at once. The answer presses the prompt's button through the
//     UI toolkit, as a tap would. When `in` ends without an answer, the prompt stays
//     open (said once).
//   - with `logs` set (RunCommand does so on a terminal), the engine log goes through
//     the mirror instead of straight to the console: each line clears the progress
//     line, is written to `logs`, and the progress line is drawn again below it, so
//     log lines scroll above one clean progress line.
//
//   storey_app::TerminalView mirror({.out = &std::cout, .in = &std::cin,
//                                    .terminal = TerminalView::StdoutIsTerminal(), .yes = yes});
//   while (...) { engine.Step(dt); mirror.Update(); }
//   mirror.Finish();
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace Game {
class UpdateView;
}

namespace storey_app {

struct TerminalViewOptions {
    std::ostream* out = nullptr;
    std::istream* in = nullptr;  // null: prompts are shown but never answered (unless `yes`)
    bool terminal = false;       // `out` is a terminal: one progress line redrawn in place
    bool yes = false;            // confirm every prompt
    int barWidth = 30;
    std::ostream* logs = nullptr;  // set: the engine log is written here, between progress lines
};

class TerminalView {
  public:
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

    static bool StdoutIsTerminal();
    // "[#####-----]  50.0%" for a bar value 0..1.
    static std::string Bar(float value, int width);

  private:
    void MirrorSplash();
    void MirrorPrompt();
    void EndLine();
    void WriteLog(const engine::LogEntry& entry);

    TerminalViewOptions options_;
    std::string lastStatus_;
    std::string lastProgress_;
    std::string lastDrawn_;
    bool lineOpen_ = false;
    uint64_t promptId_ = 0;
    std::string promptText_;
    bool promptOffered_ = false;
    uint64_t logListener_ = 0;
    std::weak_ptr<Game::UpdateView> watched_;
    uint64_t watchListener_ = 0;
    bool consoleWasEnabled_ = true;
    engine::LogLevel consoleLevel_{};
};

}  // namespace storey_app
