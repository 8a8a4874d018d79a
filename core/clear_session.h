#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/file_id.h"
#include "core/file_system.h"
#include "core/moment.h"
#include "core/progress.h"
#include "core/trash_item.h"
#include "core/trash_layout.h"

namespace varnelo {

// Drops the lines of names from a trash directory's folder-size cache. The new cache is
// written in the program's claim folder and renamed over the old one, so that a process
// killed meanwhile leaves its temporary file where the next session clears it away.
void DropSizeCacheLines(FileSystem& fs, const TrashLayout& layout, DirHandle trashDir,
                        const std::unordered_set<std::string>& names);

// What the list showed of the item to be removed.
struct KillTarget {
    std::string storePath;  // the entry's full path, exact bytes
    EntryStamp listed;      // the entry when the list was read
};

enum class KillResult {
    Removed,      // the entry is verifiably gone; then its record and cache line are dropped
    AlreadyGone,  // another program had taken it away; a stale record of it is dropped
    NotRemoved,   // refused, changed since listed, or not completely removable: left in place
};

// Removes trash items for good, so that no other program can lose data by it:
//  - only an entry directly inside the entry folder of one of the trash directories the
//    list was read from, the very directories (by identity) and the very entry (by
//    identity, change and birth time);
//  - an item is first moved, with its record, into a folder of this program's inside the
//    same trash directory, and only then removed: a restore that comes first wins and the
//    item is not touched; one that comes later finds nothing;
//  - an item that cannot be removed completely goes back under its name, or another free
//    one, with its record;
//  - whatever a run that was killed left in such a folder is put back by the next session
//    on that trash directory, unless another running session holds it.
// The folder-size cache is rewritten once, when the session ends.
class ClearSession {
  public:
    ClearSession(FileSystem& fs, const TrashLayout& layout, std::vector<TrashDirRef> trashDirs);
    ~ClearSession();
    ClearSession(const ClearSession&) = delete;
    ClearSession& operator=(const ClearSession&) = delete;

    // With a cutoff, the item's record must still give a deletion before it; without one,
    // the user picked the item and its date is no reason to keep it.
    [[nodiscard]] KillResult Kill(const KillTarget& target, std::optional<Moment> cutoff);

    // Puts back what interrupted sessions left in every trash directory, where no running
    // session holds it.
    void RecoverInterrupted();

    // Lets a window be served while one item is removed, or the session ends, which may
    // take long; the removal is never stopped there. The progress outlives the session.
    void ServeDuringRemoval(Progress& progress) { progress_ = &progress; }

  private:
    struct Store;

    // Null when the trash directory cannot be used: gone, or no longer the listed one.
    Store* OpenStore(std::size_t index);
    void Close(Store& store);
    // Makes and locks this session's claim folder in the trash directory.
    bool EnsureRun(Store& store);
    void Recover(Store& store);
    void PutBackEntries(Store& store, const FolderHandle& entries, const FolderHandle& records);
    void SettleRecords(Store& store, const FolderHandle& records);
    // Moves the entry into this session's claim folder.
    FsStatus Claim(Store& store, const std::string& name, const EntryStatus& entry);
    // Asked once more before anything is dropped because an entry is missing.
    bool EntryIsAbsent(Store& store, const std::string& name);
    KillResult DropVanished(Store& store, const std::string& name, const std::string& recordName);
    KillResult KillIn(Store& store, const std::string& name, const EntryStamp& listed,
                      const std::optional<Moment>& cutoff);

    FileSystem& fs_;
    const TrashLayout& layout_;
    std::vector<TrashDirRef> trashDirs_;
    std::vector<std::unique_ptr<Store>> stores_;  // by index of trashDirs_
    std::vector<bool> tried_;
    Unwatched unwatched_;
    Progress* progress_ = &unwatched_;
};

}  // namespace varnelo
