#pragma once

#include <cstdint>
#include <optional>

#include "core/folder_listing.h"

namespace varnelo {

// Reaches the place one step at a time, each step opened as itself (a reparse point is not
// followed, and is no folder to enter) and checked against the identity that was listed, and
// lists it.
FolderListing ListFolder(const FolderPlace& place);

// Total size of the files in the tree at the place; reparse points are not followed. nullopt
// when the place cannot be reached as listed.
std::optional<std::uint64_t> FolderTreeSize(const FolderPlace& place);

}  // namespace varnelo
