#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/moment.h"
#include "core/trash_item.h"

namespace varnelo {

// How one kind of trash keeps its items inside a trash directory: each item is an entry
// (a file, folder or link holding the deleted data) and a record of its deletion.
struct TrashLayout {
    char separator;  // of the store's paths
    // Folders inside a trash directory; "" is the trash directory itself.
    std::string_view entryFolder;
    std::string_view recordFolder;
    // The program's own folder inside a trash directory, where an item is moved before it
    // is removed, so that no other program can reach it meanwhile.
    std::string_view claimFolder;
    // A larger record cannot be a real one and counts as unreadable.
    std::size_t recordLimit;
    // The record's name for an entry's name; "" when such an entry has no record.
    std::string (*recordName)(std::string_view entryName);
    // The entry's name for a record's name; "" when it is no record's name.
    std::string (*entryNameOfRecord)(std::string_view recordName);
    // The moment of deletion a record gives; nullopt when it gives none.
    std::optional<Moment> (*deletedAt)(std::string_view record);
    // A cache of folder sizes by entry name, in the trash directory; "" when there is none.
    std::string_view sizeCache;
};

// Where a store path lies: one of the trash directories, and the entry's name in its
// entry folder.
struct StoreLocation {
    std::size_t trashDir;  // index into the trash directories given
    std::string name;
};

// The path must be exactly <trashDir><sep><entryFolder><sep><name> for one of the trash
// directories, each absolute and without "." or ".." (a trailing separator is allowed): no
// other spelling is accepted, so that nothing beside or above the entry folder can be named.
std::optional<StoreLocation> LocateEntry(const TrashLayout& layout,
                                         const std::vector<TrashDirRef>& trashDirs,
                                         std::string_view storePath);

// The freedesktop.org Trash: files/<name> and info/<name>.trashinfo, with the
// directorysizes cache.
extern const TrashLayout kFreedesktopTrash;

}  // namespace varnelo
