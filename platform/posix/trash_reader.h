#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/trash_item.h"

namespace varnelo {

// Paths of the original locations and of the store are POSIX paths.
inline constexpr char kPathSeparator = '/';

struct TrashRoots {
    std::string homeTrash;
    std::vector<std::string> volumeRoots;
};

// homeTrash is $XDG_DATA_HOME/Trash ($HOME/.local/share/Trash when that is unset, empty or
// relative). volumeRoots are the mount points of real file systems, or, when the environment
// variable VARNELO_VOLUME_ROOTS is set (even empty), the ':'-separated list it holds.
TrashRoots DefaultTrashRoots();

// The current user's trash directories, home trash first, then for each volume root
// $topdir/.Trash/$uid and $topdir/.Trash-$uid where they pass the safety checks. Paths as
// given, without a trailing slash; no directory twice.
std::vector<TrashDirRef> UsableTrashDirs(const TrashRoots& roots);

// One item per entry of each files/ folder; folders first, then by display name in
// natural order.
TrashContents ReadTrash(const TrashRoots& roots);

}  // namespace varnelo
