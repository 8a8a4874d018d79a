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
constexpr int kRunFolderAttempts = 3;
constexpr std::string_view kRunPrefix = "run-";
constexpr std::size_t kRunDigits = 16;
constexpr std::uint32_t kOthersBits = 077;

// An entry keeps its identity when it is moved, but its change time moves with it.
bool SameObject(const EntryStatus& now, const EntryStamp& listed) {
    return now.id == listed.id && now.birthTimeNs == listed.birthTimeNs;
}

std::string RunFolderName() {
    // A generator for each thread: two sessions at once must not draw the same names.
    thread_local std::mt19937_64 random{
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t value = random();
    std::string name(kRunPrefix);
    for (std::size_t i = 0; i < kRunDigits; ++i, value >>= 4) name += kDigits[value & 0xF];
    return name;
}

bool IsRunFolderName(std::string_view name) {
    if (name.size() != kRunPrefix.size() + kRunDigits || !name.starts_with(kRunPrefix))
        return false;
    for (const char c : name.substr(kRunPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The temporary file of a folder-size cache rewrite (ReplaceSmallFile's naming).
bool IsCacheTemporaryName(const TrashLayout& layout, std::string_view name) {
    return !layout.sizeCache.empty() && name.size() > layout.sizeCache.size() + 2 &&
           name[0] == '.' && name.substr(1, layout.sizeCache.size()) == layout.sizeCache &&
           name[layout.sizeCache.size() + 1] == '.';
}

enum class FolderCheck {
    Own,      // a real folder on the device asked for, the user's, closed to others
    Missing,  // nothing at the name
    Foreign,  // something else stands there: it is not the program's to touch
    Failed,   // could not be told
};

// Opens a folder of the program's own inside parent; anything else is left untouched.
FolderCheck OpenOwnFolder(FileSystem& fs, DirHandle parent, const std::string& name,
                          std::uint64_t device, std::uint32_t user, std::optional<ScopedDir>& out) {
    FsResult<DirHandle> opened = fs.OpenChildDirectory(parent, name);
    if (opened.code() == FsCode::NotFound) return FolderCheck::Missing;
    if (opened.code() == FsCode::NotDirectory) return FolderCheck::Foreign;
    if (!opened.ok()) return FolderCheck::Failed;
    ScopedDir dir(fs, opened.value());
    FsResult<EntryStatus> self = fs.StatDirectory(dir.get());
    if (!self.ok()) return FolderCheck::Failed;
    const EntryStatus& status = self.value();
    if (status.mountRoot || status.id.device != device || status.owner != user ||
        (status.mode & kOthersBits) != 0)
        return FolderCheck::Foreign;
    out.emplace(std::move(dir));
    return FolderCheck::Own;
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

// A folder inside one of the program's own, checked the same way; "" is that folder itself.
bool OpenOwnSub(FileSystem& fs, DirHandle dir, std::string_view name, std::uint64_t device,
                std::uint32_t user, FolderHandle& out) {
    if (name.empty()) {
        out = FolderHandle(dir);
        return true;
    }
    std::optional<ScopedDir> sub;
    if (OpenOwnFolder(fs, dir, std::string(name), device, user, sub) != FolderCheck::Own)
        return false;
    out = FolderHandle(std::move(*sub));
    return true;
}

// A file as the program itself leaves it: a regular file of the user's.
bool IsOwnFile(FileSystem& fs, DirHandle dir, const std::string& name, std::uint32_t user) {
    FsResult<EntryStatus> status = fs.StatEntry(dir, name);
    return status.ok() && status.value().kind == EntryKind::File && status.value().owner == user;
}

}  // namespace

// One trash directory in use by the session.
struct ClearSession::Store {
    explicit Store(ScopedDir trashDir) : trash(std::move(trashDir)) {}

    ScopedDir trash;
    std::uint64_t device = 0;
    std::uint32_t user = 0;
    std::string claimPath;  // for the report
    FolderHandle entries;   // absent: the trash directory has no entry folder at all
    FolderHandle records;   // absent: no record folder
    // The program's claim folder, checked: <claimFolder>/<run>/<entryFolder>.
    std::optional<ScopedDir> claimRoot;
    bool claimForeign = false;
    std::string runName;
    std::optional<ScopedDir> run;
    FolderHandle runEntries;
    bool runBroken = false;
    std::unordered_set<std::string> gone;  // entry names whose size-cache line is stale
};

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
    FsResult<EntryStatus> trash = fs.StatDirectory(trashDir);
    if (!trash.ok()) return;
    const std::string claimFolder(layout.claimFolder);
    const FsStatus made = fs.MakeDirectory(trashDir, claimFolder);
    if (!made.ok() && made.code != FsCode::Exists) return;
    {
        std::optional<ScopedDir> scratch;
        if (OpenOwnFolder(fs, trashDir, claimFolder, trash.value().id.device, fs.EffectiveUser(),
                          scratch) != FolderCheck::Own)
            return;
        (void)fs.ReplaceSmallFile(trashDir, cache, rest, scratch->get());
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
        // Whatever still lies in the run folder stays there for the next session.
        store.runEntries = {};
        if (!layout_.entryFolder.empty())
            removeFolder(store.run->get(), std::string(layout_.entryFolder));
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
    store->device = self.value().id.device;
    store->user = fs_.EffectiveUser();
    store->claimPath = trashDirs_[index].path;
    if (!store->claimPath.ends_with(layout_.separator)) store->claimPath += layout_.separator;
    store->claimPath += layout_.claimFolder;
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
    // Looking for a name a large folder does not hold reads the whole folder under Wine (near a
    // tenth of a second at 100,000 items): the window is served between such steps.
    progress_->KeepServing();
    Recover(*store);
    progress_->KeepServing();
    stores_[index] = std::move(store);
    return stores_[index].get();
}

bool ClearSession::OpenClaimRoot(Store& s, bool make) {
    if (s.claimRoot) return true;
    if (s.claimForeign) return false;
    const std::string claimFolder(layout_.claimFolder);
    FolderCheck check =
        OpenOwnFolder(fs_, s.trash.get(), claimFolder, s.device, s.user, s.claimRoot);
    // Each of these steps may have looked through the whole trash directory.
    progress_->KeepServing();
    if (check == FolderCheck::Missing && make) {
        const FsStatus made = fs_.MakeDirectory(s.trash.get(), claimFolder);
        progress_->KeepServing();
        if (!made.ok() && made.code != FsCode::Exists) return false;
        check = OpenOwnFolder(fs_, s.trash.get(), claimFolder, s.device, s.user, s.claimRoot);
    }
    if (check == FolderCheck::Foreign) {
        s.claimForeign = true;
        foreignClaimFolders_.push_back(s.claimPath);
    }
    return check == FolderCheck::Own;
}

bool ClearSession::EnsureRun(Store& s) {
    if (s.run) return true;
    if (s.runBroken) return false;
    s.runBroken = true;  // until it is made
    if (!OpenClaimRoot(s, true)) return false;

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
        if (!layout_.entryFolder.empty()) {
            const FsStatus made = fs_.MakeDirectory(run.get(), std::string(layout_.entryFolder));
            if (!made.ok()) return false;
        }
        if (OpenSub(fs_, run.get(), layout_.entryFolder, s.runEntries) != FsCode::Ok) return false;
        s.runName = name;
        s.run.emplace(std::move(run));
        s.runBroken = false;
        return true;
    }
    return false;
}

void ClearSession::Recover(Store& s) {
    if (!OpenClaimRoot(s, false)) return;
    {
        const DirHandle root = s.claimRoot->get();
        FsResult<std::vector<std::string>> names = fs_.ListEntries(root);
        if (names.ok()) {
            for (const std::string& name : names.value()) {
                if (IsCacheTemporaryName(layout_, name)) {
                    // A cache rewrite killed before its rename.
                    if (IsOwnFile(fs_, root, name, s.user)) (void)fs_.RemoveFile(root, name);
                    continue;
                }
                if (!IsRunFolderName(name)) continue;  // not the program's: left alone
                std::optional<ScopedDir> run;
                if (OpenOwnFolder(fs_, root, name, s.device, s.user, run) != FolderCheck::Own)
                    continue;
                if (!fs_.TryLock(run->get()).ok()) continue;  // a running session's
                SettleRun(s, run->get());
                // Each fails, as it should, while anything is left in it.
                for (const std::string_view folder : {layout_.entryFolder, layout_.recordFolder})
                    if (!folder.empty())
                        (void)fs_.RemoveEmptyDirectory(run->get(), std::string(folder));
                (void)fs_.RemoveEmptyDirectory(root, name);
            }
        }
    }
    s.claimRoot.reset();
    // Fails, as it should, while a running session's folder is in it.
    (void)fs_.RemoveEmptyDirectory(s.trash.get(), std::string(layout_.claimFolder));
}

// What a killed session left in its run folder. An earlier version of the program moved the
// record into the run folder too, before the entry: such a record goes back first.
void ClearSession::SettleRun(Store& s, DirHandle run) {
    // Only what could be a real record goes back.
    const auto isOwnRecord = [&](DirHandle dir, const std::string& name) {
        return IsOwnFile(fs_, dir, name, s.user) &&
               fs_.ReadSmallFile(dir, name, layout_.recordLimit).ok();
    };
    FolderHandle entries;
    if (!OpenOwnSub(fs_, run, layout_.entryFolder, s.device, s.user, entries)) return;
    FolderHandle records;  // an earlier version's
    const bool hasRecords = OpenSub(fs_, run, layout_.recordFolder, records) == FsCode::Ok;
    FsResult<std::vector<std::string>> names = fs_.ListEntries(entries.get());
    if (!names.ok()) return;
    for (const std::string& name : names.value()) {
        const std::string recordName = layout_.recordName(name);
        if (recordName.empty()) continue;
        // Beside a record that is not one, or whose name another item has taken meanwhile,
        // the entry waits too.
        if (hasRecords && fs_.StatEntry(records.get(), recordName).code() != FsCode::NotFound &&
            (!isOwnRecord(records.get(), recordName) || !s.records.present() ||
             !fs_.MoveEntry(records.get(), recordName, s.records.get(), recordName).ok()))
            continue;
        SettleEntry(s, entries.get(), name);
    }
    if (!hasRecords) return;
    // An earlier version's record without its entry: the entry was claimed after it, or
    // removed before it, or taken by a restore meanwhile.
    FsResult<std::vector<std::string>> recordNames = fs_.ListEntries(records.get());
    if (!recordNames.ok()) return;
    for (const std::string& recordName : recordNames.value()) {
        const std::string name = layout_.entryNameOfRecord(recordName);
        if (name.empty() || !isOwnRecord(records.get(), recordName)) continue;
        if (fs_.StatEntry(entries.get(), name).ok()) continue;  // went back with its entry
        const bool entryInPlace = s.entries.present() && fs_.StatEntry(s.entries.get(), name).ok();
        if (entryInPlace) {
            if (!s.records.present()) continue;
            const FsStatus back =
                fs_.MoveEntry(records.get(), recordName, s.records.get(), recordName);
            if (back.code != FsCode::Exists) continue;  // back, or to be tried again
        }
        // The entry is gone, or another record holds the name: this one is stale.
        (void)fs_.RemoveFile(records.get(), recordName);
    }
}

// An entry a killed session had claimed. While its record is in place the name is still
// reserved and the entry goes back; a record that is gone was dropped by the session that
// was removing the item (or by another program emptying the trash), and the removal is
// finished.
void ClearSession::SettleEntry(Store& s, DirHandle from, const std::string& name) {
    const std::string recordName = layout_.recordName(name);
    const FsCode record =
        s.records.present() ? fs_.StatEntry(s.records.get(), recordName).code() : FsCode::NotFound;
    if (record == FsCode::Ok) {
        if (s.entries.present()) (void)fs_.MoveEntry(from, name, s.entries.get(), name);
        return;
    }
    if (record != FsCode::NotFound) return;
    FsResult<EntryStatus> entry = fs_.StatEntry(from, name);
    if (!entry.ok()) return;
    if (entry.value().kind == EntryKind::Directory)
        (void)DeleteTree(fs_, from, name, entry.value().id, *progress_);
    else
        (void)fs_.RemoveFile(from, name);
    if (fs_.StatEntry(from, name).code() == FsCode::NotFound) s.gone.insert(name);
}

FsStatus ClearSession::Claim(Store& s, const std::string& name) {
    FsStatus moved = fs_.MoveEntry(s.entries.get(), name, s.runEntries.get(), name);
    if (moved.code != FsCode::AccessDenied) return moved;
    // Moving a folder rewrites its "..": a folder its owner may not write is opened up
    // first, through the verified folder itself, and gets its mode back if it stays.
    FsResult<EntryStatus> entry = fs_.StatEntry(s.entries.get(), name);
    if (!entry.ok() || entry.value().kind != EntryKind::Directory ||
        (entry.value().mode & 0200) != 0 || s.user == 0 || entry.value().owner != s.user)
        return moved;
    FsResult<DirHandle> opened = fs_.OpenChildDirectory(s.entries.get(), name);
    if (!opened.ok()) return moved;
    const ScopedDir dir(fs_, opened.value());
    FsResult<EntryStatus> self = fs_.StatDirectory(dir.get());
    if (!self.ok() || self.value().id != entry.value().id ||
        !fs_.SetMode(dir.get(), entry.value().mode | 0700).ok())
        return moved;
    moved = fs_.MoveEntry(s.entries.get(), name, s.runEntries.get(), name);
    if (!moved.ok()) (void)fs_.SetMode(dir.get(), entry.value().mode);
    return moved;
}

// The record never left, so the name is still the item's: the entry goes back under it.
// Should even that fail, the entry waits in the run folder for the next session.
KillResult ClearSession::PutBack(Store& s, const std::string& name) {
    (void)fs_.MoveEntry(s.runEntries.get(), name, s.entries.get(), name);
    return KillResult::NotRemoved;
}

bool ClearSession::EntryIsAbsent(Store& s, const std::string& name) {
    if (!s.entries.present())
        return fs_.StatEntry(s.trash.get(), std::string(layout_.entryFolder)).code() ==
               FsCode::NotFound;
    return fs_.StatEntry(s.entries.get(), name).code() == FsCode::NotFound;
}

// Whether another session, running or killed, holds an entry of that name; when that
// cannot be told, it may.
bool ClearSession::EntryInAnyRun(Store& s, const std::string& name) {
    std::optional<ScopedDir> root;
    const FolderCheck check =
        OpenOwnFolder(fs_, s.trash.get(), std::string(layout_.claimFolder), s.device, s.user, root);
    if (check == FolderCheck::Missing) return false;
    if (check != FolderCheck::Own) return true;
    FsResult<std::vector<std::string>> runs = fs_.ListEntries(root->get());
    if (!runs.ok()) return true;
    for (const std::string& runName : runs.value()) {
        if (!IsRunFolderName(runName)) continue;
        FolderHandle run;
        if (OpenSub(fs_, root->get(), runName, run) != FsCode::Ok) return true;
        FolderHandle entries;
        const FsCode opened = OpenSub(fs_, run.get(), layout_.entryFolder, entries);
        if (opened == FsCode::NotFound) continue;
        if (opened != FsCode::Ok) return true;
        if (fs_.StatEntry(entries.get(), name).code() != FsCode::NotFound) return true;
    }
    return false;
}

// The entry went before this session reached it. Its record, if it still gives the listed
// date, would show other programs an item with nothing behind it, and goes too — unless
// another session holds the entry (it drops the record itself), or the entry is back.
KillResult ClearSession::Vanished(Store& s, const std::string& name, const KillTarget& target,
                                  const std::optional<Moment>& cutoff) {
    if (!cutoff || !s.records.present()) return KillResult::AlreadyGone;
    const std::string recordName = layout_.recordName(name);
    FsResult<std::string> record =
        fs_.ReadSmallFile(s.records.get(), recordName, layout_.recordLimit);
    if (!record.ok()) return KillResult::AlreadyGone;
    const std::optional<Moment> deletedAt = layout_.deletedAt(record.value());
    if (deletedAt != target.listedDeletedAt || !deletedAt || !(*deletedAt < *cutoff))
        return KillResult::AlreadyGone;  // the name is another item's now
    // The runs first, then the entry folder: an entry put back from a run meanwhile is seen
    // in one or the other.
    if (EntryInAnyRun(s, name)) return KillResult::AlreadyGone;
    if (!EntryIsAbsent(s, name)) return KillResult::NotRemoved;
    if (fs_.RemoveFile(s.records.get(), recordName).ok()) s.gone.insert(name);
    return KillResult::AlreadyGone;
}

void ClearSession::RecoverInterrupted() {
    for (std::size_t i = 0; i < trashDirs_.size(); ++i) (void)OpenStore(i);
}

KillResult ClearSession::Kill(const KillTarget& target, std::optional<Moment> cutoff) {
    // By age, only an item the list showed as old.
    if (cutoff && !(target.listedDeletedAt && *target.listedDeletedAt < *cutoff))
        return KillResult::NotRemoved;
    const std::optional<StoreLocation> where = LocateEntry(layout_, trashDirs_, target.storePath);
    if (!where) return KillResult::NotRemoved;
    Store* store = OpenStore(where->trashDir);
    if (store == nullptr) return KillResult::NotRemoved;
    return KillIn(*store, where->name, target, cutoff);
}

KillResult ClearSession::KillIn(Store& s, const std::string& name, const KillTarget& target,
                                const std::optional<Moment>& cutoff) {
    if (!s.entries.present())
        return EntryIsAbsent(s, name) ? Vanished(s, name, target, cutoff) : KillResult::NotRemoved;
    if (!EnsureRun(s)) return KillResult::NotRemoved;
    const FsStatus claimed = Claim(s, name);
    if (claimed.code == FsCode::NotFound && EntryIsAbsent(s, name))
        return Vanished(s, name, target, cutoff);
    if (!claimed.ok()) return KillResult::NotRemoved;

    // From here on the entry is this session's: a restore finds nothing, and while the
    // record stays in place no other program can trash anything under the name.
    FsResult<EntryStatus> taken = fs_.StatEntry(s.runEntries.get(), name);
    if (!taken.ok() || !SameObject(taken.value(), target.listed)) return PutBack(s, name);
    const std::string recordName = layout_.recordName(name);
    bool hasRecord = false;
    if (s.records.present()) {
        FsResult<std::string> record =
            fs_.ReadSmallFile(s.records.get(), recordName, layout_.recordLimit);
        // A record that went while the entry was away was dropped by a program emptying the
        // trash; it is asked twice, so that one wrong answer cannot skip the date.
        hasRecord = record.code() != FsCode::NotFound ||
                    fs_.StatEntry(s.records.get(), recordName).code() != FsCode::NotFound;
        if (hasRecord) {
            // The item may have been restored and trashed anew since the list was read: the
            // record must be the one the list showed.
            const std::optional<Moment> deletedAt =
                record.ok() ? layout_.deletedAt(record.value()) : std::nullopt;
            if (deletedAt != target.listedDeletedAt ||
                (cutoff && !(deletedAt && *deletedAt < *cutoff)))
                return PutBack(s, name);
        }
    }

    const bool directory = taken.value().kind == EntryKind::Directory;
    if (directory && EmptyTree(fs_, s.runEntries.get(), name, target.listed.id, *progress_) !=
                         TreeResult::Removed)
        return PutBack(s, name);
    // The record goes before the entry's last step: a session killed in between leaves an
    // entry without a record in its run folder, which the next one knows to remove.
    if (hasRecord) {
        const FsStatus dropped = fs_.RemoveFile(s.records.get(), recordName);
        if (!dropped.ok() &&
            (dropped.code != FsCode::NotFound ||
             fs_.StatEntry(s.records.get(), recordName).code() != FsCode::NotFound))
            return PutBack(s, name);
    }
    // Only a failure is looked into: the entry may have gone all the same. What stays, the
    // next session removes.
    const FsStatus removed = directory ? fs_.RemoveEmptyDirectory(s.runEntries.get(), name)
                                       : fs_.RemoveFile(s.runEntries.get(), name);
    if (!removed.ok() && fs_.StatEntry(s.runEntries.get(), name).code() != FsCode::NotFound)
        return KillResult::NotRemoved;
    s.gone.insert(name);
    return KillResult::Removed;
}

}  // namespace varnelo
