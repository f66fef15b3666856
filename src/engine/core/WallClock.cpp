/*
 * Answers time and zone queries from one process-wide state behind a mutex: an injected source or
 * offset wins, otherwise the host's clock and zone are read. The setters and ScopedWallClock write
 * that state.
 */
#include "engine/core/WallClock.h"

#include <ctime>
#include <mutex>

namespace engine {

namespace {
struct ClockState {
    std::mutex mutex;
    WallClock::Source source;
    std::optional<std::chrono::seconds> offset;
};

ClockState& State() {
    static ClockState state;
    return state;
}
}  // namespace

WallClock::TimePoint WallClock::Now() {
    ClockState& s = State();
    Source source;
    {
        // The source is copied under the lock and called after its release, so a source that
        // itself uses WallClock does not deadlock on this non-recursive mutex.
        std::lock_guard lock(s.mutex);
        source = s.source;
    }
    return source ? source() : std::chrono::system_clock::now();
}

std::chrono::seconds WallClock::UtcOffset(TimePoint when) {
    ClockState& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.offset) return *s.offset;
    }
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    // Seconds east of UTC, daylight saving included: a zone one hour ahead gives 3600.
    return std::chrono::seconds(local.tm_gmtoff);
}

void WallClock::SetSource(Source source) {
    std::lock_guard lock(State().mutex);
    State().source = std::move(source);
}

void WallClock::SetFixed(TimePoint when) {
    SetSource([when] { return when; });
}

void WallClock::SetUtcOffset(std::optional<std::chrono::seconds> offset) {
    std::lock_guard lock(State().mutex);
    State().offset = offset;
}

ScopedWallClock::ScopedWallClock(WallClock::TimePoint when, std::optional<std::chrono::seconds> offset) {
    WallClock::SetFixed(when);
    WallClock::SetUtcOffset(offset);
}

ScopedWallClock::~ScopedWallClock() {
    WallClock::SetSource({});
    WallClock::SetUtcOffset(std::nullopt);
}

}  // namespace engine
