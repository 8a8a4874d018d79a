#include "platform/win/recycle_bin.h"

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <chrono>
#include <future>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/clear_session.h"
#include "core/progress.h"
#include "core/recycle_info.h"
#include "platform/win/file_identity.h"
#include "platform/win/file_time.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/unique_handle.h"
#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"

namespace varnelo {

namespace {

// A real $I is a few hundred bytes; anything larger is no record.
constexpr DWORD kRecordLimit = 64 << 10;
// What an entry is, as far as the reader cares.
constexpr DWORD kKindBits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

std::wstring Join(std::wstring_view dir, std::wstring_view name) {
    std::wstring out(dir);
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
    out += name;
    return out;
}

bool IsPlainDirectory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The object itself, a reparse point not followed, opened to look at it (and, with
// FILE_LIST_DIRECTORY, into it). Without FILE_SHARE_DELETE nobody can move or remove it while
// the handle is open.
UniqueHandle OpenToLookAt(const std::wstring& path, DWORD share, DWORD access = 0) {
    return UniqueHandle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | access, share, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// A folder, once: GetFileInformationByHandle also asks for the volume's serial number, which
// costs almost a millisecond under Wine. Its entries take their file index from the listing.
std::optional<EntryStamp> StampOfFolder(HANDLE handle, DWORD& attributes) {
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    attributes = info.dwFileAttributes;
    return StampOf(FileIdOf(info), basic);
}

// Calls `each` with every entry of the folder that `folder` is open on (for listing), in
// large batches: one call for hundreds of entries, through the handle of the very folder
// that was checked rather than by its path.
template <class Each>
void ListFolder(HANDLE folder, Each each) {
    std::vector<std::uint64_t> buffer(32 << 10);  // 256 KiB, aligned as the entries need
    const auto bytes = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, buffer.data(), bytes)) {
        kind = FileIdBothDirectoryInfo;
        const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            each(entry);
            if (entry.NextEntryOffset == 0) break;
            at += entry.NextEntryOffset;
        }
    }
}

// The C runtime's copy of the environment cannot hold a variable that is set but empty.
std::optional<std::wstring> EnvironmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::vector<std::string> FixedDriveRoots() {
    std::vector<std::string> roots;
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((drives & (1u << i)) == 0) continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) == DRIVE_FIXED) roots.push_back(Narrow(root));
    }
    return roots;
}

std::string ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    wchar_t* text = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return {};
    std::string sid = Narrow(text);
    LocalFree(text);
    return sid;
}

struct RecycleDir {
    std::wstring path;
    FileId id;
};

std::vector<RecycleDir> FindRecycleDirs(const RecycleRoots& roots) {
    std::vector<RecycleDir> dirs;
    if (roots.userSid.empty()) return dirs;
    const std::wstring sid = Widen(roots.userSid);
    for (const std::string& root : roots.volumeRoots) {
        if (root.empty()) continue;
        const std::wstring bin = Join(Widen(root), L"$Recycle.Bin");
        std::wstring own = Join(bin, sid);
        // Asked by path as well as on the handle: Wine opens a host's link as its target.
        if (!IsPlainDirectory(GetFileAttributesW(bin.c_str())) ||
            !IsPlainDirectory(GetFileAttributesW(own.c_str())))
            continue;
        const UniqueHandle handle = OpenToLookAt(own, FILE_SHARE_READ | FILE_SHARE_WRITE);
        DWORD attributes = 0;
        const std::optional<EntryStamp> stamp =
            handle ? StampOfFolder(handle.get(), attributes) : std::nullopt;
        if (!stamp || !IsPlainDirectory(attributes)) continue;
        bool seen = false;
        for (const RecycleDir& dir : dirs) seen = seen || dir.id == stamp->id;
        if (!seen) dirs.push_back({std::move(own), stamp->id});
    }
    return dirs;
}

