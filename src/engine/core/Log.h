#pragma once
// The engine log: one log with the levels log, warning and error (plus the
// engine's assert and exception kinds), an on/off switch, console output
// through spdlog, an optional log file that keeps every entry, and listeners
// (the error forwarder, the on-screen viewer, tests). Lines are fixed texts;
// "{0}"-style formats use fmt's positional arguments.
//
// The console shows the entries at or above its level, and the scripts' own
// print() lines (Log::Print) whatever the level: what a person running the game
// needs to see. The file (Log::OpenFile) keeps everything, at every level.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace engine {

enum class LogLevel { Log, Warning, Error, Assert, Exception };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Log;
    std::string text;
    std::string stackTrace;
    // A line a script printed (Log::Print), not one of the framework's own.
    bool printed = false;
};

class Log {
public:
    using Listener = std::function<void(const LogEntry&)>;
    using ListenerId = uint64_t;

    static void Write(LogLevel level, std::string_view text, std::string_view stackTrace = {});
    static void Info(std::string_view text) { Write(LogLevel::Log, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    // A script's own output line (its print()): level Log, shown on the console at
    // any console level.
    static void Print(std::string_view text);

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
    // Whether a console at `minimum` shows `entry` (its level is high enough, or a
    // script printed it). For views that write the log in the console's place.
    static bool PassesConsoleLevel(const LogEntry& entry, LogLevel minimum);

    // Writes every entry (all levels, console level or not) to `path` as well, a file
    // rotated at `maxBytes` with `keepFiles` older ones kept ("storey.1.log", ...).
    // The folder is created. Fails with the system's reason when the file cannot be
    // opened. A second call replaces the first file.
    static base::Status OpenFile(const std::filesystem::path& path, size_t maxBytes = 5 * 1024 * 1024,
                                 size_t keepFiles = 3);
    // Stops writing the file (flushed and closed).
    static void CloseFile();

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
