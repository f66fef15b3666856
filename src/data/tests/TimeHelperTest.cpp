/*
 * Checks time stamps, zone texts, date texts and span conversion against a simulated clock, so
 * results don't depend on the machine. ScopedWallClock supplies a fixed UTC instant and a zone
 * offset for as long as it is in scope, and TimeHelper is then asked for values worked out by
 * hand. Time stamps ignore the offset, while date texts and converted dates are shifted by it. The
 * last test replaces the clock's source directly and has to restore it itself.
 */
#include "data/TimeHelper.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/core/WallClock.h"

namespace {

using Common::Utils::DateTime;
using Common::Utils::TimeHelper;
using Common::Utils::TimeType;
using engine::ScopedWallClock;
using engine::WallClock;
using namespace std::chrono;

WallClock::TimePoint At(sys_days day, milliseconds time = {}) { return WallClock::TimePoint(day.time_since_epoch() + time); }

TEST(TimeHelper, FixedUnitStampsAtOneDay) {
    ScopedWallClock clock(At(sys_days(1970y / 1 / 2)), hours(8));
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampSecond(), 86400.0);  // UTC, whatever the zone
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampDay(), 1.0);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampHour(), 24.0);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampMinute(), 1440.0);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampMillisecond(), 86400000.0);
}

// 90,999 ms is 90.999 s, or about 1.5 minutes; both results drop the fraction.
// GetCurrentTimeStamp, tested next, rounds instead.
TEST(TimeHelper, FixedUnitStampsTruncate) {
    ScopedWallClock clock(At(sys_days(1970y / 1 / 1), milliseconds(90'999)), hours(0));
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampSecond(), 90.0);
    EXPECT_EQ(TimeHelper::GetCurrentTimeStampMinute(), 1.0);
}

// Exact halves go to the even neighbour: 2500 ms is 2.5 s and gives 2, 3500 ms gives 4, and half a
// day gives 0. 2501 ms is past the half and gives 3. A type outside the enum gives 0.
TEST(TimeHelper, UnitStampRoundsHalvesToEven) {
    struct Case {
        int64_t ms;
        TimeType type;
        double expected;
    } cases[] = {
        {2500, TimeType::Second, 2}, {3500, TimeType::Second, 4}, {2501, TimeType::Second, 3},
        {2500, TimeType::Millisecond, 2500}, {90'000, TimeType::Minute, 2}, {150'000, TimeType::Minute, 2},
        {5'400'000, TimeType::Hour, 2}, {43'200'000, TimeType::Day, 0}, {129'600'000, TimeType::Day, 2},
        {1000, static_cast<TimeType>(9), 0},
    };
    for (const auto& c : cases) {
        ScopedWallClock clock(At(sys_days(1970y / 1 / 1), milliseconds(c.ms)), minutes(330));
        EXPECT_EQ(TimeHelper::GetCurrentTimeStamp(c.type), c.expected) << c.ms << " " << static_cast<int>(c.type);
    }
    ScopedWallClock clock(At(sys_days(1970y / 1 / 1)) + microseconds(1500), hours(0));
    // Milliseconds are not rounded: 1500 microseconds stay 1.5.
    EXPECT_DOUBLE_EQ(TimeHelper::GetCurrentTimeStamp(TimeType::Millisecond), 1.5);
}

// Offsets are cut to whole hours towards zero, so -330 minutes gives -5 where rounding down would
// give -6. At -30 minutes the hour is 0 and the text carries a plus sign.
TEST(TimeHelper, ZoneTexts) {
    struct Case {
        minutes offset;
        const char* text;
        int hours;
    } cases[] = {
        {minutes(330), "GMT+5", 5}, {minutes(480), "GMT+8", 8},   {minutes(-300), "GMT-5", -5},
        {minutes(-330), "GMT-5", -5}, {minutes(0), "GMT+0", 0}, {minutes(-30), "GMT+0", 0},
    };
    for (const auto& c : cases) {
        ScopedWallClock clock(At(sys_days(2024y / 6 / 1)), c.offset);
        EXPECT_EQ(TimeHelper::GetSysTimeZone(), c.text);
        EXPECT_EQ(TimeHelper::GetSysGMTTimeZone(), c.hours);
    }
}

TEST(TimeHelper, LocalDateTexts) {
    // 23:30:07 UTC on a leap day plus one hour is 00:30:07 on 1 March, so the shift must carry
    // through day and month.
    ScopedWallClock clock(At(sys_days(2024y / 2 / 29), hours(23) + minutes(30) + seconds(7)), hours(1));
    EXPECT_EQ(TimeHelper::GetCurrentDateWithYMD(), "20240301");
    EXPECT_EQ(TimeHelper::GetCurrentDateWithYMDHMS(), "20240301003007");
}

TEST(TimeHelper, TimeWithTimeSpan) {
    ScopedWallClock clock(At(sys_days(2024y / 6 / 1)), hours(2));
    const double nowMs = TimeHelper::GetCurrentTimeStampMillisecond();
    auto date = TimeHelper::GetTimeWithTimeSpan(nowMs, TimeType::Millisecond);
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, (DateTime{2024, 6, 1, 2, 0, 0, 0}));  // local time
    // The span counts from the 1970 epoch and the two-hour zone is added after: 1.5 days is 12:00
    // on 2 January, shown as 14:00.
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(1.5, TimeType::Day), (DateTime{1970, 1, 2, 14, 0, 0, 0}));
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(1.0005, TimeType::Second), (DateTime{1970, 1, 1, 2, 0, 1, 1}));
    // Three hours before the epoch plus the two-hour zone is 23:00 on the previous day.
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(-3, TimeType::Hour), (DateTime{1969, 12, 31, 23, 0, 0, 0}));
    // An unknown unit counts as a zero span, which leaves the epoch in local time.
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(42, static_cast<TimeType>(7)), (DateTime{1970, 1, 1, 2, 0, 0, 0}));
    // Spans too large in either direction give no value instead of an overflowed date.
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(1e300, TimeType::Day), std::nullopt);
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(-1e18, TimeType::Second), std::nullopt);
    EXPECT_EQ(TimeHelper::GetTimeWithTimeSpan(1e20, TimeType::Millisecond), std::nullopt);
}

TEST(TimeHelper, FuncCostTimeUsesTheWallClock) {
    std::atomic<int64_t> calls{0};
    // Each reading moves the clock 5 ms on, starting at 0. A cost of 5 thus means exactly one step
    // between the start and end readings.
    WallClock::SetSource([&] { return WallClock::TimePoint(milliseconds(5 * calls++)); });
    bool ran = false;
    double cost = TimeHelper::FuncCostTime([&] { ran = true; });
    // The source holds a reference to the local counter, so it must be removed before this test
    // returns.
    WallClock::SetSource({});
    EXPECT_TRUE(ran);
    EXPECT_DOUBLE_EQ(cost, 5.0);
}

}  // namespace
