#pragma once
// TimeHelper: Unix timestamps in several units, a timestamp back to a local
// date, compact date texts, the local UTC offset and a stopwatch for one call.
// "Now" and the local zone come from engine::WallClock, so both can be fixed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Common::Utils {

enum class TimeType { Millisecond = 0, Second = 1, Minute = 2, Hour = 3, Day = 4 };

// A calendar date and time without a zone mark (local time where returned).
struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool operator==(const DateTime&) const = default;
};

class TimeHelper {
public:
    // 100-nanosecond units from 0001-01-01 00:00:00 to the Unix epoch.
    static constexpr int64_t kEpochTicks = 621355968000000000LL;
    // The Unix epoch, 1970-01-01 00:00:00.
    static const DateTime dtOriginTime;

    // Whole units since the epoch in UTC, truncated, as doubles.
    static double GetCurrentTimeStampMillisecond();
    static double GetCurrentTimeStampSecond();
    static double GetCurrentTimeStampMinute();
    static double GetCurrentTimeStampHour();
    static double GetCurrentTimeStampDay();

    // Local now minus the epoch read as local time: milliseconds with their
    // fraction, the other units rounded half to even; 0 for an unknown unit.
    static double GetCurrentTimeStamp(TimeType timeType = TimeType::Second);

    // The local date and time `timeDif` units after the epoch (read as local
    // time), rounded to whole milliseconds. An unknown unit gives the epoch
    // itself; none when the result falls outside the years 1 to 9999.
    static std::optional<DateTime> GetTimeWithTimeSpan(double timeDif, TimeType timeType = TimeType::Second);

    static std::string GetCurrentDateWithYMD();     // "yyyyMMdd", local
    static std::string GetCurrentDateWithYMDHMS();  // "yyyyMMddHHmmss", local, 24-hour clock

    // "GMT" and the local UTC offset in whole hours with sign ("GMT+8", "GMT-5",
    // "GMT+0"); the minutes of half-hour zones are dropped.
    static std::string GetSysTimeZone();
    static int GetSysGMTTimeZone();

    // Runs `func` and returns its run time in milliseconds on the wall clock.
    static double FuncCostTime(const std::function<void()>& func);
};

}  // namespace Common::Utils
