#include "core/clear_session.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

#include "core/delete_tree.h"
#include "core/directory_sizes.h"

namespace varnelo {

namespace {

constexpr std::size_t kDirectorySizesLimit = std::size_t{64} << 20;
// Names to try when an entry goes back and its own name has been taken meanwhile.
constexpr int kNameAttempts = 100;
constexpr int kRunFolderAttempts = 3;

// An entry keeps its identity when it is moved, but its change time moves with it.
bool SameObject(const EntryStatus& now, const EntryStamp& listed) {
    return now.id == listed.id && now.birthTimeNs == listed.birthTimeNs;
}

std::string RunFolderName() {
    static std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t value = random();
    std::string name = "run-";
    for (int i = 0; i < 16; ++i, value >>= 4) name += kDigits[value & 0xF];
    return name;
}

// Opens name inside dir, or dir itself for "". NotFound leaves it absent.
FsCode OpenSub(FileSystem& fs, DirHandle dir, std::string_view name, FolderHandle& out) {
    if (name.empty()) {
        out = FolderHandle(dir);
        return FsCode::Ok;
    }
    FsResult<DirHandle> opened = fs.OpenChildDirectory(dir, std::string(name));
    if (!opened.ok()) return opened.code();
    out = FolderHandle(ScopedDir(fs, opened.value()));
    return FsCode::Ok;
}

FsCode MakeAndOpenSub(FileSystem& fs, DirHandle dir, std::string_view name, FolderHandle& out) {
    if (!name.empty()) {
        const FsStatus made = fs.MakeDirectory(dir, std::string(name));
        if (!made.ok() && made.code != FsCode::Exists) return made.code;
    }
    return OpenSub(fs, dir, name, out);
}

}  // namespace

// One trash directory in use by the session.
struct ClearSession::Store {
    explicit Store(ScopedDir trashDir) : trash(std::move(trashDir)) {}

    ScopedDir trash;
    FolderHandle entries;  // absent: the trash directory has no entry folder at all
    FolderHandle records;  // absent: no record folder
    // The session's claim folder, made on first use: <claimFolder>/<run>/<entry|record folder>.
    std::optional<ScopedDir> claimRoot;
    std::string runName;
    std::optional<ScopedDir> run;
    FolderHandle runEntries;
    FolderHandle runRecords;
    bool runBroken = false;
    std::unordered_set<std::string> gone;  // entry names whose size-cache line is stale
};

namespace {

// Moves a claimed entry, with its record when it has one, back where the trash keeps it:
// under its own name, or another free one when that has been taken meanwhile. Nothing is
// replaced. False when the entry could not go back; it then stays where it was.
bool PutBack(FileSystem& fs, const TrashLayout& layout, DirHandle fromEntries,
             DirHandle fromRecords, const std::string& name, bool hasRecord,
             const FolderHandle& entries, const FolderHandle& records) {
    if (!entries.present()) return false;
    const std::string recordName = layout.recordName(name);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = attempt == 0 ? name : layout.otherName(name, attempt);
        const FsStatus moved = fs.MoveEntry(fromEntries, name, entries.get(), candidate);
        if (moved.code == FsCode::Exists) continue;
        if (!moved.ok()) return false;
        if (!hasRecord || !records.present()) return true;
        const FsStatus back =
            fs.MoveEntry(fromRecords, recordName, records.get(), layout.recordName(candidate));
        if (back.code != FsCode::Exists) return true;
        // The record's name is taken though the entry's was free: try the next pair.
        if (!fs.MoveEntry(entries.get(), candidate, fromEntries, name).ok()) return true;
    }
    return false;
}

}  // namespace

