#pragma once

#include <vector>

#include "core/list_commands.h"
#include "core/trash_item.h"

namespace varnelo {

// Moves a Recycle Bin item back to its original location with one rename by handle,
// recreating missing parent folders, and only then removes its $I. Nothing is replaced and
// nothing is copied: an occupied place or another volume is refused, and folders made for a
// move that then fails are removed again. trashDirs are the Recycle Bin folders the list was
// read from; a path not directly inside one of them, an entry that is no longer the listed
// one, or a folder that is no longer the listed one, is refused.
[[nodiscard]] RestoreOutcome RestoreItem(const std::vector<TrashDirRef>& trashDirs,
                                         const RestoreTarget& target);

}  // namespace varnelo
