#include "core/purge_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnelo {
namespace {

using namespace std::chrono;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = KiB * 1024;
constexpr std::uint64_t GiB = MiB * 1024;
constexpr std::uint64_t TiB = GiB * 1024;

TEST(ParseByteSizeTest, ReadsBinaryUnitsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"500M", 500 * MiB},
        {"10G", 10 * GiB},
        {"1.5T", TiB + TiB / 2},
        {"10GiB", 10 * GiB},
        {"10GB", 10 * GiB},
        {"1K", KiB},
        {"0M", 0},
        {"007K", 7 * KiB},
        {"0.5K", 512},
        {"1.0009765625K", 1025},            // exactly
        {"1.99999999999999999999K", 2047},  // rounded down, never up
        {"16777215T", 16777215 * TiB},
        {"16777215.999999999999999999T", std::numeric_limits<std::uint64_t>::max()},
        // Anything else.
        {"16777216T", std::nullopt},  // 2^64 bytes
        {"99999999999999999999K", std::nullopt},
        {"", std::nullopt},
        {"500", std::nullopt},
        {"M", std::nullopt},
        {"1.5", std::nullopt},
        {"1.M", std::nullopt},
        {".5M", std::nullopt},
        {"+5M", std::nullopt},
        {"-5M", std::nullopt},
        {" 5M", std::nullopt},
        {"5M ", std::nullopt},
        {"5 M", std::nullopt},
        {"5m", std::nullopt},
        {"5Mb", std::nullopt},
        {"5MiBs", std::nullopt},
        {"5B", std::nullopt},
        {"5P", std::nullopt},
        {"0x10M", std::nullopt},
        {"1,5G", std::nullopt},
        {"1e3M", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseByteSize(c.text), c.bytes);
    }
}

TEST(ParseFreeSpaceTargetTest, ReadsAPercentageOrASize) {
    const struct {
        const char* text;
        std::optional<FreeSpaceTarget> target;
    } cases[] = {
        {"10%", FreeSpaceTarget{.percent = 10}},
        {"0%", FreeSpaceTarget{.percent = 0}},
        {"100%", FreeSpaceTarget{.percent = 100}},
        {"20G", FreeSpaceTarget{.bytes = 20 * GiB}},
        {"101%", std::nullopt},
        {"10.5%", std::nullopt},
        {"%", std::nullopt},
        {"-1%", std::nullopt},
        {"10 %", std::nullopt},
        {"10%%", std::nullopt},
        {"20", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFreeSpaceTarget(c.text), c.target);
    }
}

// ---------------------------------------------------------------- the selection

const Moment kNow = local_days{year{2026} / 12 / 13} + hours{12};

