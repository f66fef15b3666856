/*
 * Keeps a current quality level per engine as an index into a list of level names. The names are
 * parsed from the build settings on each call, while the level is read from them once, on first
 * use, and then held in the state. Reads and writes both clamp the index to the list as it stands
 * at that moment.
 */
#include "engine/render/QualitySettings.h"

#include <algorithm>
#include <optional>

#include "base/Strings.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLocal.h"

namespace engine {

namespace {

constexpr const char* kDefaultNames = "Very Low,Low,Medium,High,Very High,Ultra";

struct QualityState {
    std::optional<int> level;  // unset until first read: then from the build setting
    uint64_t changes = 0;
    uint64_t expensive = 0;
};

QualityState& State() {
    static EngineLocal<QualityState> state;
    return state.get();
}

// Without a current engine the fallback is used, so the names can be asked for before one exists.
std::string Setting(std::string_view key, std::string_view fallback) {
    Engine* e = Engine::Current();
    return e ? e->settings().GetString(key, fallback) : std::string(fallback);
}

// Needs a count of at least 1, since std::clamp is undefined when the upper bound falls below 0;
// names() ensures that by never returning an empty list.
int Clamp(int level, size_t count) {
    return std::clamp(level, 0, static_cast<int>(count) - 1);
}

}  // namespace

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const std::string& part : base::Split(Setting("quality.names", kDefaultNames), ',')) {
        std::string name = base::Trim(part);
        if (!name.empty()) out.push_back(std::move(name));
    }
    // A setting such as " , " trims to nothing, so the default names take over.
    if (out.empty()) out = base::Split(kDefaultNames, ',');
    return out;
}

int QualitySettings::GetQualityLevel() {
    QualityState& s = State();
    if (!s.level) {
        Engine* e = Engine::Current();
        const int64_t configured = e ? e->settings().GetInt("quality.level", 2) : 2;
        // The 64-bit value is narrowed to 0..1000 before the cast so that it cannot wrap as an
        // int. With three names, a configured 7 becomes 2.
        s.level = Clamp(static_cast<int>(std::clamp<int64_t>(configured, 0, 1000)), names().size());
    }
    return *s.level;
}

void QualitySettings::SetQualityLevel(int level, bool applyExpensiveChanges) {
    QualityState& s = State();
    // Setting a level before the first read means the build setting is never consulted.
    s.level = Clamp(level, names().size());
    ++s.changes;
    if (applyExpensiveChanges) ++s.expensive;
}

uint64_t QualitySettings::changeCount() {
    return State().changes;
}

uint64_t QualitySettings::expensiveChangeCount() {
    return State().expensive;
}

}  // namespace engine
