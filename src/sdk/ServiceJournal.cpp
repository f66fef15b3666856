/*
 * Keeps a mutex-guarded, append-only list of service calls until it is cleared, and echoes calls
 * to the engine log in debug builds. Readers get copies or counts taken under the same lock, so no
 * caller holds a reference into the list while another thread appends.
 */
#include "sdk/ServiceJournal.h"

#include "base/Strings.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sdk/SdkServices.h"  // Current()

namespace Game::SDK {

void ServiceJournal::Record(std::string_view service, std::string_view call, std::vector<std::string> args,
                            bool hidden) {
    JournalEntry entry{std::string(service), std::string(call), std::move(args)};
    // Debug builds show every call; the version record is read on the main thread only.
    if (std::this_thread::get_id() == owner_ && engine::Log::Enabled() && engine::Engine::Current() &&
        GameDefine::VersionInfo::IsDebug()) {
        // Hiding affects the log line alone; the stored entry keeps its arguments.
        if (hidden)
            engine::Log::Info("Journal: " + entry.service + "." + entry.call + "(...)");
        else
            engine::Log::Info("Journal: " + Describe(entry));
    }
    // Locked after logging, so the mutex isn't held during log output. The move must stay last,
    // since the log lines above read the entry.
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<JournalEntry> ServiceJournal::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<JournalEntry> ServiceJournal::EntriesOf(std::string_view service) const {
    std::lock_guard lock(mutex_);
    std::vector<JournalEntry> out;
    for (const auto& e : entries_)
        if (e.service == service) out.push_back(e);
    return out;
}

// Both names must match exactly, including letter case.
size_t ServiceJournal::Count(std::string_view service, std::string_view call) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : entries_) n += (e.service == service && e.call == call) ? 1 : 0;
    return n;
}

size_t ServiceJournal::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ServiceJournal::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

ServiceJournal& ServiceJournal::Current() { return SdkServices::Journal(); }

// A call without arguments gives empty brackets, as in "analytics.GetDefaultInstance()".
std::string ServiceJournal::Describe(const JournalEntry& entry) {
    return entry.service + "." + entry.call + "(" + base::Join(entry.args, ", ") + ")";
}

}  // namespace Game::SDK
