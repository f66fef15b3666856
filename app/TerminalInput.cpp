/*
 * Turns the bytes of a descriptor into prompt answers without waiting for them. Next moves what is
 * ready into pending_, then takes at most one answer from its front: by key when the constructor
 * could change the terminal's mode, by line otherwise. What remains in pending_ serves later
 * calls. Once ended_ is set and pending_ is used up, each call gives EndOfInput again, so a loop
 * over Next must stop on that answer.
 */
#include "TerminalInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace storey_app {

namespace {

constexpr char kEscape = 0x1b;
constexpr char kCtrlD = 0x04;

// Trims blanks, tabs and carriage returns, so lines ending in "\r\n" match too, and lowers the
// case: " Yes\r" becomes "yes". A line of blanks alone becomes empty, which NextLine takes as a
// confirm.
std::string Normalised(std::string line) {
    const size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = line.find_last_not_of(" \t\r");
    line = line.substr(b, e - b + 1);
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
    return line;
}

}  // namespace

TerminalInput::TerminalInput(int fd) : fd_(fd) {
    if (fd_ < 0 || ::isatty(fd_) != 1) return;
    // A run in the background of its terminal may neither change nor read it (the
    // system would stop the process): it gets no answers from there.
    if (const pid_t foreground = ::tcgetpgrp(fd_); foreground > 0 && foreground != ::getpgrp()) {
        // With -1 here, Next returns before it polls or reads.
        fd_ = -1;
        return;
    }
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // When the change fails, raw_ stays false: input is read in lines and the destructor leaves
    // the terminal alone.
    raw_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

TerminalInput::~TerminalInput() {
    if (raw_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

bool TerminalInput::ReadAvailable() {
    bool got = false;
    // Bounded, so a flood of input cannot hold the frame.
    for (int round = 0; round < 16 && !ended_; ++round) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
            got = true;
            continue;
        }
        // Nothing to read right now is not the end: the next call tries again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended_ = true;  // end of file, or a terminal that went away
    }
    return got;
}

std::optional<Key> TerminalInput::Next() {
    if (fd_ < 0) return std::nullopt;
    ReadAvailable();
    return raw_ ? NextRaw() : NextLine();
}

std::optional<Key> TerminalInput::NextRaw() {
    while (!pending_.empty()) {
        const char c = pending_.front();
        pending_.erase(0, 1);
        if (c == kEscape) {
            // An escape sequence (arrow keys, function keys) is skipped whole; a lone Esc declines.
            if (pending_.empty()) return Key::Decline;
            if (pending_.front() == '[') {
                // The sequence runs to its final byte in 0x40..0x7e: for "[1;5C" end stops at 4
                // and five bytes go. One cut short takes all that is buffered.
                size_t end = 1;
                while (end < pending_.size() && !(pending_[end] >= 0x40 && pending_[end] <= 0x7e)) ++end;
                pending_.erase(0, std::min(end + 1, pending_.size()));
                continue;
            }
            if (pending_.front() == 'O') {
                pending_.erase(0, std::min<size_t>(2, pending_.size()));
                continue;
            }
            return Key::Decline;
        }
        switch (c) {
            case 'y':
            case 'Y':
            case '\n':
            case '\r':
                return Key::Confirm;
            case 'n':
            case 'N':
                return Key::Decline;
            case kCtrlD:
                ended_ = true;
                pending_.clear();
                return Key::EndOfInput;
            default:
                // One key of several bytes (UTF-8) is one answer.
                while (!pending_.empty() && (static_cast<unsigned char>(pending_.front()) & 0xc0) == 0x80)
                    pending_.erase(0, 1);
                return Key::Other;
        }
    }
    if (ended_) return Key::EndOfInput;
    return std::nullopt;
}

std::optional<Key> TerminalInput::NextLine() {
    size_t eol = pending_.find('\n');
    if (eol == std::string::npos) {
        // An unfinished line stays in pending_ until its line end or the end of the input arrives.
        if (!ended_) return std::nullopt;
        if (pending_.empty()) return Key::EndOfInput;
        eol = pending_.size();  // the last line has no line end
    }
    const std::string line = Normalised(pending_.substr(0, eol));
    pending_.erase(0, std::min(eol + 1, pending_.size()));
    if (line.empty() || line == "y" || line == "yes") return Key::Confirm;
    if (line == "n" || line == "no") return Key::Decline;
    return Key::Other;
}

void TerminalInput::DiscardTypeAhead() {
    if (!raw_) return;
    ::tcflush(fd_, TCIFLUSH);
    // The flush reaches only what the terminal still holds; keys that ReadAvailable already took
    // are here.
    pending_.clear();
}

}  // namespace storey_app
