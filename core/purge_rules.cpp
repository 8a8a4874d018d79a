#include "core/purge_rules.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

#include "core/saturating.h"

namespace varnelo {

namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A date the list can write, and so the window's Clear can read back: the years 1 to 9999.
bool HasListedDate(const TrashItem& item) {
    if (!item.deletedAt) return false;
    const std::chrono::year year =
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(*item.deletedAt)}.year();
    return year >= std::chrono::year{1} && year <= std::chrono::year{9999};
}

// Leading decimal digits, taken off text; nothing when there are none or they overflow.
std::optional<std::uint64_t> TakeWholeNumber(std::string_view& text) {
    std::size_t length = 0;
    std::uint64_t value = 0;
    for (; length < text.size() && IsDigit(text[length]); ++length) {
        const auto digit = static_cast<std::uint64_t>(text[length] - '0');
        if (value > (kMaxBytes - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (length == 0) return std::nullopt;
    text.remove_prefix(length);
    return value;
}

std::optional<std::uint64_t> UnitBytes(char letter) {
    switch (letter) {
        case 'K':
            return std::uint64_t{1} << 10;
        case 'M':
            return std::uint64_t{1} << 20;
        case 'G':
            return std::uint64_t{1} << 30;
        case 'T':
            return std::uint64_t{1} << 40;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
    const std::optional<std::uint64_t> whole = TakeWholeNumber(text);
    if (!whole) return std::nullopt;
    std::string_view fraction;
    if (text.starts_with('.')) {
        text.remove_prefix(1);
        const std::size_t digits =
            std::find_if(text.begin(), text.end(), [](char c) { return !IsDigit(c); }) -
            text.begin();
        if (digits == 0) return std::nullopt;
        fraction = text.substr(0, digits);
        text.remove_prefix(digits);
    }
    if (text.empty()) return std::nullopt;
    const std::optional<std::uint64_t> unit = UnitBytes(text.front());
    text.remove_prefix(1);
    if (!unit || !(text.empty() || text == "B" || text == "iB")) return std::nullopt;

    if (*whole > kMaxBytes / *unit) return std::nullopt;
    // The fraction's bytes, rounded down, digit by digit from the last: each step's
    // rounding down gives the same as rounding the exact value once, and nothing overflows.
    std::uint64_t part = 0;
    for (auto digit = fraction.rbegin(); digit != fraction.rend(); ++digit)
        part = (static_cast<std::uint64_t>(*digit - '0') * *unit + part) / 10;
    const std::uint64_t bytes = *whole * *unit;
    if (part > kMaxBytes - bytes) return std::nullopt;
    return bytes + part;
}

std::optional<FreeSpaceTarget> ParseFreeSpaceTarget(std::string_view text) {
    if (text.ends_with('%')) {
        std::string_view number = text.substr(0, text.size() - 1);
        const std::optional<std::uint64_t> percent = TakeWholeNumber(number);
        if (!percent || !number.empty() || *percent > 100) return std::nullopt;
        return FreeSpaceTarget{.percent = static_cast<unsigned>(*percent)};
    }
    const std::optional<std::uint64_t> bytes = ParseByteSize(text);
    if (!bytes) return std::nullopt;
    return FreeSpaceTarget{.bytes = *bytes};
}

PurgeSelection SelectForPurge(const TrashContents& contents, const PurgeRules& rules, Moment now,
                              VolumeSpaceReader& space) {
    const std::vector<TrashItem>& items = contents.items;
    PurgeSelection selection;

    std::vector<std::size_t> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (HasListedDate(items[i]))
            order.push_back(i);
        else
            ++selection.undatedCount;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (*items[a].deletedAt != *items[b].deletedAt)
            return *items[a].deletedAt < *items[b].deletedAt;
        if (items[a].sizeBytes != items[b].sizeBytes)
            return items[a].sizeBytes > items[b].sizeBytes;
        return a < b;
    });

    std::vector<std::optional<PurgeRule>> taken(items.size());
    if (rules.cutoff) {
        for (const std::size_t i : order)
            if (*items[i].deletedAt < *rules.cutoff) taken[i] = PurgeRule::Age;
    }
    const Moment newestForSize = now - kSizeRuleGrace;
    const auto sizeRuleMayTake = [&](std::size_t i) {
        return !taken[i] && *items[i].deletedAt <= newestForSize;
    };

    if (rules.maxTrashBytes) {
        // What each trash directory keeps: all its items, less what the age rule takes.
        std::vector<std::uint64_t> kept(contents.trashDirs.size(), 0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!taken[i])
                kept[items[i].trashDir] =
                    SaturatingAdd(kept[items[i].trashDir], items[i].sizeBytes);
        }
        for (const std::size_t i : order) {
            std::uint64_t& total = kept[items[i].trashDir];
            if (total <= *rules.maxTrashBytes || !sizeRuleMayTake(i)) continue;
            taken[i] = PurgeRule::MaxSize;
            total -= std::min(total, items[i].sizeBytes);
        }
    }

    if (rules.minFree) {
        // One state per volume, asked of its first trash directory; what the other rules
        // take there counts as freed already.
        struct Volume {
            std::optional<std::uint64_t> missing;  // bytes still to be freed; none: not told
        };
        std::map<std::uint64_t, Volume> volumes;
        std::vector<Volume*> volumeOf(contents.trashDirs.size(), nullptr);
        for (std::size_t d = 0; d < contents.trashDirs.size(); ++d) {
            const auto [at, added] = volumes.try_emplace(contents.trashDirs[d].id.device);
            volumeOf[d] = &at->second;
            if (!added) continue;
            if (const std::optional<VolumeSpace> told = space.SpaceOf(contents.trashDirs[d])) {
                const FreeSpaceTarget& target = *rules.minFree;
                const std::uint64_t wanted =
                    target.percent ? told->totalBytes / 100 * *target.percent +
                                         told->totalBytes % 100 * *target.percent / 100
                                   : target.bytes;
                at->second.missing = wanted - std::min(wanted, told->freeBytes);
            }
        }
        for (std::size_t d = 0; d < contents.trashDirs.size(); ++d) {
            if (!volumeOf[d]->missing) selection.unmeasuredTrashDirs.push_back(d);
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::optional<std::uint64_t>& missing = volumeOf[items[i].trashDir]->missing;
            if (taken[i] && missing) *missing -= std::min(*missing, items[i].sizeBytes);
        }
        for (const std::size_t i : order) {
            std::optional<std::uint64_t>& missing = volumeOf[items[i].trashDir]->missing;
            if (!missing || *missing == 0 || !sizeRuleMayTake(i)) continue;
            taken[i] = PurgeRule::MinFree;
            *missing -= std::min(*missing, items[i].sizeBytes);
        }
    }

    for (const std::size_t i : order)
        if (taken[i]) selection.picks.push_back({i, *taken[i]});
    return selection;
}

}  // namespace varnelo