void DropSizeCacheLines(FileSystem& fs, const TrashLayout& layout, DirHandle trashDir,
                        const std::unordered_set<std::string>& names) {
    if (layout.sizeCache.empty()) return;
    // It is only a cache: when it cannot be read or written it stays as it is.
    const std::string cache(layout.sizeCache);
    FsResult<std::string> content = fs.ReadSmallFile(trashDir, cache, kDirectorySizesLimit);
    if (!content.ok()) return;
    const std::string rest = RemoveDirectorySizeEntries(content.value(), names);
    // Lines are only ever dropped, so the same length means nothing changed.
    if (rest.size() == content.value().size()) return;
    const std::string claimFolder(layout.claimFolder);
    const FsStatus made = fs.MakeDirectory(trashDir, claimFolder);
    if (!made.ok() && made.code != FsCode::Exists) return;
    FsResult<DirHandle> scratch = fs.OpenChildDirectory(trashDir, claimFolder);
    if (!scratch.ok()) return;
    {
        const ScopedDir temporaries(fs, scratch.value());
        (void)fs.ReplaceSmallFile(trashDir, cache, rest, temporaries.get());
    }
    // Fails, as it should, while a running session's folder is in it.
    (void)fs.RemoveEmptyDirectory(trashDir, claimFolder);
}

ClearSession::ClearSession(FileSystem& fs, const TrashLayout& layout,
                           std::vector<TrashDirRef> trashDirs)
    : fs_(fs), layout_(layout), trashDirs_(std::move(trashDirs)) {
    stores_.resize(trashDirs_.size());
    tried_.resize(trashDirs_.size(), false);
}

ClearSession::~ClearSession() {
    for (std::unique_ptr<Store>& store : stores_) {
        if (store) Close(*store);
    }
}

void ClearSession::Close(Store& store) {
    // A folder that held thousands of entries may take a while to go, even empty: the
    // window is served between such steps.
    const auto removeFolder = [&](DirHandle parent, const std::string& name) {
        progress_->KeepServing();
        (void)fs_.RemoveEmptyDirectory(parent, name);
    };
    if (store.run) {
        // Whatever still lies in the claim folder stays there for the next session.
        store.runEntries = {};
        store.runRecords = {};
        if (!layout_.entryFolder.empty())
            removeFolder(store.run->get(), std::string(layout_.entryFolder));
        if (!layout_.recordFolder.empty())
            removeFolder(store.run->get(), std::string(layout_.recordFolder));
        // Removed while still locked, so that no other session takes it meanwhile.
        removeFolder(store.claimRoot->get(), store.runName);
        store.run.reset();
    }
    if (store.claimRoot) {
        store.claimRoot.reset();
        // Fails, as it should, while another session's folder is in it.
        removeFolder(store.trash.get(), std::string(layout_.claimFolder));
    }
    progress_->KeepServing();
    if (!store.gone.empty()) DropSizeCacheLines(fs_, layout_, store.trash.get(), store.gone);
}

ClearSession::Store* ClearSession::OpenStore(std::size_t index) {
    if (tried_[index]) return stores_[index].get();
    tried_[index] = true;
    FsResult<DirHandle> opened = fs_.OpenDirectory(trashDirs_[index].path);
    if (!opened.ok()) return nullptr;
    auto store = std::make_unique<Store>(ScopedDir(fs_, opened.value()));
    // Another volume mounted in the listed one's place is not the trash the list showed.
    FsResult<EntryStatus> self = fs_.StatDirectory(store->trash.get());
    if (!self.ok() || self.value().id != trashDirs_[index].id) return nullptr;
    // A folder taken for missing makes items count as gone or records as absent, so its
    // absence is asked twice.
    const auto usable = [&](std::string_view name, FolderHandle& out) {
        const FsCode code = OpenSub(fs_, store->trash.get(), name, out);
        return code == FsCode::Ok ||
               (code == FsCode::NotFound &&
                fs_.StatEntry(store->trash.get(), std::string(name)).code() == FsCode::NotFound);
    };
    if (!usable(layout_.entryFolder, store->entries) ||
        !usable(layout_.recordFolder, store->records))
        return nullptr;
    Recover(*store);
    stores_[index] = std::move(store);
    return stores_[index].get();
}

