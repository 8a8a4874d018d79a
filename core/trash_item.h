#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_id.h"
#include "core/moment.h"

namespace varnelo {

// One deleted item as a trash store holds it: an entry of a freedesktop.org trash's
// files/ folder, or a $R entry of a Recycle Bin folder.
struct TrashItem {
    std::string storePath;            // the entry's full path, the file system's exact bytes
    std::string entryName;            // the entry's name in its folder
    std::string originalPath;         // absolute original location; empty when unknown
    std::optional<Moment> deletedAt;  // empty: no readable record of the deletion
    std::uint64_t sizeBytes = 0;
    bool isDirectory = false;          // the entry itself, not followed
    bool isSymlink = false;            // a link of any kind (on Windows: a reparse point)
    std::int64_t modifiedSeconds = 0;  // the entry's modification time, seconds since the epoch
    EntryStamp stamp;                  // the entry when it was listed
    std::size_t trashDir = 0;          // index into TrashContents::trashDirs
};

// A trash directory as it was found: its path and the object it was.
struct TrashDirRef {
    std::string path;
    FileId id;
};

struct TrashContents {
    std::vector<TrashDirRef> trashDirs;
    std::vector<TrashItem> items;
};

// Sorts as the desktop's file managers show a folder: folders first, then by display name
// in natural order, ties by the exact bytes.
void SortTrashItems(std::vector<TrashItem>& items, char separator);

// The last component of originalPath, else the entry's name.
std::string_view DisplayName(const TrashItem& item, char separator);
// The folder part of originalPath, else "". A root keeps its separator ("/", "C:\").
std::string OriginalFolder(const TrashItem& item, char separator);

}  // namespace varnelo
