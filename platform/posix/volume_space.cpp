#include "platform/posix/volume_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/posix/unique_fd.h"

namespace varnelo {

std::optional<VolumeSpace> StatvfsVolumeSpace::SpaceOf(const TrashDirRef& trashDir) {
    // By a descriptor of the directory that was listed: a volume mounted over its path since
    // then would tell another volume's space.
    const UniqueFd dir(open(trashDir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    struct statvfs space;
    if (!dir || fstat(dir.get(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_dev) != trashDir.id.device ||
        static_cast<std::uint64_t>(st.st_ino) != trashDir.id.inode ||
        fstatvfs(dir.get(), &space) != 0)
        return std::nullopt;
    const std::uint64_t unit = space.f_frsize;
    return VolumeSpace{.freeBytes = std::uint64_t{space.f_bavail} * unit,
                       .totalBytes = std::uint64_t{space.f_blocks} * unit};
}

}  // namespace varnelo
