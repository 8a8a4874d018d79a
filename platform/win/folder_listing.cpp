#include "platform/win/folder_listing.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/file_time.h"
#include "platform/win/unique_handle.h"
#include "platform/win/wide_text.h"

namespace varnelo {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

// Opens a folder on the way, as itself, and checks it is the one that was listed.
ListingResult OpenChecked(const std::wstring& path, FileId expected, UniqueHandle& out) {
    UniqueHandle folder(CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? ListingResult::Changed
                   : ListingResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder.get(), &info)) return ListingResult::Failed;
    const FileId id{info.dwVolumeSerialNumber,
                    static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    if (id != expected || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ListingResult::Changed;
    out = std::move(folder);
    return ListingResult::Listed;
}

ListingResult OpenPlace(const FolderPlace& place, UniqueHandle& out, std::wstring& path) {
    path = Widen(place.itemPath);
    UniqueHandle folder;
    if (const ListingResult r = OpenChecked(path, place.itemId, folder); r != ListingResult::Listed)
        return r;
    for (const FolderStep& step : place.steps) {
        if (!PlainName(step.name)) return ListingResult::Failed;
        path += L'\\' + Widen(step.name);
        if (const ListingResult r = OpenChecked(path, step.id, folder); r != ListingResult::Listed)
            return r;
    }
    out = std::move(folder);
    return ListingResult::Listed;
}

std::int64_t Ticks(LARGE_INTEGER time) { return time.QuadPart; }

std::uint64_t TreeSize(const std::wstring& path) {
    std::uint64_t total = 0;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            total += TreeSize(path + L'\\' + data.cFileName);
        else
            total += static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return total;
}

}  // namespace

FolderListing ListFolder(const FolderPlace& place) {
    FolderListing listing;
    UniqueHandle folder;
    std::wstring path;
    listing.result = OpenPlace(place, folder, path);
    if (listing.result != ListingResult::Listed) return listing;
    BY_HANDLE_FILE_INFORMATION self;
    if (!GetFileInformationByHandle(folder.get(), &self)) {
        listing.result = ListingResult::Failed;
        return listing;
    }
    // Listed through the handle of the folder that was checked, not by its path again.
    std::vector<char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder.get(), kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size()))) {
        kind = FileIdBothDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto& entry =
                *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
            const std::wstring_view name(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                FolderEntry item;
                item.name = Narrow(name);
                item.isDirectory = (entry.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                item.isSymlink = (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                item.sizeBytes =
                    item.isDirectory ? 0 : static_cast<std::uint64_t>(entry.EndOfFile.QuadPart);
                item.modifiedSeconds = UnixSecondsOfFileTime(Ticks(entry.LastWriteTime));
                item.id = {self.dwVolumeSerialNumber,
                           static_cast<std::uint64_t>(entry.FileId.QuadPart)};
                listing.entries.push_back(std::move(item));
            }
            if (entry.NextEntryOffset == 0) break;
            offset += entry.NextEntryOffset;
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) listing.result = ListingResult::Failed;
    SortFolderEntries(listing.entries);
    return listing;
}

std::optional<std::uint64_t> FolderTreeSize(const FolderPlace& place) {
    UniqueHandle folder;
    std::wstring path;
    if (OpenPlace(place, folder, path) != ListingResult::Listed) return std::nullopt;
    return TreeSize(path);
}

}  // namespace varnelo
