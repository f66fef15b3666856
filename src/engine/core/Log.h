#pragma once
// The engine log: one log with the levels log, warning and error (plus the
// engine's assert and exception kinds), an on/off switch, console output
// through spdlog, and listeners (the error forwarder, the on-screen viewer,
// tests). Lines are fixed texts; "{0}"-style formats use fmt's positional
// arguments.
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Log, Warning, Error, Assert, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Log;
    std::string text;
    std::string stackTrace;
};

class Log {
public:
    using Listener = std::function<void(const LogEntry&)>;
    using ListenerId = uint64_t;

    static void Write(LogLevel level, std::string_view text, std::string_view stackTrace = {});
    static void Info(std::string_view text) { Write(LogLevel::Log, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Positional format: Log::Format(LogLevel::Error, "SafeWriteAllText failed! path = {0} with err = {1}", p, e).
    template <typename... Args>
    static void Format(LogLevel level, std::string_view format, Args&&... args) {
        if (!Enabled()) return;
        Write(level, Render(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static std::string Render(std::string_view format, Args&&... args) {
        try {
            return fmt::vformat(format, fmt::make_format_args(args...));
        } catch (const fmt::format_error&) {
            return std::string(format);  // a bad format never throws into the caller
        }
    }

    // The engine's log switch. While off, nothing reaches the console or listeners.
    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Console output threshold (the switch above still applies). Default: Log.
    static void SetConsoleLevel(LogLevel minimum);
    static void SetConsoleEnabled(bool enabled);
    static LogLevel ConsoleLevel();
    static bool ConsoleEnabled();

    // Listeners run on the main thread: entries written on other threads are
    // queued and delivered by DeliverQueued(), which the engine calls once a frame.
    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);
    static void DeliverQueued();

    // The thread that owns listeners (the engine's main thread). Defaults to the
    // first thread that writes or adds a listener.
    static void SetMainThread();
};

// Collects log entries while it lives. For tests and tools.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view part) const;
    size_t Count(std::string_view part) const;
    void Clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    Log::ListenerId id_;
};

}  // namespace engine
