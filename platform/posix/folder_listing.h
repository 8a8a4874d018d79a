#pragma once

#include <cstdint>
#include <optional>

#include "core/folder_listing.h"

namespace varnelo {

// Reaches the place one step at a time, each opened without following a link and
// checked against the identity that was listed, and lists it.
FolderListing ListFolder(const FolderPlace& place);

// Total st_size of the non-directories in the tree at the place; links are not followed
// and the file system is not left. nullopt when the place cannot be reached as listed.
std::optional<std::uint64_t> FolderTreeSize(const FolderPlace& place);

}  // namespace varnelo
