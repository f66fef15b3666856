#pragma once
// Game::Reporter: the on-screen log viewer of debug builds (template "Prefabs/Reporter",
// instantiated by GameEntry in the second frame when VersionInfo::IsDebug()). It keeps
// the last `maxLines` log entries from the moment it wakes, and survives scene loads.
// Headless there is nothing to draw: tools and tests read Lines().
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace Game {

class Reporter : public engine::Behaviour {
    STOREY_COMPONENT(Reporter)

  public:
    // Entries kept; older ones are dropped first. At least 1.
    int maxLines = 500;

    Reporter() = default;
    ~Reporter() override;

    const std::deque<engine::LogEntry>& Entries() const { return entries_; }
    // "[Warning] text" per kept entry, oldest first.
    std::vector<std::string> Lines() const;
    // Entries seen since it woke, kept or not.
    uint64_t Received() const { return received_; }
    void Clear() { entries_.clear(); }

    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Keep(const engine::LogEntry& entry);
    void StopListening();

    std::deque<engine::LogEntry> entries_;
    uint64_t received_ = 0;
    engine::Log::ListenerId listener_ = 0;
};

}  // namespace Game
