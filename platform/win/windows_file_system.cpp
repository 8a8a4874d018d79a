#include "platform/win/windows_file_system.h"

#include <windows.h>
// After windows.h, which it needs.
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/file_identity.h"
#include "platform/win/file_time.h"
#include "platform/win/wide_text.h"

// ntdll exports it; the Win32 headers do not declare it.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apcContext, PIO_STATUS_BLOCK io, PVOID buffer,
                                               ULONG length, FILE_INFORMATION_CLASS infoClass,
                                               BOOLEAN singleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

namespace varnelo {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Opened alone: no other handle may be open on the entry meanwhile.
constexpr ULONG kShareNone = 0;
constexpr ACCESS_MASK kDirectoryAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kRemoveAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
// What FileBasicInfo may set; the others (directory, reparse point, ...) are the file's nature.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Windows has no user ids: entries are the user's own, and the user is not one who needs no
// permission (0).
constexpr std::uint32_t kUser = 1;
constexpr std::uint32_t kOwnerAll = 0700;
constexpr DWORD kListingBytes = 64 << 10;
// What a folder's listing answers for a name it does not hold.
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005);

HANDLE Raw(DirHandle dir) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(dir.value));
}
DirHandle Wrap(HANDLE handle) {
    return {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
}

FsCode CodeOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FsCode::NotFound;
        case ERROR_DIRECTORY:
            return FsCode::NotDirectory;
        case ERROR_ACCESS_DENIED:
            return FsCode::AccessDenied;
        case ERROR_DIR_NOT_EMPTY:
            return FsCode::NotEmpty;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return FsCode::Exists;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FsCode::Busy;
        case ERROR_FILE_TOO_LARGE:
            return FsCode::TooLarge;
        default:
            return FsCode::Failed;
    }
}

// Leaves the error for GetLastError and gives its code.
FsCode Failure(DWORD error) {
    SetLastError(error);
    return CodeOf(error);
}
FsCode StatusFailure(NTSTATUS status) { return Failure(RtlNtStatusToDosError(status)); }
FsCode LastFailure() { return CodeOf(GetLastError()); }

// One entry's name as NT takes it relative to a folder: nothing that would make it a path, a
// stream of another file (':') or a pattern.
bool PlainName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L".." || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(), [](wchar_t c) {
        return c < 32 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr;
    });
}

// The wide name, or an empty one when it is no plain name.
std::wstring WideName(const std::string& name) {
    std::wstring wide = Widen(name);
    if (name.find('\0') != std::string::npos || !PlainName(wide)) wide.clear();
    return wide;
}

// Opens name inside dir, "" for dir itself. A reparse point is opened as itself, not what it
// leads to.
NTSTATUS OpenIn(HANDLE dir, std::wstring_view name, ACCESS_MASK access, ULONG options,
                UniqueHandle& out, ULONG share = kShareAll, ULONG disposition = FILE_OPEN) {
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    UNICODE_STRING text{bytes, bytes, const_cast<PWSTR>(name.data())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(status)) out = UniqueHandle(handle);
    return status;
}

bool BasicInfo(HANDLE handle, FILE_BASIC_INFO& basic) {
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The file index alone: unlike GetFileInformationByHandle it does not ask for the volume.
bool IndexOf(HANDLE handle, std::uint64_t& index) {
    FILE_INTERNAL_INFORMATION internal;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
    if (!NT_SUCCESS(status)) {
        SetLastError(RtlNtStatusToDosError(status));
        return false;
    }
    index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
    return true;
}

bool IsPlainFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Whether the folder's own listing holds nothing under the name, asked of a handle of its own
// (a listing handle keeps the first name it was asked for) and for that one name alone. Wine
// says "not found" when opening a host's link whose target is gone; its listing holds the link
// (and answers STATUS_NO_MORE_FILES for it).
bool ListedNowhere(HANDLE dir, std::wstring_view name) {
    UniqueHandle listing;
    if (!NT_SUCCESS(OpenIn(dir, L"", FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, listing)))
        return false;
    std::uint64_t buffer[256];  // room for one entry with the longest name
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    UNICODE_STRING pattern{bytes, bytes, const_cast<PWSTR>(name.data())};
    IO_STATUS_BLOCK io{};
    return NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer,
                                sizeof buffer, FileIdBothDirectoryInformation, TRUE, &pattern,
                                TRUE) == kNoSuchFile;
}

