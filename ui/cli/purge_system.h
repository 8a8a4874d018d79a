#pragma once

#include <memory>
#include <string_view>

#include "core/handlers.h"
#include "core/moment.h"
#include "core/trash_item.h"

namespace varnelo {

class FileSystem;
class VolumeSpaceReader;
struct TrashLayout;

// What varnelo-purge needs of the system it runs on: its trash, read as the window reads it,
// and what clears it. purge_system_posix.cpp and purge_system_win.cpp give it.
class PurgeSystem {
  public:
    virtual ~PurgeSystem() = default;
    // Every trash the window lists, after what an interrupted clear left is put back.
    virtual TrashContents ReadTrash() = 0;
    virtual FileSystem& Files() = 0;
    virtual const TrashLayout& Layout() const = 0;
    virtual char Separator() const = 0;
    virtual LocaleTexts Texts() const = 0;
    virtual VolumeSpaceReader& Space() = 0;
    // Told once a clear has taken items out of the trash.
    virtual void Cleared() = 0;
};

std::unique_ptr<PurgeSystem> MakePurgeSystem();

// The local wall-clock time, as the window reads today from it.
Moment LocalNow();

// Which trash is read, for the help: "主目录的回收站和各卷上的回收站" or the drives' bins.
extern const std::string_view kTrashesReadText;

}  // namespace varnelo
