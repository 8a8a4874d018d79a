#include "core/trash_item.h"

#include <algorithm>
#include <utility>

#include "core/natural_order.h"

namespace varnelo {

std::string_view DisplayName(const TrashItem& item, char separator) {
    const std::string_view path = item.originalPath;
    const std::size_t cut = path.rfind(separator);
    const std::string_view base = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return base.empty() ? std::string_view(item.entryName) : base;
}

std::string OriginalFolder(const TrashItem& item, char separator) {
    const std::size_t cut = item.originalPath.rfind(separator);
    if (cut == std::string::npos) return {};
    // A root keeps its separator: "/" and "C:\" are folders, "" and "C:" are not.
    if (cut == 0 || item.originalPath[cut - 1] == ':') return item.originalPath.substr(0, cut + 1);
    return item.originalPath.substr(0, cut);
}

void SortTrashItems(std::vector<TrashItem>& items, char separator) {
    // Sorting indices keeps the views into the items valid.
    struct Key {
        bool isDirectory;
        std::string_view display;
        std::string_view entry;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.push_back(
            Key{items[i].isDirectory, DisplayName(items[i], separator), items[i].entryName, i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.isDirectory != b.isDirectory) return a.isDirectory;
        // The natural order is total: of two different names one is less, so a single
        // call decides. Sorting 100,000 names makes this count.
        if (a.display != b.display) return NaturalLess(a.display, b.display);
        if (a.entry != b.entry) return a.entry < b.entry;
        return a.index < b.index;
    });
    // The items move into that order in place, cycle by cycle: a sorted copy of them
    // raised the list's peak by 15 MB at 100,000 items. The views are not used again.
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index == start) continue;
        TrashItem held = std::move(items[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t from = std::exchange(keys[at].index, at);
            if (from == start) {
                items[at] = std::move(held);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

}  // namespace varnelo
