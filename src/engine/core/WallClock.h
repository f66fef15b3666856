#pragma once
// The wall clock and local time zone the framework reads. Both come from the
// engine so tests can fix "now" and the UTC offset and get exact results.
#include <chrono>
#include <functional>
#include <optional>

namespace engine {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Source = std::function<TimePoint()>;

    static TimePoint Now();
    // Offset of local time from UTC at `when` (the host's zone unless one is set).
    static std::chrono::seconds UtcOffset(TimePoint when);
    static std::chrono::seconds UtcOffset() { return UtcOffset(Now()); }

    // Injection for tests and tools. An empty source / offset restores the host's.
    static void SetSource(Source source);
    static void SetFixed(TimePoint when);
    static void SetUtcOffset(std::optional<std::chrono::seconds> offset);
};

// Fixes the clock (and optionally the zone) while it lives; restores the host's afterwards.
class ScopedWallClock {
public:
    explicit ScopedWallClock(WallClock::TimePoint when,
                             std::optional<std::chrono::seconds> offset = std::nullopt);
    ~ScopedWallClock();
    ScopedWallClock(const ScopedWallClock&) = delete;
    ScopedWallClock& operator=(const ScopedWallClock&) = delete;
};

}  // namespace engine
