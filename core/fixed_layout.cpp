#include "core/fixed_layout.h"

#include <algorithm>
#include <climits>

namespace varnelo {

namespace {

// The layout leaves this much beside the panel's widest label (lblTotal's right edge at 114).
constexpr int kPanelMargin = 5;
// Below the days row, and right of the clearing group's controls.
constexpr int kGroupBottomMargin = 8;

LayoutBox Union(const LayoutBox& a, const LayoutBox& b) {
    if (a.width == 0 && a.height == 0) return b;
    const int left = std::min(a.left, b.left);
    const int top = std::min(a.top, b.top);
    return {left, top, std::max(a.right(), b.right()) - left,
            std::max(a.bottom(), b.bottom()) - top};
}

}  // namespace

PlacedControls PlaceRow(const std::vector<FixedSlot>& row, int dy) {
    std::vector<int> lefts;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int pushed = i == 0 ? 0 : lefts.back() + row[i - 1].neededWidth + kLayoutGap;
        lefts.push_back(std::max(row[i].layout.left, pushed));
    }
    PlacedControls placed;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const FixedSlot& slot = row[i];
        const int room =
            i + 1 < row.size() ? lefts[i + 1] - kLayoutGap - lefts[i] : slot.layout.width;
        const int width = std::max(slot.neededWidth, std::min(slot.layout.width, room));
        const int height = std::max(slot.neededHeight, slot.layout.height);
        const LayoutBox box = slot.centred
                                  ? LayoutBox{lefts[i] + (width - slot.neededWidth) / 2,
                                              slot.layout.top + dy, slot.neededWidth, height}
                                  : LayoutBox{lefts[i], slot.layout.top + dy, width, height};
        placed.boxes.push_back(box);
        placed.covered = Union(placed.covered,
                               {box.left, box.top, slot.label ? slot.neededWidth : width, height});
    }
    return placed;
}

PlacedControls PlaceColumn(const std::vector<FixedSlot>& column) {
    PlacedControls placed;
    int bottom = 0;
    for (const FixedSlot& slot : column) {
        const int top = std::max(slot.layout.top, bottom == 0 ? 0 : bottom + kLayoutGap / 2);
        const LayoutBox box{slot.layout.left, top, std::max(slot.neededWidth, slot.layout.width),
                            std::max(slot.neededHeight, slot.layout.height)};
        placed.boxes.push_back(box);
        placed.covered = Union(placed.covered, box);
        bottom = box.bottom();
    }
    return placed;
}

MainWindowPlaces PlaceMainWindow(const std::vector<FixedSlot>& dateRow,
                                 const std::vector<FixedSlot>& daysRow,
                                 const std::vector<FixedSlot>& panelColumn) {
    MainWindowPlaces places;
    places.dateRow = PlaceRow(dateRow);
    int daysRowTop = INT_MAX;
    for (const FixedSlot& slot : daysRow) daysRowTop = std::min(daysRowTop, slot.layout.top);
    const int dy = daysRow.empty()
                       ? 0
                       : std::max(0, places.dateRow.covered.bottom() + kLayoutGap - daysRowTop);
    places.daysRow = PlaceRow(daysRow, dy);
    places.clearingGroupHeight = std::max(kMainWindowLayout.clearingGroupHeight,
                                          places.daysRow.covered.bottom() + kGroupBottomMargin);
    places.minimumWidth =
        std::max(places.dateRow.covered.right(), places.daysRow.covered.right()) + kLayoutGap;
    places.panelColumn = PlaceColumn(panelColumn);
    places.panelWidth =
        std::max(kMainWindowLayout.panelWidth, places.panelColumn.covered.right() + kPanelMargin);
    places.smallestPanelHeight = places.panelColumn.covered.bottom() + kPanelMargin;
    return places;
}

}  // namespace varnelo