// Reads $I files into one buffer that is reused, so that reading thousands of them
// allocates nothing.
class RecordReader {
  public:
    RecordReader() : buffer_(kRecordLimit + 1, '\0') {}

    // One ReadFile of one byte more than a record may have, which tells a file too large.
    std::optional<RecycleInfo> Read(const std::wstring& path) {
        const UniqueHandle file(CreateFileW(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        DWORD length = 0;
        if (!file || !ReadFile(file.get(), buffer_.data(), kRecordLimit + 1, &length, nullptr) ||
            length > kRecordLimit)
            return std::nullopt;
        return ParseRecycleInfo(std::string_view(buffer_.data(), length));
    }

  private:
    std::string buffer_;
};

struct Found {
    std::wstring name;
    DWORD attributes;
    std::uint64_t size;
    std::int64_t modified;
    // Identity and times as the listing gives them, which are those its handle gives.
    EntryStamp stamp;
};

// One folder's entries and the records beside them, as listed; the folder is held open
// until its entries are read, so that its path names the folder that was checked.
struct ListedDir {
    std::wstring path;
    std::size_t index = 0;  // in the contents' trash directories
    FileId id;
    UniqueHandle held{};
    std::vector<Found> entries{};
    // Records by what follows "$I", to be matched with what follows "$R".
    std::unordered_map<std::wstring, Found> records{};
};

ListedDir ListRecycleDir(const RecycleDir& dir, std::size_t index) {
    ListedDir listed{.path = dir.path, .index = index, .id = dir.id};
    listed.held = OpenToLookAt(dir.path, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_LIST_DIRECTORY);
    DWORD heldAttributes = 0;
    const std::optional<EntryStamp> heldStamp =
        listed.held ? StampOfFolder(listed.held.get(), heldAttributes) : std::nullopt;
    if (!heldStamp || heldStamp->id != dir.id) return listed;

    ListFolder(listed.held.get(), [&](const FILE_ID_BOTH_DIR_INFO& data) {
        const std::wstring_view name(data.FileName, data.FileNameLength / sizeof(wchar_t));
        if (name.size() <= 2 || name[0] != L'$') return;
        Found found{
            std::wstring(name), data.FileAttributes,
            static_cast<std::uint64_t>(data.EndOfFile.QuadPart), data.LastWriteTime.QuadPart,
            EntryStamp{.id = {dir.id.device, static_cast<std::uint64_t>(data.FileId.QuadPart)},
                       .changeTimeNs = UnixNanosecondsOfFileTime(data.ChangeTime.QuadPart),
                       .birthTimeNs = UnixNanosecondsOfFileTime(data.CreationTime.QuadPart)}};
        if (name[1] == L'R')
            listed.entries.push_back(std::move(found));
        else if (name[1] == L'I')
            listed.records.emplace(name.substr(2), std::move(found));
    });
    return listed;
}

// The identity of a listed entry that is a reparse point, read from a handle of it: where
// Windows opens links as themselves, the link's own. None when it cannot be looked at, or when
// the handle is not the entry itself (Wine opens a host's link as its target).
EntryStamp StampOfLink(const std::wstring& path, const Found& entry) {
    const UniqueHandle handle =
        OpenToLookAt(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    FILE_BASIC_INFO basic;
    if (!handle ||
        !GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic) ||
        (basic.FileAttributes & kKindBits) != (entry.attributes & kKindBits))
        return {};
    return StampOf(entry.stamp.id, basic);
}

// The item of one listed entry: one query of the folder gave hundreds of entries with their
// identity and times, and only a reparse point is opened.
TrashItem ReadEntry(const ListedDir& dir, const Found& entry, RecordReader& reader) {
    const std::wstring path = Join(dir.path, entry.name);
    TrashItem item;
    item.entryName = Narrow(entry.name);
    item.storePath = Narrow(path);
    item.isDirectory = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isSymlink = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    item.modifiedSeconds = UnixSecondsOfFileTime(entry.modified);
    item.trashDir = dir.index;
    item.stamp = item.isSymlink ? StampOfLink(path, entry) : entry.stamp;

    const auto record = dir.records.find(entry.name.substr(2));
    std::optional<RecycleInfo> info;
    if (record != dir.records.end() && (record->second.attributes & kKindBits) == 0 &&
        record->second.size <= kRecordLimit)
        info = reader.Read(Join(dir.path, record->second.name));
    if (info) {
        item.originalPath = std::move(info->originalPath);
        item.sizeBytes = info->originalSize;
        item.deletedAt = LocalMomentOfFileTime(info->deletedAt);
    } else {
        item.sizeBytes = item.isDirectory ? 0 : entry.size;
    }
    return item;
}

// While the calling thread waits for another, it still asks the progress this often.
constexpr std::chrono::milliseconds kAskWhileWaiting{10};

// Runs work on a thread of its own while the calling thread goes on asking the progress, which
// may serve a window: settling a killed clear, listing folders of 100,000 entries or sorting
// them takes a good part of a second that no item divides. False when the progress said stop
// meanwhile; the work has ended either way.
template <class Work>
bool WhileAsking(Progress& progress, std::size_t done, std::size_t total, Work work) {
    std::future<void> finished = std::async(std::launch::async, work);
    bool going = true;
    while (finished.wait_for(kAskWhileWaiting) != std::future_status::ready)
        going = progress.Continue(done, total) && going;
    finished.get();
    return going;
}

}  // namespace

RecycleRoots DefaultRecycleRoots() {
    RecycleRoots roots;
    if (const std::optional<std::wstring> list = EnvironmentVariable(L"VARNELO_VOLUME_ROOTS")) {
        std::wstring_view rest = *list;
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(L';');
            const std::wstring_view part = rest.substr(0, semicolon);
            if (!part.empty()) roots.volumeRoots.push_back(Narrow(part));
            rest.remove_prefix(semicolon == std::wstring_view::npos ? rest.size() : semicolon + 1);
        }
    } else {
        roots.volumeRoots = FixedDriveRoots();
    }
    roots.userSid = ProcessUserSid();
    return roots;
}

