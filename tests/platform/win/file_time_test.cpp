#include "platform/win/file_time.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

namespace varnelo {
namespace {

using namespace std::chrono;

constexpr std::int64_t kUnixEpoch = 116'444'736'000'000'000;  // ticks at 1970-01-01

std::uint64_t Ticks(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    const sys_seconds t =
        sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
    return static_cast<std::uint64_t>(t.time_since_epoch().count() * 10'000'000 + kUnixEpoch);
}

Moment At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(LocalMomentOfFileTimeTest, GivesTheClockOfThatDateNotOfToday) {
    // The test environment starts Wine in Europe/Berlin.
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "run with TZ=Europe/Berlin";
    ASSERT_EQ(zone.DaylightDate.wMonth, 3) << "run with TZ=Europe/Berlin";

    struct Case {
        const char* name;
        std::uint64_t ticks;
        std::optional<Moment> local;
    };
    const Case cases[] = {
        {.name = "winter",
         .ticks = Ticks(2023, 1, 15, 12, 0, 0),
         .local = At(2023, 1, 15, 13, 0, 0)},
        {.name = "summer",
         .ticks = Ticks(2023, 7, 15, 12, 0, 0),
         .local = At(2023, 7, 15, 14, 0, 0)},
        {.name = "last second before summer time",
         .ticks = Ticks(2023, 3, 26, 0, 59, 59),
         .local = At(2023, 3, 26, 1, 59, 59)},
        {.name = "first second of summer time",
         .ticks = Ticks(2023, 3, 26, 1, 0, 0),
         .local = At(2023, 3, 26, 3, 0, 0)},
        {.name = "last second of summer time",
         .ticks = Ticks(2023, 10, 29, 0, 59, 59),
         .local = At(2023, 10, 29, 2, 59, 59)},
        {.name = "first second after summer time",
         .ticks = Ticks(2023, 10, 29, 1, 0, 0),
         .local = At(2023, 10, 29, 2, 0, 0)},
        {.name = "into a leap day's next day",
         .ticks = Ticks(2004, 2, 29, 23, 30, 0),
         .local = At(2004, 3, 1, 0, 30, 0)},
        {.name = "fractions are cut, not rounded",
         .ticks = Ticks(2023, 1, 15, 12, 0, 0) + 9'999'999,
         .local = At(2023, 1, 15, 13, 0, 0)},
        {.name = "the first tick", .ticks = 0, .local = At(1601, 1, 1, 1, 0, 0)},
        {.name = "beyond what Windows converts",
         .ticks = 0x8000'0000'0000'0000,
         .local = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalMomentOfFileTime(c.ticks), c.local);
    }
}

TEST(UnixTimeOfFileTimeTest, CountsFromNineteenSeventyAndStaysInRange) {
    struct Case {
        std::int64_t ticks;
        std::int64_t seconds;
        std::int64_t nanoseconds;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const Case cases[] = {
        {.ticks = kUnixEpoch, .seconds = 0, .nanoseconds = 0},
        {.ticks = kUnixEpoch + 1, .seconds = 0, .nanoseconds = 100},
        {.ticks = kUnixEpoch - 1, .seconds = -1, .nanoseconds = -100},
        {.ticks = kUnixEpoch + 10'000'000, .seconds = 1, .nanoseconds = 1'000'000'000},
        {.ticks = 0,
         .seconds = -11'644'473'600,
         .nanoseconds = kMin / 100 * 100},  // 1601: before 1677
        {.ticks = kMax,
         .seconds = kMax / 10'000'000 - 11'644'473'600,
         .nanoseconds = kMax / 100 * 100},
        {.ticks = kMin,
         .seconds = kMin / 10'000'000 - 1 - 11'644'473'600,
         .nanoseconds = kMin / 100 * 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(UnixSecondsOfFileTime(c.ticks), c.seconds);
        EXPECT_EQ(UnixNanosecondsOfFileTime(c.ticks), c.nanoseconds);
    }
}

}  // namespace
}  // namespace varnelo
