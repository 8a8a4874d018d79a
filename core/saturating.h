#pragma once

#include <cstdint>
#include <limits>

namespace varnelo {

// Sizes come from outside (file systems, a cache any program may write) and may be
// absurd; a sum stops at the largest value instead of wrapping around.
constexpr std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// For sums of non-negative sizes; a negative part counts as nothing.
constexpr std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    if (b <= 0) return a;
    return a > std::numeric_limits<std::int64_t>::max() - b
               ? std::numeric_limits<std::int64_t>::max()
               : a + b;
}

}  // namespace varnelo