// The object's path from its volume's root as the file system names it now. Wine gives the
// path of what a host's symbolic link leads to, and asks no mount manager for it.
bool PathOf(HANDLE handle, std::wstring& path) {
    std::vector<std::uint64_t> buffer(128);
    for (;;) {
        const auto bytes = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
        IO_STATUS_BLOCK io{};
        const NTSTATUS status =
            NtQueryInformationFile(handle, &io, buffer.data(), bytes, FileNameInformation);
        const auto* name = reinterpret_cast<const FILE_NAME_INFORMATION*>(buffer.data());
        const std::size_t needed = offsetof(FILE_NAME_INFORMATION, FileName) + name->FileNameLength;
        if (NT_SUCCESS(status) && needed <= bytes) {
            path.assign(name->FileName, name->FileNameLength / sizeof(wchar_t));
            return true;
        }
        if (status != kBufferOverflow || needed <= bytes) {
            SetLastError(RtlNtStatusToDosError(status));
            return false;
        }
        buffer.resize(needed / sizeof buffer[0] + 1);
    }
}

std::wstring PathIn(std::wstring_view folder, std::wstring_view name) {
    std::wstring path(folder);
    if (!path.ends_with(L'\\')) path += L'\\';
    return path += name;
}

// As Windows compares names: whatever the case.
bool SamePath(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The object the handle is open on, which lies on the given volume.
FsResult<EntryStatus> StatusOf(HANDLE handle, std::uint32_t volume) {
    FILE_BASIC_INFO basic;
    std::uint64_t index = 0;
    if (!BasicInfo(handle, basic) || !IndexOf(handle, index)) return LastFailure();
    const EntryStamp stamp = StampOf({volume, index}, basic);
    EntryStatus status{
        .kind = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Directory
                                                                       : EntryKind::File,
        .id = stamp.id,
        .changeTimeNs = stamp.changeTimeNs,
        .birthTimeNs = stamp.birthTimeNs,
        .mode = kOwnerAll,
        .owner = kUser,
    };
    if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag;
        if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
            return LastFailure();
        status.kind = EntryKind::Symlink;
        // Junctions carry the tag of mount points: both graft another tree here.
        status.mountRoot = tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
    }
    return status;
}

bool SetAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = attributes & kSettableAttributes;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Marks the open entry for removal, clearing a read-only attribute first on the same handle
// and setting it again when the removal is refused. The entry goes when the last handle to it
// closes.
FsStatus Dispose(HANDLE handle, DWORD attributes) {
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (readOnly && !SetAttributes(handle, attributes & ~FILE_ATTRIBUTE_READONLY))
        return {LastFailure()};
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
        return {};
    const DWORD error = GetLastError();
    if (readOnly) (void)SetAttributes(handle, attributes);
    return {Failure(error)};
}

// Renames the open entry to name inside toDir. Through ntdll, not SetFileInformationByHandle:
// Wine's takes the new name for a path from the current directory.
NTSTATUS Rename(HANDLE entry, HANDLE toDir, std::wstring_view name, bool replace) {
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(wchar_t);
    std::vector<std::uint64_t> buffer((size + 7) / 8);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = toDir;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::copy(name.begin(), name.end(), info->FileName);
    IO_STATUS_BLOCK io{};
    return NtSetInformationFile(entry, &io, info, static_cast<ULONG>(size), FileRenameInformation);
}

bool IsAbsolute(std::wstring_view path) {
    return path.starts_with(L"\\\\?\\") ||
           (path.size() >= 3 &&
            ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
            path[1] == L':' && path[2] == L'\\');
}

}  // namespace

void WindowsFileSystem::Hold(DirHandle dir, std::wstring_view name, UniqueHandle handle) {
    const std::lock_guard guard(heldMutex_);
    if (held_.size() == 2) held_.erase(held_.begin());
    held_.push_back({dir.value, std::wstring(name), std::move(handle)});
}

