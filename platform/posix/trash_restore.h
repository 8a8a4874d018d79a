#pragma once

#include <string>
#include <vector>

#include "core/list_commands.h"
#include "core/trash_item.h"

namespace varnelo {

// Moves a trash item back to its original location with one rename, recreating
// missing parent folders, and only then drops its .trashinfo and its line in the
// folder-size cache. Nothing is replaced and nothing is copied: an occupied place or
// another file system is refused, and folders made for a move that then fails are
// removed again. trashDirs are the trash directories the list was read from; a path not
// directly inside one of their files/ folders, or a trash directory that is no longer the
// listed one, is refused.
[[nodiscard]] RestoreOutcome RestoreItem(const std::vector<TrashDirRef>& trashDirs,
                                         const RestoreTarget& target);

}  // namespace varnelo
