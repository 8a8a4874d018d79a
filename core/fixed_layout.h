#pragma once

#include <vector>

namespace varnelo {

// The windows' fixed layouts, in the layout's units (pixels at 96 dpi), for any toolkit.

// right() and bottom() are one past the box.
struct LayoutBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const LayoutBox&, const LayoutBox&) = default;
};

// A control of a fixed layout: the place the layout gives it, drawn for the layout's font,
// and the size its text needs at the font in use.
struct FixedSlot {
    LayoutBox layout;
    int neededWidth = 0;
    int neededHeight = 0;
    bool label = false;  // a label's box may reach further than its text
};

struct PlacedControls {
    std::vector<LayoutBox> boxes;  // in the order of the slots
    LayoutBox covered;             // what the controls, and the labels' texts, cover
};

// Between controls that had to move aside.
inline constexpr int kLayoutGap = 4;

// One row, given left to right, dy below the layout's places: each control keeps its place
// and size unless its text needs more, and then the controls after it move right, so that
// nothing overlaps or is cut. A box wider than its text stops short of the next control,
// which would otherwise lie under it and miss its clicks.
PlacedControls PlaceRow(const std::vector<FixedSlot>& row, int dy = 0);

// The same for controls stacked top to bottom.
PlacedControls PlaceColumn(const std::vector<FixedSlot>& column);

// The main window's fixed parts: the clearing group's two rows (the days row moves down when
// the date row grew into it) and the info panel's column.
struct MainWindowPlaces {
    PlacedControls dateRow;
    PlacedControls daysRow;
    PlacedControls panelColumn;
    int clearingGroupHeight = 0;  // never below the layout's 105
    int panelWidth = 0;           // never below the layout's 119
    int minimumWidth = 0;         // of the client area: the clearing group's rows fit
};

MainWindowPlaces PlaceMainWindow(const std::vector<FixedSlot>& dateRow,
                                 const std::vector<FixedSlot>& daysRow,
                                 const std::vector<FixedSlot>& panelColumn);

}  // namespace varnelo