bool ClearSession::EnsureRun(Store& s) {
    if (s.run) return true;
    if (s.runBroken) return false;
    s.runBroken = true;  // until it is made
    const std::string claimFolder(layout_.claimFolder);
    const FsStatus made = fs_.MakeDirectory(s.trash.get(), claimFolder);
    if (!made.ok() && made.code != FsCode::Exists) return false;
    FsResult<DirHandle> root = fs_.OpenChildDirectory(s.trash.get(), claimFolder);
    if (!root.ok()) return false;
    s.claimRoot.emplace(fs_, root.value());

    for (int attempt = 0; attempt < kRunFolderAttempts; ++attempt) {
        const std::string name = RunFolderName();
        const FsStatus runMade = fs_.MakeDirectory(s.claimRoot->get(), name);
        if (runMade.code == FsCode::Exists) continue;
        if (!runMade.ok()) return false;
        FsResult<DirHandle> opened = fs_.OpenChildDirectory(s.claimRoot->get(), name);
        if (!opened.ok()) continue;
        ScopedDir run(fs_, opened.value());
        if (!fs_.TryLock(run.get()).ok()) continue;
        // Between making and locking it, another session may have taken it for an
        // interrupted one's and removed it.
        FsResult<EntryStatus> linked = fs_.StatEntry(s.claimRoot->get(), name);
        FsResult<EntryStatus> self = fs_.StatDirectory(run.get());
        if (!linked.ok() || !self.ok() || linked.value().id != self.value().id) continue;
        if (MakeAndOpenSub(fs_, run.get(), layout_.entryFolder, s.runEntries) != FsCode::Ok ||
            MakeAndOpenSub(fs_, run.get(), layout_.recordFolder, s.runRecords) != FsCode::Ok)
            return false;
        s.runName = name;
        s.run.emplace(std::move(run));
        s.runBroken = false;
        return true;
    }
    return false;
}

void ClearSession::Recover(Store& s) {
    FsResult<DirHandle> opened =
        fs_.OpenChildDirectory(s.trash.get(), std::string(layout_.claimFolder));
    if (!opened.ok()) return;
    const ScopedDir root(fs_, opened.value());
    FsResult<std::vector<std::string>> runs = fs_.ListEntries(root.get());
    if (!runs.ok()) return;
    for (const std::string& runName : runs.value()) {
        FsResult<DirHandle> runOpened = fs_.OpenChildDirectory(root.get(), runName);
        if (runOpened.code() == FsCode::NotDirectory) {
            // A temporary file of a cache rewrite that was killed before its rename.
            (void)fs_.RemoveFile(root.get(), runName);
            continue;
        }
        if (!runOpened.ok()) continue;
        const ScopedDir run(fs_, runOpened.value());
        if (!fs_.TryLock(run.get()).ok()) continue;  // a running session's
        FolderHandle entries;
        FolderHandle records;
        (void)OpenSub(fs_, run.get(), layout_.entryFolder, entries);
        (void)OpenSub(fs_, run.get(), layout_.recordFolder, records);
        if (entries.present()) PutBackEntries(s, entries, records);
        if (records.present()) SettleRecords(s, records);
        entries = {};
        records = {};
        if (!layout_.entryFolder.empty())
            (void)fs_.RemoveEmptyDirectory(run.get(), std::string(layout_.entryFolder));
        if (!layout_.recordFolder.empty())
            (void)fs_.RemoveEmptyDirectory(run.get(), std::string(layout_.recordFolder));
        (void)fs_.RemoveEmptyDirectory(root.get(), runName);
    }
    // Fails, as it should, while a running session's folder is in it.
    (void)fs_.RemoveEmptyDirectory(s.trash.get(), std::string(layout_.claimFolder));
}

// An interrupted session's entries go back: they were not, or not completely, removed.
void ClearSession::PutBackEntries(Store& s, const FolderHandle& entries,
                                  const FolderHandle& records) {
    FsResult<std::vector<std::string>> names = fs_.ListEntries(entries.get());
    if (!names.ok()) return;
    for (const std::string& name : names.value()) {
        const std::string recordName = layout_.recordName(name);
        if (recordName.empty()) continue;
        const bool hasRecord = records.present() && fs_.StatEntry(records.get(), recordName).ok();
        (void)PutBack(fs_, layout_, entries.get(), records.get(), name, hasRecord, s.entries,
                      s.records);
    }
}

