/*
 * Collects log entries through a listener that lives from Awake until destruction, in a queue
 * trimmed from the front. Lines() formats that queue on demand.
 */
#include "boot/Reporter.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"

namespace Game {

Reporter::~Reporter() {
    StopListening();
}

void Reporter::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("maxLines", &Reporter::maxLines);
}

void Reporter::Awake() {
    // Only a root object is marked to persist; under a parent, the parent decides how long it
    // lives.
    if (gameObject()->transform()->parent() == nullptr) engine::DontDestroyOnLoad(gameObject());
    if (listener_ == 0)
        listener_ = engine::Log::AddListener([this](const engine::LogEntry& entry) { Keep(entry); });
}

void Reporter::OnDestroy() {
    StopListening();
}

void Reporter::StopListening() {
    // Zero means not listening, so OnDestroy and the destructor can both come here. The listener
    // captures this and must not outlive it.
    if (listener_ == 0) return;
    engine::Log::RemoveListener(listener_);
    listener_ = 0;
}

void Reporter::Keep(const engine::LogEntry& entry) {
    ++received_;
    entries_.push_back(entry);
    // Read at each entry: a lowered maxLines trims at the next one, and 0 or less keeps one.
    const size_t limit = static_cast<size_t>(std::max(1, maxLines));
    while (entries_.size() > limit) entries_.pop_front();
}

std::vector<std::string> Reporter::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const auto& e : entries_)
        lines.push_back(std::string("[") + engine::LogLevelName(e.level) + "] " + e.text);
    return lines;
}

}  // namespace Game
