#include "core/folder_listing.h"

#include <algorithm>

#include "core/natural_order.h"

namespace varnelo {

void SortFolderEntries(std::vector<FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        return NaturalLess(a.name, b.name);
    });
}

}  // namespace varnelo
