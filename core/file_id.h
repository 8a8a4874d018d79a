#pragma once

#include <cstdint>

namespace varnelo {

// Identity of a file-system object while it exists: device and inode (on Windows, the
// volume serial number and the file index).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// Whether an entry is still the very object a list showed. A freed inode is handed to the
// next new file and a volume mounted in another's place repeats its inode numbers, so the
// change time (to the nanosecond) and the birth time take part too.
struct EntryStamp {
    FileId id;
    std::int64_t changeTimeNs = 0;
    std::int64_t birthTimeNs = 0;  // 0 where the file system does not tell
    friend bool operator==(const EntryStamp&, const EntryStamp&) = default;
};

}  // namespace varnelo