UniqueHandle WindowsFileSystem::TakeHeld(DirHandle dir, std::wstring_view name) {
    const std::lock_guard guard(heldMutex_);
    for (auto held = held_.begin(); held != held_.end(); ++held) {
        if (held->dir == dir.value && SamePath(held->name, name)) {
            UniqueHandle handle = std::move(held->handle);
            held_.erase(held);
            return handle;
        }
    }
    return {};
}

void WindowsFileSystem::LetGoHeld() {
    std::vector<Held> held;
    const std::lock_guard guard(heldMutex_);
    held.swap(held_);
}

bool WindowsFileSystem::IsLocked(DirHandle dir) {
    const std::lock_guard guard(foldersMutex_);
    const auto folder = folders_.find(dir.value);
    return folder != folders_.end() && folder->second.lock;
}

bool WindowsFileSystem::HoldsALock() {
    const std::lock_guard guard(foldersMutex_);
    return std::any_of(folders_.begin(), folders_.end(),
                       [](const auto& folder) { return bool(folder.second.lock); });
}

WindowsFileSystem::FolderFacts WindowsFileSystem::FactsOf(DirHandle dir) {
    {
        const std::lock_guard guard(foldersMutex_);
        if (const auto known = folders_.find(dir.value); known != folders_.end())
            return {known->second.volume, known->second.path};
    }
    FolderFacts facts;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(Raw(dir), &info)) facts.volume = info.dwVolumeSerialNumber;
    (void)PathOf(Raw(dir), facts.path);
    return facts;
}

DirHandle WindowsFileSystem::Keep(HANDLE handle, FolderFacts facts) {
    const std::lock_guard guard(foldersMutex_);
    Folder& folder = folders_[reinterpret_cast<std::uintptr_t>(handle)];
    folder.volume = facts.volume;
    folder.path = std::move(facts.path);
    return Wrap(handle);
}

FsCode WindowsFileSystem::OpenEntry(DirHandle dir, std::wstring_view name, ACCESS_MASK access,
                                    ULONG options, ULONG share, UniqueHandle& out) {
    const NTSTATUS status = OpenIn(Raw(dir), name, access, options, out, share);
    if (!NT_SUCCESS(status)) return StatusFailure(status);
    std::wstring path;
    if (!PathOf(out.get(), path)) return LastFailure();
    if (!SamePath(path, PathIn(FactsOf(dir).path, name))) {
        out.Reset();
        return Failure(ERROR_CANT_ACCESS_FILE);
    }
    return FsCode::Ok;
}

FsResult<DirHandle> WindowsFileSystem::OpenDirectory(const std::string& path) {
    LetGoHeld();
    std::wstring wide = Widen(path);
    if (path.find('\0') != std::string::npos || !IsAbsolute(wide))
        return Failure(ERROR_BAD_PATHNAME);
    // No length limit, and every component taken as it is spelt.
    if (!wide.starts_with(L"\\\\?\\")) wide.insert(0, L"\\\\?\\");
    UniqueHandle handle(CreateFileW(wide.c_str(), kDirectoryAccess, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return LastFailure();
    BY_HANDLE_FILE_INFORMATION info;
    FolderFacts facts;
    if (!GetFileInformationByHandle(handle.get(), &info) || !PathOf(handle.get(), facts.path))
        return LastFailure();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Failure(ERROR_DIRECTORY);
    facts.volume = info.dwVolumeSerialNumber;
    return Keep(handle.Release(), std::move(facts));
}

FsResult<DirHandle> WindowsFileSystem::OpenChildDirectory(DirHandle dir, const std::string& name) {
    LetGoHeld();
    const std::wstring wide = WideName(name);
    if (wide.empty()) return Failure(ERROR_INVALID_NAME);
    UniqueHandle child;
    const FsCode opened =
        OpenEntry(dir, wide, kDirectoryAccess, FILE_DIRECTORY_FILE, kShareAll, child);
    // What cannot be looked at as itself is no folder to enter.
    if (opened == FsCode::Failed && GetLastError() == ERROR_CANT_ACCESS_FILE)
        return Failure(ERROR_DIRECTORY);
    if (opened != FsCode::Ok) return opened;
    FILE_BASIC_INFO basic;
    if (!BasicInfo(child.get(), basic)) return LastFailure();
    if (!IsPlainFolder(basic.FileAttributes)) return Failure(ERROR_DIRECTORY);
    FolderFacts facts = FactsOf(dir);
    facts.path = PathIn(facts.path, wide);
    return Keep(child.Release(), std::move(facts));
}

FsResult<DirHandle> WindowsFileSystem::OpenParent(DirHandle dir) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(Raw(dir), path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return LastFailure();
        const bool fits = length < path.size();
        path.resize(length);  // when too small, length counts the terminating NUL as well
        if (fits) break;
    }
    // "\\?\C:\a" lies in "\\?\C:\"; a root lies in nothing.
    const std::size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos || cut + 1 == path.size()) return Failure(ERROR_PATH_NOT_FOUND);
    std::wstring parent = path.substr(0, cut);
    if (parent.ends_with(L':')) parent += L'\\';
    return OpenDirectory(Narrow(parent));
}