std::optional<TrashContents> ReadRecycleBin(const RecycleRoots& roots, Progress& progress) {
    const std::vector<RecycleDir> dirs = FindRecycleDirs(roots);
    TrashContents contents;
    // Every folder is listed first, so that the progress knows the whole count.
    std::vector<ListedDir> listed;
    std::size_t total = 0;
    const bool going = WhileAsking(progress, 0, 0, [&] {
        // A clear that was killed may have left items in its claim folder: they are settled
        // before the folders are read, so that the list shows what went back.
        std::vector<TrashDirRef> refs;
        for (const RecycleDir& dir : dirs) refs.push_back({Narrow(dir.path), dir.id});
        WindowsFileSystem fileSystem;
        ClearSession(fileSystem, kRecycleBinLayout, std::move(refs)).RecoverInterrupted();
        for (const RecycleDir& dir : dirs) {
            listed.push_back(ListRecycleDir(dir, contents.trashDirs.size()));
            total += listed.back().entries.size();
            contents.trashDirs.push_back({Narrow(dir.path), dir.id});
        }
    });
    if (!going) return std::nullopt;
    std::vector<TrashItem> items;
    std::size_t done = 0;
    RecordReader reader;
    for (const ListedDir& dir : listed) {
        for (const Found& entry : dir.entries) {
            if (!progress.Continue(done++, total)) return std::nullopt;
            items.push_back(ReadEntry(dir, entry, reader));
        }
    }
    // The listings go on that thread too: freeing 100,000 names takes a while.
    if (!WhileAsking(progress, total, total, [&] {
            SortTrashItems(items, kPathSeparator);
            listed.clear();
        }))
        return std::nullopt;
    contents.items = std::move(items);
    return contents;
}

}  // namespace varnelo
