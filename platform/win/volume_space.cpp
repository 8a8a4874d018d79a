#include "platform/win/volume_space.h"

#include <windows.h>

#include "platform/win/file_identity.h"
#include "platform/win/unique_handle.h"
#include "platform/win/wide_text.h"

namespace varnelo {

std::optional<VolumeSpace> DiskFreeSpace::SpaceOf(const TrashDirRef& trashDir) {
    const std::wstring path = Widen(trashDir.path);
    // Held open while the space is asked, so that the path names the folder that was listed.
    const UniqueHandle folder(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    ULARGE_INTEGER available;
    ULARGE_INTEGER total;
    if (!folder || !GetFileInformationByHandle(folder.get(), &info) ||
        FileIdOf(info) != trashDir.id ||
        !GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr))
        return std::nullopt;
    return VolumeSpace{.freeBytes = available.QuadPart, .totalBytes = total.QuadPart};
}

}  // namespace varnelo
