#pragma once

#include "core/trash_layout.h"

namespace varnelo {

// A user's Recycle Bin folder on one volume, <root>\$Recycle.Bin\<SID>: each item is the
// entry $R<id><ext> (a file or a whole folder) beside its record $I<id><ext>, both in the
// folder itself. The program's claim folder, "$Varnelo", stands beside them; being neither a
// $R nor a $I, it is no item to Explorer or to the program's own list. No folder-size cache.
extern const TrashLayout kRecycleBinLayout;

}  // namespace varnelo
