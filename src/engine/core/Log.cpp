/*
 * Sends each log entry to up to three places: the console, a rotating file and the registered
 * listeners. Write and Print build an entry and pass it to WriteEntry, which writes the console
 * and file on the calling thread. Listeners run on one owning thread, so entries from other
 * threads wait in a queue until DeliverQueued runs there. One shared state holds it all: the
 * switches are atomics, while the mutex guards the listeners, the queue, the owning thread and the
 * file pointer. Listeners are called after the mutex is released.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <system_error>
#include <mutex>
#include <thread>

namespace engine {

namespace {

struct LogState {
    std::atomic<bool> enabled{true};
    std::atomic<bool> consoleEnabled{true};
    std::atomic<int> consoleLevel{static_cast<int>(LogLevel::Log)};
    std::mutex mutex;
    std::map<Log::ListenerId, Log::Listener> listeners;
    Log::ListenerId nextId = 1;
    std::vector<LogEntry> queued;
    std::thread::id mainThread;
    bool mainThreadSet = false;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;  // guarded by mutex; written outside it (the sink locks itself)

    // The logger itself lets every level through; WriteEntry does the filtering with consoleLevel,
    // so that printed lines can pass below the threshold.
    LogState() {
        console = std::make_shared<spdlog::logger>("storey", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        console->set_pattern("%^[%l]%$ %v");
        console->set_level(spdlog::level::trace);
    }
};

LogState& State() {
    static LogState state;
    return state;
}

// The first call claims the calling thread as the owner if SetMainThread has not run yet.
bool OnMainThread(LogState& s) {
    // Called with s.mutex held.
    if (!s.mainThreadSet) {
        s.mainThread = std::this_thread::get_id();
        s.mainThreadSet = true;
    }
    return s.mainThread == std::this_thread::get_id();
}

// Assert and Exception have no spdlog level of their own and come out as errors.
spdlog::level::level_enum SpdLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Log: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        default: return spdlog::level::err;
    }
}

void Deliver(const std::vector<Log::Listener>& listeners, const LogEntry& entry) {
    for (const auto& listener : listeners) {
        try {
            listener(entry);
        } catch (...) {
            // A failing listener must not break logging for the others.
        }
    }
}

// Copies the listeners so they can run without the mutex. It is not recursive, so a listener that
// logs or removes itself would otherwise deadlock. The map is sorted by id, which gives the order
// of registration.
std::vector<Log::Listener> Snapshot(LogState& s) {
    std::vector<Log::Listener> copy;
    copy.reserve(s.listeners.size());
    for (auto& [id, listener] : s.listeners) copy.push_back(listener);
    return copy;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Log: return "log";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Assert: return "assert";
        case LogLevel::Exception: return "exception";
    }
    return "log";
}

namespace {

// The text is passed as an argument, not as the format, so braces in it are printed as they are.
void WriteTo(spdlog::logger& logger, LogLevel level, std::string_view text, std::string_view stackTrace) {
    if (stackTrace.empty())
        logger.log(SpdLevel(level), "{}", text);
    else
        logger.log(SpdLevel(level), "{}\n{}", text, stackTrace);
}

void WriteEntry(const LogEntry& entry) {
    LogState& s = State();
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    // The threshold applies to the console alone; the file and the listeners get the entry at any
    // level.
    if (s.consoleEnabled.load(std::memory_order_relaxed) &&
        Log::PassesConsoleLevel(entry, static_cast<LogLevel>(s.consoleLevel.load(std::memory_order_relaxed))))
        WriteTo(*s.console, entry.level, entry.text, entry.stackTrace);
    std::shared_ptr<spdlog::logger> file;
    std::vector<Log::Listener> listeners;
    bool deliver = false;
    {
        std::lock_guard lock(s.mutex);
        // The local copy keeps the logger alive if another thread closes or replaces the file
        // before the write below.
        file = s.file;
        if (!s.listeners.empty()) {
            // AddListener has already settled the owning thread by now; writes made without
            // listeners don't claim it.
            if (OnMainThread(s)) {
                listeners = Snapshot(s);
                deliver = true;
            } else {
                // Queued only while a listener exists, so the queue doesn't grow when nobody
                // listens.
                s.queued.push_back(entry);
            }
        }
    }
    if (file) WriteTo(*file, entry.level, entry.printed ? "[print] " + entry.text : entry.text, entry.stackTrace);
    if (!deliver) return;
    Deliver(listeners, entry);
}

}  // namespace

// Checking the switch here saves copying the strings when the log is off.
void Log::Write(LogLevel level, std::string_view text, std::string_view stackTrace) {
    if (!Enabled()) return;
    WriteEntry(LogEntry{level, std::string(text), std::string(stackTrace)});
}

void Log::Print(std::string_view text) {
    if (!Enabled()) return;
    LogEntry entry{LogLevel::Log, std::string(text), {}};
    entry.printed = true;
    WriteEntry(std::move(entry));
}

bool Log::PassesConsoleLevel(const LogEntry& entry, LogLevel minimum) {
    return entry.printed || static_cast<int>(entry.level) >= static_cast<int>(minimum);
}

// Builds the new logger before taking the mutex, so a failure returns early and leaves the current
// file in use.
base::Status Log::OpenFile(const std::filesystem::path& path, size_t maxBytes, size_t keepFiles) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return base::Fail("cannot create the log folder " + path.parent_path().string() + ": " + ec.message());
    }
    std::shared_ptr<spdlog::logger> file;
    try {
        // A limit of 0 becomes 1 byte, so the sink never gets a zero size.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), std::max<size_t>(maxBytes, 1),
                                                                           keepFiles);
        file = std::make_shared<spdlog::logger>("storey-file", std::move(sink));
        file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        file->set_level(spdlog::level::trace);
        // Every line reaches the disk at once: the file is what is read after a crash.
        file->flush_on(spdlog::level::trace);
    } catch (const spdlog::spdlog_ex& e) {
        return base::Fail("cannot open the log file " + path.string() + ": " + e.what());
    }
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.file = std::move(file);
    return base::Ok();
}

void Log::CloseFile() {
    LogState& s = State();
    std::shared_ptr<spdlog::logger> file;
    {
        std::lock_guard lock(s.mutex);
        // Later entries no longer see the file. One being written holds its own reference, and the
        // file closes when the last reference goes.
        file.swap(s.file);
    }
    if (file) file->flush();
}

void Log::SetEnabled(bool enabled) { State().enabled = enabled; }
bool Log::Enabled() { return State().enabled.load(std::memory_order_relaxed); }
void Log::SetConsoleLevel(LogLevel minimum) { State().consoleLevel = static_cast<int>(minimum); }
void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
LogLevel Log::ConsoleLevel() { return static_cast<LogLevel>(State().consoleLevel.load()); }
bool Log::ConsoleEnabled() { return State().consoleEnabled.load(); }

Log::ListenerId Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Called for its side effect: it makes this thread the owner if there is none yet.
    OnMainThread(s);
    ListenerId id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Log::RemoveListener(ListenerId id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void Log::DeliverQueued() {
    LogState& s = State();
    std::vector<LogEntry> queued;
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // On another thread the queue is left untouched for the owner.
        if (s.queued.empty() || !OnMainThread(s)) return;
        queued.swap(s.queued);
        // Taken at delivery time, so a listener added after an entry was queued still receives it.
        listeners = Snapshot(s);
    }
    for (const auto& entry : queued) Deliver(listeners, entry);
}

void Log::SetMainThread() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.mainThread = std::this_thread::get_id();
    s.mainThreadSet = true;
}

LogCapture::LogCapture() {
    // The listener holds this object's address, which is why the class can't be copied and the
    // destructor must remove it.
    id_ = Log::AddListener([this](const LogEntry& entry) { entries_.push_back(entry); });
}

LogCapture::~LogCapture() { Log::RemoveListener(id_); }

std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const auto& e : entries_) lines.push_back(e.text);
    return lines;
}

bool LogCapture::Contains(std::string_view part) const { return Count(part) > 0; }

// Counts entries, not occurrences: "a" in "banana" adds 1. An empty part matches every entry.
size_t LogCapture::Count(std::string_view part) const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace engine
