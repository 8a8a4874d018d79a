#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_id.h"

namespace varnelo {

// A folder inside a trash item, as each platform lists it.

// One step down into a folder: the entry's name and the identity it had when listed.
struct FolderStep {
    std::string name;
    FileId id;
};

// A folder inside a trash item: the item's entry, then the steps below it (none: the item
// itself).
struct FolderPlace {
    std::string itemPath;
    FileId itemId;
    std::vector<FolderStep> steps;
};

struct FolderEntry {
    std::string name;             // the file system's exact bytes
    std::uint64_t sizeBytes = 0;  // of a non-directory; 0 for a folder
    bool isDirectory = false;     // the entry itself, not followed
    bool isSymlink = false;
    std::int64_t modifiedSeconds = 0;
    FileId id;
};

enum class ListingResult {
    Listed,
    Changed,  // a step is gone, is a link now, or is no longer the object that was listed
    Failed,   // a step or the folder could not be read
};

struct FolderListing {
    ListingResult result = ListingResult::Failed;
    std::vector<FolderEntry> entries;  // in the order SortFolderEntries gives
};

// Folders first, then by name in natural order, as the trash's own rows.
void SortFolderEntries(std::vector<FolderEntry>& entries);

}  // namespace varnelo
