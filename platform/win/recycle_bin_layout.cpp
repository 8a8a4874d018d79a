#include "platform/win/recycle_bin_layout.h"

#include <cstdint>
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

// "$R" + six letters and digits + the entry's extension, the form Windows gives its items, so
// that the record "$I" + the same follows. The id comes from the name and the attempt: a
// taken one gives way to the next attempt's.
std::string OtherRecycleName(std::string_view entryName, int attempt) {
    static constexpr char kIdCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t dot = entryName.find('.', 2);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : entryName.substr(dot);
    // FNV-1a
    std::uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](std::uint64_t byte) { hash = (hash ^ byte) * 1099511628211u; };
    for (const char c : entryName) mix(static_cast<unsigned char>(c));
    for (int shift = 0; shift < 32; shift += 8)
        mix((static_cast<unsigned>(attempt) >> shift) & 0xFF);
    std::string name = "$R";
    for (int i = 0; i < 6; ++i, hash /= 36) name += kIdCharacters[hash % 36];
    return name + std::string(extension);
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
    .otherName = OtherRecycleName,
    .sizeCache = "",
};

}  // namespace varnelo
