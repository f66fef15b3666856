#pragma once
// Game::SDK::ServiceJournal: what the framework asked of the outside services.
//
// The recording stand-ins of the analytics, crash-report and offer-wall clients (and
// the recording device object) write one entry per call: the service, the call and
// its arguments as text. Tests and scripts read the journal to see exactly what went
// out, in order:
//
//   auto& journal = Game::SDK::ServiceJournal::Current();
//   EXPECT_EQ(journal.Count("analytics", "LogEvent"), 1u);
//
// Each engine has its own journal (a new engine starts with an empty one). Entries are
// also written to the engine log in debug builds; calls whose arguments are
// credentials are recorded with `hidden` so the log line leaves the arguments out.
// Safe to write from any thread (only the thread that made the journal logs).
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Game::SDK {

struct JournalEntry {
    std::string service;  // "analytics", "crashlytics", "offerwall", "device"
    std::string call;     // the client operation, e.g. "LogEvent"
    std::vector<std::string> args;
};

class ServiceJournal {
public:
    void Record(std::string_view service, std::string_view call, std::vector<std::string> args = {},
                bool hidden = false);

    std::vector<JournalEntry> Entries() const;
    // Entries of one service, in order.
    std::vector<JournalEntry> EntriesOf(std::string_view service) const;
    size_t Count(std::string_view service, std::string_view call) const;
    size_t size() const;
    void Clear();

    // The current engine's journal.
    static ServiceJournal& Current();

    // "analytics.LogEvent(level_up, level:int=3)"
    static std::string Describe(const JournalEntry& entry);

private:
    const std::thread::id owner_ = std::this_thread::get_id();  // the thread that may log
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
};

}  // namespace Game::SDK
