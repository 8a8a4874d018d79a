#include "core/trash_layout.h"

#include "core/trash_info.h"

namespace varnelo {

namespace {

constexpr std::string_view kTrashInfoSuffix = ".trashinfo";
// A real .trashinfo holds a path of at most PATH_MAX bytes, percent-encoded, and a date.
constexpr std::size_t kTrashInfoLimit = std::size_t{64} << 10;

std::string TrashInfoName(std::string_view entryName) {
    return std::string(entryName) + std::string(kTrashInfoSuffix);
}

std::string EntryOfTrashInfo(std::string_view recordName) {
    if (recordName.size() <= kTrashInfoSuffix.size() || !recordName.ends_with(kTrashInfoSuffix))
        return {};
    return std::string(recordName.substr(0, recordName.size() - kTrashInfoSuffix.size()));
}

std::optional<Moment> TrashInfoDeletedAt(std::string_view record) {
    return ParseTrashInfo(record).deletedAt;
}

// One name of a folder's entry: on Windows neither slash may stand in it, on POSIX only "/"
// cannot (a backslash is an ordinary character there).
bool IsPlainName(std::string_view name, char separator) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
           name.find(separator) == std::string_view::npos;
}

// An absolute directory path without empty, "." or ".." components and without a
// trailing separator ("/" becomes ""; "C:\" becomes "C:"). Anything else cannot be
// matched safely.
std::optional<std::string_view> CleanDirectory(std::string_view dir, char separator) {
    if (dir.find('\0') != std::string_view::npos) return std::nullopt;
    while (!dir.empty() && dir.back() == separator) dir.remove_suffix(1);
    std::size_t start = 0;
    if (separator == '/') {
        if (dir.empty()) return dir;
        if (dir.front() != '/') return std::nullopt;
        start = 1;
    } else {
        // A drive, "X:", comes first.
        if (dir.size() < 2 || dir[1] != ':') return std::nullopt;
        if (dir.size() == 2) return dir;
        if (dir[2] != separator) return std::nullopt;
        start = 3;
    }
    while (start <= dir.size()) {
        std::size_t end = dir.find(separator, start);
        if (end == std::string_view::npos) end = dir.size();
        const std::string_view part = dir.substr(start, end - start);
        if (!IsPlainName(part, separator)) return std::nullopt;
        start = end + 1;
    }
    return dir;
}

}  // namespace

const TrashLayout kFreedesktopTrash = {
    .separator = '/',
    .entryFolder = "files",
    .recordFolder = "info",
    .claimFolder = ".varnelo-expunged",
    .recordLimit = kTrashInfoLimit,
    .recordName = TrashInfoName,
    .entryNameOfRecord = EntryOfTrashInfo,
    .deletedAt = TrashInfoDeletedAt,
    .sizeCache = "directorysizes",
};

std::optional<StoreLocation> LocateEntry(const TrashLayout& layout,
                                         const std::vector<TrashDirRef>& trashDirs,
                                         std::string_view storePath) {
    for (std::size_t i = 0; i < trashDirs.size(); ++i) {
        const std::optional<std::string_view> dir =
            CleanDirectory(trashDirs[i].path, layout.separator);
        if (!dir || trashDirs[i].path.empty()) continue;
        std::string prefix(*dir);
        prefix += layout.separator;
        if (!layout.entryFolder.empty()) {
            prefix += layout.entryFolder;
            prefix += layout.separator;
        }
        if (!storePath.starts_with(prefix)) continue;
        const std::string_view name = storePath.substr(prefix.size());
        if (!IsPlainName(name, layout.separator) || layout.recordName(name).empty()) continue;
        return StoreLocation{.trashDir = i, .name = std::string(name)};
    }
    return std::nullopt;
}

}  // namespace varnelo
