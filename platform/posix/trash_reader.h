#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/trash_item.h"

namespace varnelo {

class Progress;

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
// natural order. A large trash is read by several threads; the progress is asked on the
// calling thread alone, between entries and while it waits for the other threads or the
// sort, with the entries all threads have finished out of all listed. When it says stop,
// every thread stops before its next entry and nothing is given.
std::optional<TrashContents> ReadTrash(const TrashRoots& roots, Progress& progress);

}  // namespace varnelo
