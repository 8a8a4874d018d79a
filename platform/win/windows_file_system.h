#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/unique_handle.h"

#include "core/file_system.h"

namespace varnelo {

// The file system of this machine. A handle is an open directory; everything below it is
// opened relative to it by name (NtCreateFile with the handle as root), never by path, and a
// reparse point (a symbolic link, junction or mount point) is opened as itself: it is a link,
// never entered, and removed as a link. Each call uses one handle of the entry for all it does.
//
// Windows keeps no permission bits and no user ids: every entry is reported as the user's own
// with mode 0700, so core never asks to change a mode. A read-only attribute is cleared only
// just before a removal, on the very handle that removes. New directories take the access
// rules their folder hands down; in a Recycle Bin folder those admit only its user.
//
// A failing call leaves the Win32 error code in GetLastError, for a message to the user.
class WindowsFileSystem final : public FileSystem {
  public:
    FsResult<DirHandle> OpenDirectory(const std::string& path) override;
    FsResult<DirHandle> OpenChildDirectory(DirHandle dir, const std::string& name) override;
    // Through the directory's own path as Windows gives it now; the caller checks that the
    // folder it gets is the one it expects.
    FsResult<DirHandle> OpenParent(DirHandle dir) override;
    void Close(DirHandle dir) override;

    FsResult<EntryStatus> StatDirectory(DirHandle dir) override;
    FsResult<EntryStatus> StatEntry(DirHandle dir, const std::string& name) override;
    FsResult<std::vector<std::string>> ListEntries(DirHandle dir) override;
    // There are no permission bits to change: always Failed.
    FsStatus SetMode(DirHandle dir, std::uint32_t mode) override;

    FsStatus RemoveFile(DirHandle dir, const std::string& name) override;
    FsStatus RemoveEmptyDirectory(DirHandle dir, const std::string& name) override;

    FsResult<std::string> ReadSmallFile(DirHandle dir, const std::string& name,
                                        std::size_t limit) override;
    FsStatus ReplaceSmallFile(DirHandle dir, const std::string& name, std::string_view content,
                              DirHandle scratch) override;

    FsStatus MakeDirectory(DirHandle dir, const std::string& name) override;
    FsStatus MoveEntry(DirHandle from, const std::string& name, DirHandle to,
                       const std::string& newName) override;
    // A named kernel object keyed by the directory's volume serial number and file index,
    // created by the holder and gone when its last handle closes, a dead holder's included;
    // nothing is written into the directory.
    FsStatus TryLock(DirHandle dir) override;

    std::uint32_t EffectiveUser() const override;

  private:
    // What is known of an open directory. Its volume's serial number costs a round trip to
    // the mount manager under Wine, so it is asked once, when a folder is opened by path:
    // everything opened below it, reparse points as themselves, lies on the same volume.
    struct Folder {
        std::uint32_t volume = 0;
        std::wstring path;  // from the volume's root, as the file system names it
        UniqueHandle lock;  // the lock's kernel object, once taken
    };
    struct FolderFacts {
        std::uint32_t volume = 0;
        std::wstring path;
    };
    // Asked of the handle when it is no folder of ours.
    FolderFacts FactsOf(DirHandle dir);
    DirHandle Keep(HANDLE handle, FolderFacts facts);
    // Opens name inside dir, a reparse point as itself, and only when the handle is that very
    // entry: Wine opens a host's symbolic link as what it leads to, whatever the flags, and
    // would look at, read, move or remove that; such a name cannot be looked at
    // (ERROR_CANT_ACCESS_FILE).
    FsCode OpenEntry(DirHandle dir, std::wstring_view name, ACCESS_MASK access, ULONG options,
                     ULONG share, UniqueHandle& out);

    // An entry opened alone (no other handle may open, move or remove it meanwhile) to be
    // looked at or read, kept for the RemoveFile of that very entry that follows in a clear, so
    // that the check and the removal take one handle: StatEntry keeps a file of a folder locked
    // by this program (a clear's run folder), ReadSmallFile, while it holds such a lock, the
    // file it read. Any other call lets them go, and so does a call on the entry other than its
    // RemoveFile.
    struct Held {
        std::uint64_t dir = 0;
        std::wstring name;
        UniqueHandle handle;
    };
    void Hold(DirHandle dir, std::wstring_view name, UniqueHandle handle);
    // The handle held for the entry, let go by the file system; none when there is none.
    UniqueHandle TakeHeld(DirHandle dir, std::wstring_view name);
    void LetGoHeld();
    bool IsLocked(DirHandle dir);
    bool HoldsALock();

    std::mutex foldersMutex_;
    std::map<std::uint64_t, Folder> folders_;  // by handle
    std::mutex heldMutex_;
    std::vector<Held> held_;  // two at most: an entry and its record
};

}  // namespace varnelo