// Records left without their entry: the session was killed after taking the record and
// before the entry, or after removing the entry and before the record.
void ClearSession::SettleRecords(Store& s, const FolderHandle& records) {
    FsResult<std::vector<std::string>> names = fs_.ListEntries(records.get());
    if (!names.ok()) return;
    for (const std::string& recordName : names.value()) {
        const std::string name = layout_.entryNameOfRecord(recordName);
        if (name.empty()) continue;
        if (s.records.present() && fs_.StatEntry(s.records.get(), recordName).ok()) {
            (void)fs_.RemoveFile(records.get(), recordName);  // another item holds the name now
            continue;
        }
        FsResult<EntryStatus> entry = s.entries.present() ? fs_.StatEntry(s.entries.get(), name)
                                                          : FsResult<EntryStatus>(FsCode::NotFound);
        if (entry.code() == FsCode::NotFound) {
            if (fs_.RemoveFile(records.get(), recordName).ok()) s.gone.insert(name);
            continue;
        }
        if (!entry.ok() || !s.records.present()) continue;
        FsResult<EntryStatus> record = fs_.StatEntry(records.get(), recordName);
        // Moving the record into the claim folder set its change time: an entry changed
        // later is another item that took the name, and the record is not its own.
        if (record.ok() && entry.value().changeTimeNs <= record.value().changeTimeNs &&
            fs_.MoveEntry(records.get(), recordName, s.records.get(), recordName).code !=
                FsCode::Exists)
            continue;
        (void)fs_.RemoveFile(records.get(), recordName);
    }
}

FsStatus ClearSession::Claim(Store& s, const std::string& name, const EntryStatus& entry) {
    FsStatus moved = fs_.MoveEntry(s.entries.get(), name, s.runEntries.get(), name);
    // Moving a folder rewrites its "..": a folder its owner may not write is opened up
    // first, through the verified folder itself, and gets its mode back if it stays.
    // The user is asked only then: it is a system call per item on POSIX.
    if (moved.code != FsCode::AccessDenied || entry.kind != EntryKind::Directory ||
        (entry.mode & 0200) != 0)
        return moved;
    const std::uint32_t user = fs_.EffectiveUser();
    if (user == 0 || entry.owner != user) return moved;
    FsResult<DirHandle> opened = fs_.OpenChildDirectory(s.entries.get(), name);
    if (!opened.ok()) return moved;
    const ScopedDir dir(fs_, opened.value());
    FsResult<EntryStatus> self = fs_.StatDirectory(dir.get());
    if (!self.ok() || self.value().id != entry.id ||
        !fs_.SetMode(dir.get(), entry.mode | 0700).ok())
        return moved;
    moved = fs_.MoveEntry(s.entries.get(), name, s.runEntries.get(), name);
    if (!moved.ok()) (void)fs_.SetMode(dir.get(), entry.mode);
    return moved;
}

bool ClearSession::EntryIsAbsent(Store& s, const std::string& name) {
    if (!s.entries.present())
        return fs_.StatEntry(s.trash.get(), std::string(layout_.entryFolder)).code() ==
               FsCode::NotFound;
    return fs_.StatEntry(s.entries.get(), name).code() == FsCode::NotFound;
}

// The entry went before this run reached it; left alone, its record would show other
// programs an item with nothing behind it. The record is taken first and the entry's
// absence seen a second time, so that one wrong answer cannot cost a record.
KillResult ClearSession::DropVanished(Store& s, const std::string& name,
                                      const std::string& recordName) {
    if (!EnsureRun(s)) return KillResult::NotRemoved;
    if (!fs_.MoveEntry(s.records.get(), recordName, s.runRecords.get(), recordName).ok())
        return KillResult::NotRemoved;
    if (EntryIsAbsent(s, name)) {
        if (fs_.RemoveFile(s.runRecords.get(), recordName).ok()) s.gone.insert(name);
        return KillResult::AlreadyGone;
    }
    const FsStatus back =
        fs_.MoveEntry(s.runRecords.get(), recordName, s.records.get(), recordName);
    if (back.code == FsCode::Exists) (void)fs_.RemoveFile(s.runRecords.get(), recordName);
    return KillResult::NotRemoved;
}

void ClearSession::RecoverInterrupted() {
    for (std::size_t i = 0; i < trashDirs_.size(); ++i) (void)OpenStore(i);
}

KillResult ClearSession::Kill(const KillTarget& target, std::optional<Moment> cutoff) {
    const std::optional<StoreLocation> where = LocateEntry(layout_, trashDirs_, target.storePath);
    if (!where) return KillResult::NotRemoved;
    Store* store = OpenStore(where->trashDir);
    if (store == nullptr) return KillResult::NotRemoved;
    return KillIn(*store, where->name, target.listed, cutoff);
}

