#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/trash_item.h"

namespace varnelo {

class Progress;

// Paths of the original locations and of the store are Windows paths.
inline constexpr char kPathSeparator = '\\';

struct RecycleRoots {
    std::vector<std::string> volumeRoots;  // "C:\", or folders that stand in for drive roots
    std::string userSid;                   // "S-1-5-21-...", whose folders are read
};

// volumeRoots are the roots of the fixed drives or, when the environment variable
// VARNELO_VOLUME_ROOTS is set (even empty), the ';'-separated list it holds. userSid is the
// user of this process, from its token; empty when the token does not tell.
RecycleRoots DefaultRecycleRoots();

// The user's Recycle Bin folders are <root>\$Recycle.Bin\<userSid> for each volume root,
// where both are directories and neither is a reparse point; no folder is read twice. One
// item per $R<id><ext> entry of each folder, with the record of the $I<id><ext> beside it:
// original path, size and deletion moment. An entry whose record is missing or unreadable
// keeps an empty date (and its own size when it is a file); a record without its entry is no
// item. Folders first, then by display name in natural order. The progress is asked before
// each entry is read, all folders' entries counted; nothing when it stops the reading.
std::optional<TrashContents> ReadRecycleBin(const RecycleRoots& roots, Progress& progress);

}  // namespace varnelo
