#pragma once
// TerminalInput: the answers a person types at `storey run`'s prompts, read without
// ever blocking the frame loop (poll with a zero timeout, then read what is there).
//
// On a terminal, input is switched to raw mode (no line buffering, no echo; signals
// stay on, so Ctrl-C still interrupts) for as long as the object lives, and every key
// is an answer at once:
//   y, Y, Enter   confirm
//   n, N, Esc     decline
//   Ctrl-D        the input ends (no answer will come)
//   other keys    Key::Other (arrow keys and other escape sequences are skipped)
// Anywhere else (a pipe, a file) input is read in lines: "y", "yes" or an empty line
// confirm, "n" or "no" decline (any case, blanks around ignored), any other line is
// Key::Other, and the end of the input is Key::EndOfInput. A run in the background of
// its terminal reads nothing from it.
//
//   TerminalInput keys(STDIN_FILENO);
//   while (auto key = keys.Next()) { ... }   // each frame, while a prompt waits
#include <optional>
#include <string>

#include <termios.h>

namespace storey_app {

enum class Key { Confirm, Decline, EndOfInput, Other };

class TerminalInput {
  public:
    // `fd` stays owned by the caller; -1 gives an input that never answers.
    explicit TerminalInput(int fd);
    ~TerminalInput();  // the terminal's own mode comes back
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    // The next answer if one is ready; none when nothing (more) has been typed yet.
    std::optional<Key> Next();
    // On a terminal: drops what was typed before now, so a key pressed before a
    // prompt appeared does not answer it. Elsewhere (scripted answers) nothing.
    void DiscardTypeAhead();

    bool Raw() const { return raw_; }
    bool Ended() const { return ended_; }

  private:
    bool ReadAvailable();
    std::optional<Key> NextRaw();
    std::optional<Key> NextLine();

    int fd_;
    bool raw_ = false;
    bool ended_ = false;
    termios saved_{};
    std::string pending_;
};

}  // namespace storey_app