// Free space by device, and how often each was asked.
class FakeVolumes final : public VolumeSpaceReader {
  public:
    std::optional<VolumeSpace> SpaceOf(const TrashDirRef& dir) override {
        ++asked[dir.id.device];
        const auto it = space.find(dir.id.device);
        if (it == space.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::uint64_t, VolumeSpace> space;
    std::map<std::uint64_t, int> asked;
};

struct Item {
    const char* name;
    std::size_t dir;
    std::optional<Moment> deleted;
    std::uint64_t size;
};

// Three trash directories: 0 and 1 on device 10 (a home trash and its volume's), 2 on
// device 20.
TrashContents Contents(const std::vector<Item>& items) {
    TrashContents contents;
    contents.trashDirs = {{"/home/u/.local/share/Trash", {10, 1}},
                          {"/home/.Trash-1000", {10, 2}},
                          {"/media/u/disk/.Trash-1000", {20, 1}}};
    for (const Item& item : items) {
        TrashItem& added = contents.items.emplace_back();
        added.storePath = added.entryName = item.name;
        added.deletedAt = item.deleted;
        added.sizeBytes = item.size;
        added.trashDir = item.dir;
    }
    return contents;
}

Moment DaysAgo(int days) { return kNow - hours{24 * days}; }

// The picks by name and rule, in order.
std::vector<std::pair<std::string, PurgeRule>> Picked(const TrashContents& contents,
                                                      const PurgeSelection& selection) {
    std::vector<std::pair<std::string, PurgeRule>> picked;
    for (const PurgePick& pick : selection.picks)
        picked.emplace_back(contents.items[pick.item].entryName, pick.rule);
    return picked;
}

using enum PurgeRule;
using Picks = std::vector<std::pair<std::string, PurgeRule>>;

TEST(SelectForPurgeTest, EachRuleTakesTheOldestUntilItIsMet) {
    // Directory 0 holds 3.5 MiB, directory 1 1 MiB, directory 2 2 MiB; listed by name, as
    // the list shows them, not by date.
    const std::vector<Item> items = {
        {"a-newest", 0, DaysAgo(2), 1 * MiB},        {"b-oldest", 0, DaysAgo(400), 1 * MiB},
        {"c-middle", 0, DaysAgo(200), 1 * MiB},      {"d-undated", 0, std::nullopt, MiB / 2},
        {"e-home-volume", 1, DaysAgo(300), 1 * MiB}, {"f-disk-old", 2, DaysAgo(100), 1 * MiB},
        {"g-disk-new", 2, DaysAgo(10), 1 * MiB},
    };
    const TrashContents contents = Contents(items);
    const Moment cutoff = local_days{year{2026} / 6 / 1};  // between 200 and 100 days ago
    struct Case {
        const char* what;
        PurgeRules rules;
        std::map<std::uint64_t, VolumeSpace> space;
        Picks picks;
    };
    const Case cases[] = {
        {"age alone: the window's rule",
         {.cutoff = cutoff},
         {},
         {{"b-oldest", Age}, {"e-home-volume", Age}, {"c-middle", Age}}},
        {"each directory at most 1 MiB, the undated item counted but never taken",
         {.maxTrashBytes = MiB},
         {},
         {{"b-oldest", MaxSize},
          {"c-middle", MaxSize},
          {"f-disk-old", MaxSize},
          {"a-newest", MaxSize}}},
        {"at most 2 MiB",
         {.maxTrashBytes = 2 * MiB},
         {},
         {{"b-oldest", MaxSize}, {"c-middle", MaxSize}}},
        {"what the age rule takes counts",
         {.cutoff = local_days{year{2026} / 1 / 1}, .maxTrashBytes = 2 * MiB},
         {},
         {{"b-oldest", Age}, {"c-middle", MaxSize}}},
        {"2 MiB more free on device 10, over both of its trash directories",
         {.minFree = FreeSpaceTarget{.bytes = 3 * MiB}},
         {{10, {.freeBytes = 1 * MiB, .totalBytes = 100 * MiB}},
          {20, {.freeBytes = 50 * MiB, .totalBytes = 100 * MiB}}},
         {{"b-oldest", MinFree}, {"e-home-volume", MinFree}}},
        {"a percentage of the volume, on both",
         {.minFree = FreeSpaceTarget{.percent = 5}},
         {{10, {.freeBytes = 4 * MiB, .totalBytes = 100 * MiB}},
          {20, {.freeBytes = 4 * MiB + 1, .totalBytes = 100 * MiB}}},
         {{"b-oldest", MinFree}, {"f-disk-old", MinFree}}},
        {"all three: the first rule that takes an item names it",
         {.cutoff = cutoff,
          .maxTrashBytes = 1 * MiB,
          .minFree = FreeSpaceTarget{.bytes = 60 * MiB}},
         {{10, {.freeBytes = 99 * MiB, .totalBytes = 100 * MiB}},
          {20, {.freeBytes = 58 * MiB, .totalBytes = 100 * MiB}}},
         {{"b-oldest", Age},
          {"e-home-volume", Age},
          {"c-middle", Age},
          {"f-disk-old", MaxSize},
          {"g-disk-new", MinFree},
          {"a-newest", MaxSize}}},
        {"a volume that has enough gives nothing",
         {.minFree = FreeSpaceTarget{.percent = 1}},
         {{10, {.freeBytes = 2 * MiB, .totalBytes = 100 * MiB}},
          {20, {.freeBytes = 2 * MiB, .totalBytes = 100 * MiB}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeVolumes volumes;
        volumes.space = c.space;
        const PurgeSelection selection = SelectForPurge(contents, c.rules, kNow, volumes);
        EXPECT_EQ(Picked(contents, selection), c.picks);
        EXPECT_EQ(selection.undatedCount, 1);
        EXPECT_TRUE(selection.unmeasuredTrashDirs.empty());
        // Space is asked only for the free-space rule, once per volume.
        EXPECT_EQ(volumes.asked, c.rules.minFree ? (std::map<std::uint64_t, int>{{10, 1}, {20, 1}})
                                                 : (std::map<std::uint64_t, int>{}));
    }
}

TEST(SelectForPurgeTest, SizeRulesLeaveTheLastDayAndUndatedItems) {
    const std::vector<Item> items = {
        {"undated", 0, std::nullopt, 10 * MiB},
        {"beyond-the-list", 0, local_days{year{10000} / 1 / 1}, 10 * MiB},
        {"before-the-list", 0, local_days{year{0} / 1 / 1}, 10 * MiB},
        {"23-hours", 0, kNow - hours{23}, 10 * MiB},
        {"a-day", 0, kNow - hours{24}, 10 * MiB},
        {"future", 0, kNow + hours{24}, 10 * MiB},
    };
    const TrashContents contents = Contents(items);
    FakeVolumes volumes;
    volumes.space = {{10, {.freeBytes = 0, .totalBytes = 100 * MiB}}};
    for (const PurgeRules& rules :
         {PurgeRules{.maxTrashBytes = 0}, PurgeRules{.minFree = FreeSpaceTarget{.percent = 100}}}) {
        const PurgeSelection selection = SelectForPurge(contents, rules, kNow, volumes);
        EXPECT_EQ(Picked(contents, selection),
                  (Picks{{"a-day", rules.maxTrashBytes ? MaxSize : MinFree}}));
        // Dates the list cannot write are no dates to the window's Clear either.
        EXPECT_EQ(selection.undatedCount, 3);
    }
    // Even the age rule takes no such item, as in the window.
    const PurgeSelection byAge =
        SelectForPurge(contents, {.cutoff = kNow + days{400}}, kNow, volumes);
    EXPECT_EQ(Picked(contents, byAge), (Picks{{"a-day", Age}, {"23-hours", Age}, {"future", Age}}));
}

TEST(SelectForPurgeTest, TiesGoLargerFirstThenInListOrder) {
    const Moment moment = DaysAgo(30);
    const std::vector<Item> items = {
        {"small", 0, moment, 1 * MiB},
        {"large", 0, moment, 3 * MiB},
        {"same-size-first", 0, moment, 2 * MiB},
        {"same-size-second", 0, moment, 2 * MiB},
    };
    const TrashContents contents = Contents(items);
    FakeVolumes volumes;
    // 8 MiB in all: down to 4 MiB takes the large one and one of 2 MiB.
    const PurgeSelection selection =
        SelectForPurge(contents, {.maxTrashBytes = 4 * MiB}, kNow, volumes);
    EXPECT_EQ(Picked(contents, selection),
              (Picks{{"large", MaxSize}, {"same-size-first", MaxSize}}));
}

TEST(SelectForPurgeTest, AVolumeThatDoesNotTellItsSpaceLosesNothingToTheFreeSpaceRule) {
    const std::vector<Item> items = {
        {"home-old", 0, DaysAgo(300), 1 * MiB},
        {"disk-old", 2, DaysAgo(300), 1 * MiB},
    };
    const TrashContents contents = Contents(items);
    FakeVolumes volumes;
    volumes.space = {{10, {.freeBytes = 0, .totalBytes = 100 * MiB}}};
    const PurgeSelection selection =
        SelectForPurge(contents, {.minFree = FreeSpaceTarget{.percent = 50}}, kNow, volumes);
    EXPECT_EQ(Picked(contents, selection), (Picks{{"home-old", MinFree}}));
    EXPECT_EQ(selection.unmeasuredTrashDirs, (std::vector<std::size_t>{2}));
}

// A total beyond 2^64 - 1 stops there: the size limit then takes less than it might, never
// more, and never nothing as a wrapped total would.
TEST(SelectForPurgeTest, HugeSizesNeitherWrapNorTakeTooMuch) {
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() - 1;
    const std::vector<Item> items = {
        {"huge-1", 0, DaysAgo(300), huge},
        {"huge-2", 0, DaysAgo(200), huge},
        {"small", 0, DaysAgo(100), 1},
    };
    const TrashContents contents = Contents(items);
    FakeVolumes volumes;
    volumes.space = {
        {10, {.freeBytes = 0, .totalBytes = std::numeric_limits<std::uint64_t>::max()}}};
    const PurgeSelection bySize =
        SelectForPurge(contents, {.maxTrashBytes = 1 * GiB}, kNow, volumes);
    EXPECT_EQ(Picked(contents, bySize), (Picks{{"huge-1", MaxSize}}));
    const PurgeSelection byFree =
        SelectForPurge(contents, {.minFree = FreeSpaceTarget{.percent = 100}}, kNow, volumes);
    EXPECT_EQ(Picked(contents, byFree), (Picks{{"huge-1", MinFree}, {"huge-2", MinFree}}));
}

}  // namespace
}  // namespace varnelo
