#include "core/trash_layout.h"

#include "core/trash_info.h"

namespace varnelo {

namespace {

constexpr std::string_view kTrashInfoSuffix = ".trashinfo";
// A real .trashinfo holds a path of at most PATH_MAX bytes, percent-encoded, and a date.
constexpr std::size_t kTrashInfoLimit = std::size_t{64} << 10;
constexpr std::size_t kNameMax = 255;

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

// "name.2", "name.3", ...; shortened, at a UTF-8 character's start, so that the record's
// name still fits a file name.
std::string NumberedName(std::string_view entryName, int attempt) {
    const std::string suffix = "." + std::to_string(attempt + 1);
    const std::size_t room = kNameMax - kTrashInfoSuffix.size() - suffix.size();
    std::size_t keep = std::min(entryName.size(), room);
    while (keep > 0 && keep < entryName.size() &&
           (static_cast<unsigned char>(entryName[keep]) & 0xC0) == 0x80)
        --keep;
    return std::string(entryName.substr(0, keep)) + suffix;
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
    .otherName = NumberedName,
    .sizeCache = "directorysizes",
};

}  // namespace varnelo
