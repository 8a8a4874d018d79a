#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnelo {

// The record that a Recycle Bin folder keeps beside each deleted item: $I<id><ext> beside the
// data $R<id><ext>.
struct RecycleInfo {
    std::uint64_t version = 0;       // 1 (Windows Vista to 8.1) or 2 (Windows 10 and later)
    std::uint64_t originalSize = 0;  // bytes
    std::uint64_t deletedAt = 0;     // FILETIME, UTC: 100-ns ticks since 1601-01-01
    std::string originalPath;        // UTF-8 as Utf16ToUtf8 gives it, backslashes kept
    friend bool operator==(const RecycleInfo&, const RecycleInfo&) = default;
};

// Reads the bytes of a $I file, little-endian: version, original size and deletion time, 8
// bytes each, then the original path in UTF-16. Version 1: 260 units, NUL-padded (544 bytes
// in all). Version 2: a 4-byte count of units including the terminating NUL, then exactly
// those units. nullopt for anything else: another version or length, an empty path, a NUL
// inside the path or a missing terminator. Never reads outside the bytes.
std::optional<RecycleInfo> ParseRecycleInfo(std::string_view bytes);

}  // namespace varnelo
