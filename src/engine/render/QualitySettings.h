#pragma once
// Quality levels of the current engine: a list of named levels (build setting
// "quality.names", comma-separated; default "Very Low,Low,Medium,High,Very High,Ultra")
// and the current one (build setting "quality.level" at start, default 2 "Medium").
// Headless nothing is drawn differently; the level is kept, clamped to the list, and
// level changes are counted so tests and tools can see them.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class QualitySettings {
  public:
    static std::vector<std::string> names();
    static int GetQualityLevel();
    // Clamped to [0, names().size() - 1]. applyExpensiveChanges: the changes that cost a
    // hitch (anti-aliasing, shadow maps) are applied now rather than deferred.
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    // Level changes so far, and how many of them applied the expensive changes.
    static uint64_t changeCount();
    static uint64_t expensiveChangeCount();
};

}  // namespace engine
