#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/moment.h"
#include "core/trash_item.h"

namespace varnelo {

// A size as a command line writes it: decimal digits, maybe a fraction, then K, M, G or T in
// binary units, then maybe "B" or "iB" ("500M", "1.5T", "10GiB"). Whole bytes, rounded down;
// nothing for any other text, or for more than 2^64 - 1 bytes.
std::optional<std::uint64_t> ParseByteSize(std::string_view text);

// What a volume is to keep free: a size, or a whole percentage of the volume.
struct FreeSpaceTarget {
    std::uint64_t bytes = 0;
    std::optional<unsigned> percent{};  // 0 to 100; when given, bytes is not used
    friend bool operator==(const FreeSpaceTarget&, const FreeSpaceTarget&) = default;
};

// "N%" with N of 0 to 100 in decimal digits, or a size as ParseByteSize reads it.
std::optional<FreeSpaceTarget> ParseFreeSpaceTarget(std::string_view text);

struct VolumeSpace {
    std::uint64_t freeBytes = 0;  // what this user may still write
    std::uint64_t totalBytes = 0;
};

// The space of the volume a trash directory lies on, as the system tells it now.
class VolumeSpaceReader {
  public:
    virtual ~VolumeSpaceReader() = default;
    // Nothing when the system does not tell.
    virtual std::optional<VolumeSpace> SpaceOf(const TrashDirRef& trashDir) = 0;
};

// The rules of one unattended clear; an item goes when any rule given takes it.
struct PurgeRules {
    std::optional<Moment> cutoff{};                // items deleted before it
    std::optional<std::uint64_t> maxTrashBytes{};  // each trash directory at most this large
    std::optional<FreeSpaceTarget> minFree{};      // each volume at least this free
};

enum class PurgeRule { Age, MaxSize, MinFree };

// A size rule never takes an item deleted less than this long ago: what was deleted today
// may still be wanted back, whatever the disk holds.
inline constexpr std::chrono::hours kSizeRuleGrace{24};

struct PurgePick {
    std::size_t item;  // index into TrashContents::items
    PurgeRule rule;    // the first of age, size limit, free space that takes it
    friend bool operator==(const PurgePick&, const PurgePick&) = default;
};

struct PurgeSelection {
    // In the order of removal: deleted longest ago first, and of the same moment the larger
    // first, then in list order, so that a dry run and the run after it agree.
    std::vector<PurgePick> picks;
    // Items without a readable date (none, or one the list cannot write), which no rule
    // takes: the window's Clear passes over them too.
    int undatedCount = 0;
    // Trash directories whose volume did not tell its free space: --min-free took nothing
    // there.
    std::vector<std::size_t> unmeasuredTrashDirs;
};

// The age rule takes every dated item deleted before the cutoff, as the window's Clear does.
// Then, over what is left, the items deleted longest ago go first:
//  - the size limit takes items of a trash directory until all of its items, dated or not,
//    less what goes, come to at most maxTrashBytes;
//  - the free-space rule takes items of the trash directories on one volume (by device)
//    until the volume's free space and what goes there come to the target;
// never an item deleted after now - kSizeRuleGrace. The volumes' space is read only for
// minFree, once per volume.
PurgeSelection SelectForPurge(const TrashContents& contents, const PurgeRules& rules, Moment now,
                              VolumeSpaceReader& space);

}  // namespace varnelo