void WindowsFileSystem::Close(DirHandle dir) {
    LetGoHeld();
    {
        // Before the handle's value can be handed out again.
        const std::lock_guard guard(foldersMutex_);
        folders_.erase(dir.value);
    }
    CloseHandle(Raw(dir));
}

FsResult<EntryStatus> WindowsFileSystem::StatDirectory(DirHandle dir) {
    LetGoHeld();
    return StatusOf(Raw(dir), FactsOf(dir).volume);
}

FsResult<EntryStatus> WindowsFileSystem::StatEntry(DirHandle dir, const std::string& name) {
    const std::wstring wide = WideName(name);
    if (wide.empty()) return Failure(ERROR_INVALID_NAME);
    (void)TakeHeld(dir, wide);
    // In a folder locked by this program the entry is opened alone, to be kept for its removal;
    // shared when another handle has it open.
    const bool locked = IsLocked(dir);
    UniqueHandle entry;
    FsCode opened =
        locked ? OpenEntry(dir, wide, kRemoveAccess, 0, kShareNone, entry) : FsCode::Failed;
    const bool alone = opened == FsCode::Ok;
    if (!alone && opened != FsCode::NotFound)
        opened = OpenEntry(dir, wide, FILE_READ_ATTRIBUTES, 0, kShareAll, entry);
    // Not found only when the folder lists nothing under the name either: Wine says so of a
    // host's link whose target is gone. (Asking costs Wine a scan of the folder, which only
    // this answer, the one an absence is judged by, is worth.)
    if (opened == FsCode::NotFound && !ListedNowhere(Raw(dir), wide))
        return Failure(ERROR_CANT_ACCESS_FILE);
    if (opened != FsCode::Ok) return opened;
    FsResult<EntryStatus> status = StatusOf(entry.get(), FactsOf(dir).volume);
    if (alone && status.ok() && status.value().kind == EntryKind::File)
        Hold(dir, wide, std::move(entry));
    return status;
}

FsResult<std::vector<std::string>> WindowsFileSystem::ListEntries(DirHandle dir) {
    LetGoHeld();
    std::vector<std::uint64_t> buffer(kListingBytes / sizeof(std::uint64_t));
    std::vector<std::string> names;
    FILE_INFO_BY_HANDLE_CLASS infoClass = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(Raw(dir), infoClass, buffer.data(), kListingBytes)) {
        infoClass = FileFullDirectoryInfo;
        const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.push_back(Narrow(name));
            if (entry->NextEntryOffset == 0) break;
            bytes += entry->NextEntryOffset;
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) return LastFailure();
    return names;
}

FsStatus WindowsFileSystem::SetMode(DirHandle, std::uint32_t) {
    return {Failure(ERROR_NOT_SUPPORTED)};
}

