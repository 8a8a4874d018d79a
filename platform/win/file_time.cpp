#include "platform/win/file_time.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace varnelo {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
constexpr std::int64_t kUnixEpochTicks = kUnixEpochSeconds * kTicksPerSecond;

}  // namespace

std::optional<Moment> LocalMomentOfFileTime(std::uint64_t ticks) {
    const FILETIME fileTime{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc;
    SYSTEMTIME local;
    // FileTimeToLocalFileTime would apply today's offset to every date.
    if (!FileTimeToSystemTime(&fileTime, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{local.wYear}, month{local.wMonth}, day{local.wDay}};
    if (!date.ok()) return std::nullopt;
    return local_days{date} + hours{local.wHour} + minutes{local.wMinute} + seconds{local.wSecond};
}

std::int64_t UnixSecondsOfFileTime(std::int64_t ticks) {
    const std::int64_t seconds = ticks / kTicksPerSecond - (ticks % kTicksPerSecond < 0 ? 1 : 0);
    return seconds - kUnixEpochSeconds;
}

std::int64_t UnixNanosecondsOfFileTime(std::int64_t ticks) {
    constexpr std::int64_t kLow = std::numeric_limits<std::int64_t>::min() / 100 + kUnixEpochTicks;
    constexpr std::int64_t kHigh = std::numeric_limits<std::int64_t>::max() / 100 + kUnixEpochTicks;
    return (std::clamp(ticks, kLow, kHigh) - kUnixEpochTicks) * 100;
}

}  // namespace varnelo
