#include "platform/posix/trash_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/clear_session.h"
#include "platform/posix/entry_stat.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/unique_fd.h"

namespace varnelo {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// An absolute path whose every component is a plain name; "/" itself is not one.
bool CleanAbsolute(std::string_view path) {
    if (path.size() < 2 || path.front() != '/') return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!PlainName(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::string DirName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

RestoreOutcome Outcome(RestoreResult result, std::string_view message) {
    return {.result = result, .message = std::string(message)};
}

RestoreOutcome FromErrno(int error, std::string_view what) {
    switch (error) {
        case EEXIST:
        case ENOTEMPTY:
            return Outcome(RestoreResult::Occupied, kRestoreOccupiedText);
        case EXDEV:
            return Outcome(RestoreResult::CrossDevice, kRestoreCrossDeviceText);
        default:
            return Outcome(RestoreResult::Failed, std::string(what) + std::strerror(error));
    }
}

// Without RENAME_NOREPLACE support (some network and FUSE file systems) the place is
// checked once more just before a plain rename. A file or an empty folder put there in
// between would still be replaced; rename() never replaces a non-empty folder.
int RenameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to) {
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st {};
    if (fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) return -1;
    return renameat(fromDir, from, toDir, to);
}

void RemoveCreated(const std::vector<std::string>& created) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
}

void DropDirectorySize(const std::string& trashDir, const std::string& name) {
    PosixFileSystem fs;
    FsResult<DirHandle> dir = fs.OpenDirectory(trashDir);
    if (!dir.ok()) return;
    const ScopedDir trash(fs, dir.value());
    DropSizeCacheLines(fs, kFreedesktopTrash, trash.get(), {name});
}

}  // namespace

RestoreOutcome RestoreItem(const std::vector<TrashDirRef>& trashDirs, const RestoreTarget& target) {
    const std::optional<StoreLocation> where =
        LocateEntry(kFreedesktopTrash, trashDirs, target.storePath);
    if (!where) return Outcome(RestoreResult::Failed, kRestoreNotInTrashText);
    const TrashDirRef& trashDir = trashDirs[where->trashDir];
    const std::string& name = where->name;
    const std::string infoName = name + ".trashinfo";
    const std::string& destination = target.originalPath;
    if (destination.empty())
        return Outcome(RestoreResult::UnknownOrigin, kRestoreUnknownOriginText);
    if (!CleanAbsolute(destination))
        return Outcome(RestoreResult::UnusableOrigin, kRestoreUnusableOriginText);
    const std::string parent = DirName(destination);
    const std::string leaf = destination.substr(destination.rfind('/') + 1);

    // The home trash may be a link; files/ and info/ below it may not.
    const UniqueFd trash(open(trashDir.path.c_str(), kDirFlags));
    if (!trash) return FromErrno(errno, kRestoreTrashNotOpenedText);
    struct statx self {};
    if (StatEntryAt(trash.get(), "", AT_EMPTY_PATH, self) != 0 || IdOf(self) != trashDir.id)
        return Outcome(RestoreResult::Changed, kRestoreChangedText);
    const UniqueFd files(openat(trash.get(), "files", kDirFlags | O_NOFOLLOW));
    if (!files && errno != ENOENT) return FromErrno(errno, kRestoreTrashNotOpenedText);
    const UniqueFd info(openat(trash.get(), "info", kDirFlags | O_NOFOLLOW));
    if (!info && errno != ENOENT) return FromErrno(errno, kRestoreTrashNotOpenedText);
    struct statx entry {};
    struct stat infoSt {};
    if (!files || !info || StatEntryAt(files.get(), name.c_str(), 0, entry) != 0 ||
        StampOf(entry) != target.listed ||
        fstatat(info.get(), infoName.c_str(), &infoSt, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(infoSt.st_mode))
        return Outcome(RestoreResult::Changed, kRestoreChangedText);

    // lstat: a link, even one that leads nowhere, occupies the place.
    struct stat st {};
    if (lstat(destination.c_str(), &st) == 0)
        return Outcome(RestoreResult::Occupied, kRestoreOccupiedText);
    if (errno == ENOTDIR) return Outcome(RestoreResult::Failed, kRestoreParentNotAFolderText);
    if (errno != ENOENT) return FromErrno(errno, kRestoreOriginNotLookedAtText);

    // The nearest folder that exists decides the file system the item would land on;
    // refusing here saves making folders that would only be removed again.
    std::vector<std::string> missing;
    std::string existing = parent;
    while (stat(existing.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            if (errno == ENOTDIR)
                return Outcome(RestoreResult::Failed, kRestoreParentNotAFolderText);
            return FromErrno(errno, kRestoreOriginNotLookedAtText);
        }
        missing.push_back(existing);
        existing = DirName(existing);
    }
    if (!S_ISDIR(st.st_mode)) return Outcome(RestoreResult::Failed, kRestoreParentNotAFolderText);
    if (st.st_dev != IdOf(entry).device) return FromErrno(EXDEV, {});

    std::vector<std::string> created;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            created.push_back(*it);
            continue;
        }
        const int error = errno;
        if (error == EEXIST && stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        RemoveCreated(created);
        return FromErrno(error, kRestoreFoldersNotMadeText);
    }

    const UniqueFd parentFd(open(parent.c_str(), kDirFlags));
    if (!parentFd ||
        RenameWithoutReplacing(files.get(), name.c_str(), parentFd.get(), leaf.c_str()) != 0) {
        const int error = errno;
        RemoveCreated(created);
        if (error == ENOENT) return Outcome(RestoreResult::Changed, kRestoreChangedText);
        return FromErrno(error, kRestoreNotMovedText);
    }

    // Only now that the item is back: a failed move keeps the record that restores it.
    const bool infoRemoved = unlinkat(info.get(), infoName.c_str(), 0) == 0 || errno == ENOENT;
    const int infoError = errno;
    DropDirectorySize(trashDir.path, name);
    if (!infoRemoved)
        return Outcome(RestoreResult::RestoredRecordKept,
                       std::string(kRestoreRecordKeptText) + std::strerror(infoError));
    return Outcome(RestoreResult::Restored, {});
}

}  // namespace varnelo
