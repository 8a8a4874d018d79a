#pragma once

#include <windows.h>

#include "core/file_id.h"
#include "platform/win/file_time.h"

namespace varnelo {

// What Windows tells of an object's identity: its volume's serial number and its index.
inline FileId FileIdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// The entry as a list sees it: its identity with the change and creation times.
inline EntryStamp StampOf(const FileId& id, const FILE_BASIC_INFO& basic) {
    return {.id = id,
            .changeTimeNs = UnixNanosecondsOfFileTime(basic.ChangeTime.QuadPart),
            .birthTimeNs = UnixNanosecondsOfFileTime(basic.CreationTime.QuadPart)};
}

}  // namespace varnelo