FsStatus WindowsFileSystem::RemoveFile(DirHandle dir, const std::string& name) {
    const std::wstring wide = WideName(name);
    if (wide.empty()) return {Failure(ERROR_INVALID_NAME)};
    // Opened alone, the entry goes when this handle closes: another program that held it
    // open would keep its name until it let go, and the removal would be none yet.
    UniqueHandle entry = TakeHeld(dir, wide);
    if (!entry) {
        if (const FsCode opened = OpenEntry(dir, wide, kRemoveAccess, 0, kShareNone, entry);
            opened != FsCode::Ok)
            return {opened};
    }
    FILE_BASIC_INFO basic;
    if (!BasicInfo(entry.get(), basic)) return {LastFailure()};
    // DeleteFileW refuses a folder so too.
    if (IsPlainFolder(basic.FileAttributes)) return {Failure(ERROR_ACCESS_DENIED)};
    return Dispose(entry.get(), basic.FileAttributes);
}

FsStatus WindowsFileSystem::RemoveEmptyDirectory(DirHandle dir, const std::string& name) {
    LetGoHeld();
    const std::wstring wide = WideName(name);
    if (wide.empty()) return {Failure(ERROR_INVALID_NAME)};
    // Not alone: a session removes its own run folder while it still holds it, as its lock.
    UniqueHandle entry;
    if (const FsCode opened =
            OpenEntry(dir, wide, kRemoveAccess, FILE_DIRECTORY_FILE, kShareAll, entry);
        opened != FsCode::Ok)
        return {opened};
    FILE_BASIC_INFO basic;
    if (!BasicInfo(entry.get(), basic)) return {LastFailure()};
    if (!IsPlainFolder(basic.FileAttributes)) return {Failure(ERROR_DIRECTORY)};
    return Dispose(entry.get(), basic.FileAttributes);
}

FsResult<std::string> WindowsFileSystem::ReadSmallFile(DirHandle dir, const std::string& name,
                                                       std::size_t limit) {
    const std::wstring wide = WideName(name);
    if (wide.empty()) return Failure(ERROR_INVALID_NAME);
    (void)TakeHeld(dir, wide);
    // While a clear runs (it holds its run folder's lock) a record is opened alone, to be kept
    // for its removal; shared when another handle has it open.
    constexpr ULONG kReadOptions = FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
    UniqueHandle file;
    FsCode opened = HoldsALock() ? OpenEntry(dir, wide, FILE_READ_DATA | kRemoveAccess,
                                             kReadOptions, kShareNone, file)
                                 : FsCode::Failed;
    const bool alone = opened == FsCode::Ok;
    if (!alone && opened != FsCode::NotFound)
        opened = OpenEntry(dir, wide, FILE_READ_DATA | FILE_READ_ATTRIBUTES, kReadOptions,
                           kShareAll, file);
    if (opened != FsCode::Ok) return opened;
    FILE_BASIC_INFO basic;
    LARGE_INTEGER size;
    if (!BasicInfo(file.get(), basic) || !GetFileSizeEx(file.get(), &size)) return LastFailure();
    // A link is not followed, even to a file.
    if ((basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return Failure(ERROR_CANT_ACCESS_FILE);
    if (static_cast<std::uint64_t>(size.QuadPart) > limit) return Failure(ERROR_FILE_TOO_LARGE);
    // One byte more than the size promises shows a file that grew beyond the limit meanwhile.
    const std::size_t most = limit < SIZE_MAX ? limit + 1 : limit;
    std::string content(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
    std::size_t length = 0;
    for (;;) {
        if (length == content.size()) {
            if (length > limit) return Failure(ERROR_FILE_TOO_LARGE);
            content.resize(std::min(content.size() * 2, most));
        }
        DWORD got = 0;
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - length, 1 << 30));
        if (!ReadFile(file.get(), content.data() + length, want, &got, nullptr))
            return LastFailure();
        if (got == 0) break;
        length += got;
    }
    if (length > limit) return Failure(ERROR_FILE_TOO_LARGE);
    content.resize(length);
    if (alone) Hold(dir, wide, std::move(file));
    return content;
}

FsStatus WindowsFileSystem::ReplaceSmallFile(DirHandle dir, const std::string& name,
                                             std::string_view content, DirHandle scratch) {
    const std::wstring wide = WideName(name);
    if (wide.empty()) return {Failure(ERROR_INVALID_NAME)};
    FsResult<EntryStatus> old = StatEntry(dir, name);
    LetGoHeld();
    if (old.ok() && old.value().kind != EntryKind::File) return {Failure(ERROR_CANT_ACCESS_FILE)};
    if (!old.ok() && old.code() != FsCode::NotFound) return {old.code()};

    static std::atomic<unsigned> serial{0};
    UniqueHandle temporary;
    for (int attempt = 0; attempt < 100 && !temporary; ++attempt) {
        wchar_t suffix[64];
        std::swprintf(suffix, 64, L".%lu.%u.%llx", GetCurrentProcessId(), serial++,
                      static_cast<unsigned long long>(GetTickCount64()));
        const std::wstring temp = L"." + wide + suffix;
        const NTSTATUS status = OpenIn(Raw(scratch), temp, GENERIC_WRITE | DELETE,
                                       FILE_NON_DIRECTORY_FILE, temporary, kShareAll, FILE_CREATE);
        if (NT_SUCCESS(status)) break;
        if (const FsCode code = StatusFailure(status); code != FsCode::Exists) return {code};
    }
    if (!temporary) return {Failure(ERROR_FILE_EXISTS)};

    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        DWORD put = 0;
        const DWORD want =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 30));
        written = WriteFile(temporary.get(), content.data() + done, want, &put, nullptr) && put > 0;
        done += put;
    }
    written = written && FlushFileBuffers(temporary.get());
    const NTSTATUS renamed = written ? Rename(temporary.get(), Raw(dir), wide, true) : 0;
    if (written && NT_SUCCESS(renamed)) return {};
    const DWORD error = written ? RtlNtStatusToDosError(renamed) : GetLastError();
    (void)Dispose(temporary.get(), 0);
    return {Failure(error)};
}

