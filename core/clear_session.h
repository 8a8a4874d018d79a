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
// killed meanwhile leaves its temporary file where the next session clears it away. It is
// only a cache: where the claim folder is not the program's own, the cache stays as it is.
void DropSizeCacheLines(FileSystem& fs, const TrashLayout& layout, DirHandle trashDir,
                        const std::unordered_set<std::string>& names);

// What the list showed of the item to be removed.
struct KillTarget {
    std::string storePath;                  // the entry's full path, exact bytes
    EntryStamp listed;                      // the entry when the list was read
    std::optional<Moment> listedDeletedAt;  // its record's date then; empty: none readable
};

inline KillTarget TargetOf(const TrashItem& item) {
    return {.storePath = item.storePath, .listed = item.stamp, .listedDeletedAt = item.deletedAt};
}

enum class KillResult {
    Removed,      // the entry is verifiably gone, and its record and cache line with it
    AlreadyGone,  // another program had taken it away; a stale record of it is dropped
    NotRemoved,   // refused, changed since listed, or not completely removable: left in place
};

// Removes trash items for good, so that no other program can lose data by it:
//  - only an entry directly inside the entry folder of one of the trash directories the
//    list was read from, the very directories (by identity) and the very entry (by
//    identity and birth time, with the record the list showed);
//  - the entry is first moved into a folder of this program's inside the same trash
//    directory, and only then looked at and removed. Its record stays where it is until
//    the entry is gone, so that no other program can trash another item under its name
//    meanwhile, and whoever moves the entry first has the item: a restore that comes
//    first wins and the item is not touched; one that comes later finds nothing;
//  - an item that is not the listed one, or cannot be removed completely, goes back;
//  - whatever a run that was killed left in such a folder is settled by the next session
//    on that trash directory from what it finds there: an entry whose record is still in
//    place goes back, one whose record is gone was being removed and goes;
//  - a claim folder that is not the program's own (a link, a file, a mount point, another
//    device, another owner, open to others) is never used or touched, and its trash
//    directory is not cleared.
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

    // Settles what interrupted sessions left in every trash directory, where no running
    // session holds it.
    void RecoverInterrupted();

    // Lets a window be served while one item is removed, or the session ends, which may
    // take long; the removal is never stopped there. The progress outlives the session.
    void ServeDuringRemoval(Progress& progress) { progress_ = &progress; }

    // The claim folders found not to be the program's own, by path: their trash
    // directories were left as they were.
    const std::vector<std::string>& ForeignClaimFolders() const { return foreignClaimFolders_; }

  private:
    struct Store;

    // Null when the trash directory cannot be used: gone, or no longer the listed one.
    Store* OpenStore(std::size_t index);
    void Close(Store& store);
    // Opens the claim folder, checking it is the program's own; makes it when asked.
    bool OpenClaimRoot(Store& store, bool make);
    // Makes and locks this session's run folder in the claim folder.
    bool EnsureRun(Store& store);
    void Recover(Store& store);
    void SettleRun(Store& store, DirHandle run);
    void SettleEntry(Store& store, DirHandle from, const std::string& name);
    bool EntryInAnyRun(Store& store, const std::string& name);
    bool EntryIsAbsent(Store& store, const std::string& name);
    // Moves the entry into this session's run folder.
    FsStatus Claim(Store& store, const std::string& name);
    KillResult PutBack(Store& store, const std::string& name);
    KillResult Vanished(Store& store, const std::string& name, const KillTarget& target,
                        const std::optional<Moment>& cutoff);
    KillResult KillIn(Store& store, const std::string& name, const KillTarget& target,
                      const std::optional<Moment>& cutoff);

    FileSystem& fs_;
    const TrashLayout& layout_;
    std::vector<TrashDirRef> trashDirs_;
    std::vector<std::unique_ptr<Store>> stores_;  // by index of trashDirs_
    std::vector<bool> tried_;
    std::vector<std::string> foreignClaimFolders_;
    Unwatched unwatched_;
    Progress* progress_ = &unwatched_;
};

}  // namespace varnelo