KillResult ClearSession::KillIn(Store& s, const std::string& name, const EntryStamp& listed,
                                const std::optional<Moment>& cutoff) {
    bool absent = !s.entries.present();
    EntryStatus entry;
    if (!absent) {
        FsResult<EntryStatus> now = fs_.StatEntry(s.entries.get(), name);
        if (now.code() == FsCode::NotFound)
            absent = true;
        else if (!now.ok() || StampOf(now.value()) != listed)
            return KillResult::NotRemoved;
        else
            entry = now.value();
    }
    const std::string recordName = layout_.recordName(name);

    if (cutoff) {
        // The date is read again: the item may have been restored and trashed anew since the
        // list was read.
        if (!s.records.present()) return absent ? KillResult::AlreadyGone : KillResult::NotRemoved;
        FsResult<std::string> record =
            fs_.ReadSmallFile(s.records.get(), recordName, layout_.recordLimit);
        if (record.code() == FsCode::NotFound)
            return absent ? KillResult::AlreadyGone : KillResult::NotRemoved;
        if (!record.ok()) return KillResult::NotRemoved;
        const std::optional<Moment> deletedAt = layout_.deletedAt(record.value());
        if (!deletedAt || !(*deletedAt < *cutoff)) return KillResult::NotRemoved;
        if (absent) return DropVanished(s, name, recordName);
    } else if (absent) {
        return KillResult::AlreadyGone;
    }

    if (!EnsureRun(s)) return KillResult::NotRemoved;
    // The record first: an entry without its record is still a trash item to every program,
    // a record without its entry would not be.
    bool hasRecord = false;
    if (s.records.present()) {
        const FsStatus taken =
            fs_.MoveEntry(s.records.get(), recordName, s.runRecords.get(), recordName);
        if (taken.ok()) {
            hasRecord = true;
        } else if (taken.code != FsCode::NotFound) {
            return KillResult::NotRemoved;
        } else if (cutoff) {
            // The record went since it was read: another program is restoring or removing it.
            return EntryIsAbsent(s, name) ? KillResult::AlreadyGone : KillResult::NotRemoved;
        } else if (fs_.StatEntry(s.records.get(), recordName).code() != FsCode::NotFound) {
            return KillResult::NotRemoved;  // a record left behind would show a removed item
        }
    }
    const FsStatus claimed = Claim(s, name, entry);
    if (!claimed.ok()) {
        if (claimed.code == FsCode::NotFound && EntryIsAbsent(s, name)) {
            // Restored or removed by another program since it was looked at.
            if (hasRecord) (void)fs_.RemoveFile(s.runRecords.get(), recordName);
            s.gone.insert(name);
            return KillResult::AlreadyGone;
        }
        if (hasRecord) {
            const FsStatus back =
                fs_.MoveEntry(s.runRecords.get(), recordName, s.records.get(), recordName);
            if (back.code == FsCode::Exists) (void)fs_.RemoveFile(s.runRecords.get(), recordName);
        }
        return KillResult::NotRemoved;
    }

    const auto putBack = [&] {
        (void)PutBack(fs_, layout_, s.runEntries.get(), s.runRecords.get(), name, hasRecord,
                      s.entries, s.records);
        return KillResult::NotRemoved;
    };
    FsResult<EntryStatus> taken = fs_.StatEntry(s.runEntries.get(), name);
    // Another object may have taken the name between the look and the move.
    if (!taken.ok() || !SameObject(taken.value(), listed)) return putBack();
    bool removed = false;
    if (taken.value().kind == EntryKind::Directory) {
        removed =
            DeleteTree(fs_, s.runEntries.get(), name, listed.id, *progress_) == TreeResult::Removed;
    } else {
        // Only a failure is looked into: the entry may have gone all the same.
        removed = fs_.RemoveFile(s.runEntries.get(), name).ok() ||
                  fs_.StatEntry(s.runEntries.get(), name).code() == FsCode::NotFound;
    }
    if (!removed) return putBack();
    if (hasRecord) (void)fs_.RemoveFile(s.runRecords.get(), recordName);
    s.gone.insert(name);
    return KillResult::Removed;
}

}  // namespace varnelo
