#pragma once
// Runs the built `storey` executable for a test, as a person would from a shell or a
// terminal, and collects what it printed.
//
//   Outcome o = RunStorey("run --frames 3", dir);            // to the end, stdin from /dev/null
//   LiveStorey p({"run", "--seconds", "9"}, {.terminal = true});
//   p.WaitFor("> ", 30s); p.Type("y"); int code = p.Wait(30s);
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"

namespace storey_test {

struct Outcome {
    int code = -1;  // the exit code; -1 when the process did not exit normally
    std::string out, err;
};

inline std::string StoreyBinary() { return std::string(STOREY_BINARY_DIR) + "/app/storey"; }

// `storey <arguments>` (a shell command line: the caller quotes what needs quoting),
// with stdin from /dev/null and the output kept in `folder`.
inline Outcome RunStorey(const std::string& arguments, const std::filesystem::path& folder) {
    const std::string command = StoreyBinary() + " " + arguments + " < /dev/null > " + (folder / "out").string() +
                                " 2> " + (folder / "err").string();
    const int status = std::system(command.c_str());
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = base::ReadFile(folder / "out").value_or("");
    o.err = base::ReadFile(folder / "err").value_or("");
    return o;
}

struct LiveOptions {
    // On a pseudo-terminal (stdin, stdout and stderr are its one terminal, as in a
    // shell window), else stdin from /dev/null and stdout + stderr on one pipe.
    bool terminal = false;
    // A limit on the size of any file the process writes (RLIMIT_FSIZE), 0: none.
    // A write past it fails with EFBIG ("File too large") instead of a signal.
    rlim_t fileSizeLimit = 0;
    // Extra environment entries ("NAME=value").
    std::vector<std::string> environment;
};

// `storey` running beside the test: its output read as it comes, keys typed into it,
// signals sent to it.
class LiveStorey {
  public:
    using Clock = std::chrono::steady_clock;

    LiveStorey(const std::vector<std::string>& arguments, LiveOptions options = {}) {
        std::vector<std::string> all = {StoreyBinary()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.insert(env.end(), options.environment.begin(), options.environment.end());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        if (options.terminal) {
            pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
        } else {
            int fds[2];
            if (::pipe(fds) != 0) return;
            pid_ = ::fork();
            if (pid_ == 0) {
                const int null = ::open("/dev/null", O_RDONLY);
                ::dup2(null, 0);
                ::dup2(fds[1], 1);
                ::dup2(fds[1], 2);
                ::close(fds[0]);
            } else {
                ::close(fds[1]);
                fd_ = fds[0];
            }
        }
        if (pid_ == 0) {
            if (options.fileSizeLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);  // ignored across exec: writes fail with EFBIG
                const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~LiveStorey() {
        if (pid_ > 0 && !code_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    LiveStorey(const LiveStorey&) = delete;
    LiveStorey& operator=(const LiveStorey&) = delete;

    bool started() const { return pid_ > 0 && fd_ >= 0; }
    pid_t pid() const { return pid_; }

    // Reads what has arrived, waiting at most `wait`.
    void Read(std::chrono::milliseconds wait) {
        if (fd_ < 0) return;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    }
    // Reads until `text` has appeared (after `from`) or `limit` passes; the time it was seen.
    std::optional<Clock::time_point> WaitFor(const std::string& text, std::chrono::milliseconds limit,
                                             size_t from = 0) {
        const auto end = Clock::now() + limit;
        while (output_.find(text, from) == std::string::npos) {
            if (Clock::now() > end || Exited()) {
                Read(std::chrono::milliseconds(10));
                if (output_.find(text, from) != std::string::npos) break;
                return std::nullopt;
            }
            Read(std::chrono::milliseconds(5));
        }
        return Clock::now();
    }
    void Type(const std::string& keys) { (void)!::write(fd_, keys.data(), keys.size()); }
    void Signal(int signal) { ::kill(pid_, signal); }

    // Waits for the exit (reading all output); the exit code, 128 + n for a signal, -1 on timeout.
    int Wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!Exited() && Clock::now() < end) Read(std::chrono::milliseconds(2));
        if (!code_) return -1;
        // What was written just before the exit.
        for (int i = 0; i < 100; ++i) {
            const size_t before = output_.size();
            Read(std::chrono::milliseconds(i == 0 ? 20 : 5));
            if (output_.size() == before) break;
        }
        return *code_;
    }
    // The moment the exit was seen (after Wait).
    Clock::time_point exitedAt() const { return exitedAt_; }
    const std::string& output() const { return output_; }

  private:
    bool Exited() {
        if (code_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        exitedAt_ = Clock::now();
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
    std::optional<int> code_;
    Clock::time_point exitedAt_{};
};

}  // namespace storey_test