FsStatus WindowsFileSystem::MakeDirectory(DirHandle dir, const std::string& name) {
    LetGoHeld();
    const std::wstring wide = WideName(name);
    if (wide.empty()) return {Failure(ERROR_INVALID_NAME)};
    UniqueHandle made;
    const NTSTATUS status = OpenIn(Raw(dir), wide, FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, made,
                                   kShareAll, FILE_CREATE);
    if (!NT_SUCCESS(status)) return {StatusFailure(status)};
    return {};
}

FsStatus WindowsFileSystem::MoveEntry(DirHandle from, const std::string& name, DirHandle to,
                                      const std::string& newName) {
    LetGoHeld();
    const std::wstring wide = WideName(name);
    const std::wstring newWide = WideName(newName);
    if (wide.empty() || newWide.empty()) return {Failure(ERROR_INVALID_NAME)};
    UniqueHandle entry;
    if (const FsCode opened =
            OpenEntry(from, wide, DELETE | FILE_READ_ATTRIBUTES, 0, kShareAll, entry);
        opened != FsCode::Ok)
        return {opened};
    const NTSTATUS renamed = Rename(entry.get(), Raw(to), newWide, false);
    if (!NT_SUCCESS(renamed)) return {StatusFailure(renamed)};
    return {};
}

FsStatus WindowsFileSystem::TryLock(DirHandle dir) {
    LetGoHeld();
    const std::uint32_t volume = FactsOf(dir).volume;
    std::uint64_t index = 0;
    if (!IndexOf(Raw(dir), index)) return {LastFailure()};
    const std::lock_guard guard(foldersMutex_);
    Folder& folder = folders_[dir.value];
    folder.volume = volume;
    if (folder.lock) return {};
    // Global: the same user's programs in other sessions see it too.
    wchar_t name[80];
    std::swprintf(name, 80, L"Global\\Varnelo-folder-%08lX-%08lX%08lX",
                  static_cast<unsigned long>(volume), static_cast<unsigned long>(index >> 32),
                  static_cast<unsigned long>(index & 0xFFFFFFFF));
    SetLastError(ERROR_SUCCESS);
    UniqueHandle object(CreateEventW(nullptr, TRUE, FALSE, name));
    const DWORD error = GetLastError();
    // Another holder made it, or another user whose object this one may not open.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
        return {Failure(ERROR_LOCK_VIOLATION)};
    if (!object) return {Failure(error)};
    folder.lock = std::move(object);
    return {};
}

std::uint32_t WindowsFileSystem::EffectiveUser() const { return kUser; }

}  // namespace varnelo
