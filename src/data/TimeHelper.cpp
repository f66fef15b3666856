/*
 * Turns clock readings into Unix timestamps, local date texts and an offset label, and turns a
 * timestamp back into a calendar date. Readings become signed 100 ns tick counts since the epoch,
 * in UTC or shifted by the local offset, which are then divided by a unit or split into date
 * fields. GetCurrentTimeStamp and GetTimeWithTimeSpan both read the epoch as local time, so a
 * value from the first goes back through the second with the same unit. Nothing is cached: each
 * call reads the clock or the offset again.
 */
#include "data/TimeHelper.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/WallClock.h"

namespace Common::Utils {

namespace {

using engine::WallClock;
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;  // 100 ns

// Each constant is the one before it times 1000, 60, 60 and 24, and all rest on the 100 ns period
// of Ticks.
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerHour = 36000000000;
constexpr int64_t kTicksPerDay = 864000000000;

// Milliseconds from 0001-01-01 to 10000-01-01: the range of a date.
constexpr int64_t kMaxMilliseconds = 315537897600000LL;

int64_t UtcTicksSinceEpoch() {
    return std::chrono::duration_cast<Ticks>(WallClock::Now().time_since_epoch()).count();
}

// Local clock reading of a UTC instant, as ticks since the epoch.
int64_t LocalTicks(WallClock::TimePoint when) {
    // The offset is asked for this very instant, not for now, so the epoch and the present may be
    // shifted by different amounts.
    auto offset = WallClock::UtcOffset(when);
    return std::chrono::duration_cast<Ticks>(when.time_since_epoch() + offset).count();
}

// Rounds down where "/" rounds toward zero: FloorDiv(-1, 86400000) has quotient 0 and remainder
// -1, the signs differ, so it gives -1. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

DateTime FromMillisecondsSinceEpoch(int64_t ms) {
    using namespace std::chrono;
    // Flooring keeps the rest within 0 to 86399999 for dates before 1970 too: -1 ms gives day -1
    // and rest 86399999, which is 1969-12-31 23:59:59.999.
    int64_t days = FloorDiv(ms, 86400000);
    int64_t rest = ms - days * 86400000;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    DateTime out;
    out.year = static_cast<int>(ymd.year());
    out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    out.hour = static_cast<int>(rest / 3600000);
    out.minute = static_cast<int>(rest / 60000 % 60);
    out.second = static_cast<int>(rest / 1000 % 60);
    out.millisecond = static_cast<int>(rest % 1000);
    return out;
}

DateTime LocalNow() {
    int64_t ticks = LocalTicks(WallClock::Now());
    return FromMillisecondsSinceEpoch(FloorDiv(ticks, kTicksPerMillisecond));
}

std::string OffsetText() {
    // Whole hours, truncated toward zero, always with a sign.
    auto hours = std::chrono::duration_cast<std::chrono::hours>(WallClock::UtcOffset()).count();
    // The sign is written apart from the magnitude, so zero still gets a "+". An offset of -00:30
    // truncates to 0 and also gives "+0".
    return fmt::format("{}{}", hours < 0 ? "-" : "+", hours < 0 ? -hours : hours);
}

}  // namespace

const DateTime TimeHelper::dtOriginTime{};

double TimeHelper::GetCurrentTimeStampMillisecond() {
    // The division runs on integers, so the double holds a whole number. It rounds toward zero:
    // -1.5 ms gives -1, where FloorDiv would give -2.
    return static_cast<double>(UtcTicksSinceEpoch() / kTicksPerMillisecond);
}
double TimeHelper::GetCurrentTimeStampSecond() { return static_cast<double>(UtcTicksSinceEpoch() / kTicksPerSecond); }
double TimeHelper::GetCurrentTimeStampMinute() { return static_cast<double>(UtcTicksSinceEpoch() / kTicksPerMinute); }
double TimeHelper::GetCurrentTimeStampHour() { return static_cast<double>(UtcTicksSinceEpoch() / kTicksPerHour); }
double TimeHelper::GetCurrentTimeStampDay() { return static_cast<double>(UtcTicksSinceEpoch() / kTicksPerDay); }

double TimeHelper::GetCurrentTimeStamp(TimeType timeType) {
    // If the local offset was +1 hour at the epoch and is +2 hours now, the span is 3600 seconds
    // longer than the UTC count.
    const int64_t span = LocalTicks(WallClock::Now()) - LocalTicks(WallClock::TimePoint{});
    // std::remainder measures the distance to the nearest whole number and takes ties to the even
    // one: 2.5 leaves 0.5 and gives 2, 3.5 leaves -0.5 and gives 4.
    auto roundEven = [](double value) { return value - std::remainder(value, 1.0); };
    switch (timeType) {
    case TimeType::Millisecond: return static_cast<double>(span) / kTicksPerMillisecond;
    case TimeType::Second: return roundEven(static_cast<double>(span) / kTicksPerSecond);
    case TimeType::Minute: return roundEven(static_cast<double>(span) / kTicksPerMinute);
    case TimeType::Hour: return roundEven(static_cast<double>(span) / kTicksPerHour);
    case TimeType::Day: return roundEven(static_cast<double>(span) / kTicksPerDay);
    }
    return 0;
}

std::optional<DateTime> TimeHelper::GetTimeWithTimeSpan(double timeDif, TimeType timeType) {
    // The epoch as the local clock showed it; an offset of -5 hours gives -18000000.
    const int64_t startMs = FloorDiv(LocalTicks(WallClock::TimePoint{}), kTicksPerMillisecond);
    double scale = 0;
    switch (timeType) {
    case TimeType::Millisecond: scale = 1; break;
    case TimeType::Second: scale = 1000; break;
    case TimeType::Minute: scale = 60000; break;
    case TimeType::Hour: scale = 3600000; break;
    case TimeType::Day: scale = 86400000; break;
    }
    // The scale stays 0 only when no case matched, and then timeDif is ignored.
    if (scale == 0) return FromMillisecondsSinceEpoch(startMs);
    const double added = timeDif * scale;
    // Reject before converting: a double outside the range of a date cannot be
    // turned into an integer count safely.
    const double epochMs = static_cast<double>(kEpochTicks / kTicksPerMillisecond);
    // NaN and infinity are refused first, as they have no integer form. The lower limit is
    // included and the upper one is not.
    if (!std::isfinite(added) || added + static_cast<double>(startMs) < -epochMs ||
        added + static_cast<double>(startMs) >= static_cast<double>(kMaxMilliseconds) - epochMs) {
        return std::nullopt;
    }
    // The cast cuts toward zero, so half a unit is added away from zero first: 1.5 becomes 2 and
    // -1.5 becomes -2.
    const int64_t addMs = static_cast<int64_t>(added >= 0 ? added + 0.5 : added - 0.5);  // halves away from zero
    const int64_t ms = startMs + addMs;
    // Checked again on exact integers, because a value just under the upper limit can pass the
    // test above and then round up onto it.
    if (ms < -(kEpochTicks / kTicksPerMillisecond) || ms >= kMaxMilliseconds - kEpochTicks / kTicksPerMillisecond) {
        return std::nullopt;
    }
    return FromMillisecondsSinceEpoch(ms);
}

std::string TimeHelper::GetCurrentDateWithYMD() {
    DateTime now = LocalNow();
    return fmt::format("{:04}{:02}{:02}", now.year, now.month, now.day);
}

std::string TimeHelper::GetCurrentDateWithYMDHMS() {
    DateTime now = LocalNow();
    return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", now.year, now.month, now.day, now.hour, now.minute,
                       now.second);
}

std::string TimeHelper::GetSysTimeZone() { return "GMT" + OffsetText(); }

int TimeHelper::GetSysGMTTimeZone() {
    // Cuts toward zero as OffsetText does, so +05:30 gives 5 and -03:30 gives -3.
    auto hours = std::chrono::duration_cast<std::chrono::hours>(WallClock::UtcOffset()).count();
    return static_cast<int>(hours);
}

double TimeHelper::FuncCostTime(const std::function<void()>& func) {
    const auto start = WallClock::Now();
    // Calling an empty std::function throws, so it is skipped and just the gap between the two
    // readings is returned. An exception from func passes through to the caller.
    if (func) func();
    const auto elapsed = WallClock::Now() - start;
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace Common::Utils
