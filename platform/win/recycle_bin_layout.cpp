#include "platform/win/recycle_bin_layout.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/recycle_info.h"
#include "platform/win/file_time.h"

namespace varnelo {

namespace {

// A real $I is a few hundred bytes.
constexpr std::size_t kRecordLimit = std::size_t{64} << 10;

// name with its two-character prefix `from` replaced by `to`; "" when it has no id after it.
std::string Swapped(std::string_view name, std::string_view from, std::string_view to) {
    if (name.size() <= from.size() || !name.starts_with(from)) return {};
    return std::string(to) + std::string(name.substr(from.size()));
}

std::string RecordOfEntry(std::string_view entryName) { return Swapped(entryName, "$R", "$I"); }
std::string EntryOfRecord(std::string_view recordName) { return Swapped(recordName, "$I", "$R"); }

std::optional<Moment> RecordDeletedAt(std::string_view record) {
    const std::optional<RecycleInfo> info = ParseRecycleInfo(record);
    if (!info) return std::nullopt;
    return LocalMomentOfFileTime(info->deletedAt);
}

}  // namespace

const TrashLayout kRecycleBinLayout = {
    .separator = '\\',
    .entryFolder = "",
    .recordFolder = "",
    .claimFolder = "$Varnelo",
    .recordLimit = kRecordLimit,
    .recordName = RecordOfEntry,
    .entryNameOfRecord = EntryOfRecord,
    .deletedAt = RecordDeletedAt,
    .sizeCache = "",
};

}  // namespace varnelo
