#pragma once

#include <cstdint>
#include <optional>

#include "core/moment.h"

namespace varnelo {

// A FILETIME as one number: 100-ns ticks since 1601-01-01, UTC.

// The wall-clock reading in the system's time zone, with the summer time of that date, not
// of today: a deletion in January reads as a January clock showed it, whenever the list is
// read. Whole seconds; nullopt for a value Windows cannot convert.
std::optional<Moment> LocalMomentOfFileTime(std::uint64_t ticks);

// Since 1970-01-01 UTC, the seconds rounded down. Ticks as Windows hands them out in a
// LARGE_INTEGER; nanoseconds beyond what 64 bits hold (before 1677, after 2262) stop at the
// ends of that range.
std::int64_t UnixSecondsOfFileTime(std::int64_t ticks);
std::int64_t UnixNanosecondsOfFileTime(std::int64_t ticks);

}  // namespace varnelo
