#pragma once

#include <string>

#include "core/file_id.h"
#include "core/file_system.h"
#include "core/progress.h"

namespace varnelo {

enum class TreeResult {
    Removed,      // everything below the directory is gone, and for DeleteTree the directory too
    AlreadyGone,  // nothing stood at the name; nothing was touched
    Changed,      // the name holds another object than the one expected; nothing was touched
    NotRemoved,   // something stayed; what could be removed is gone
};

// Removes the directory `name` inside parent with everything below it, provided it is
// still the object `expected`. Links below it are removed as links, other file systems
// mounted below it are left alone, and a folder whose owner lacks read, write or search
// rights is given them when the user owns it. The walk keeps one directory open at a
// time and never builds paths, so depth is bounded only by memory. The progress is kept
// serving after each entry.
[[nodiscard]] TreeResult DeleteTree(FileSystem& fs, DirHandle parent, const std::string& name,
                                    FileId expected, Progress& progress);

// The same walk, leaving the emptied directory itself in place: a clear drops the item's
// record between the two, so that a run killed meanwhile leaves the empty folder to show
// what it was doing.
[[nodiscard]] TreeResult EmptyTree(FileSystem& fs, DirHandle parent, const std::string& name,
                                   FileId expected, Progress& progress);

}  // namespace varnelo
