#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace varnelo {

// A control and the place a fixed layout gives it, drawn for the layout's font.
struct LayoutSlot {
    QWidget* widget;
    QRect layout;
};

// What a control's text needs at its present font: its size hint; for a word-wrapped
// label, the height its text takes at the layout's width.
QSize NeededSize(const LayoutSlot& slot);

// Places the controls of one row, given left to right, dy below their layout places: each
// keeps its layout place and size unless its text needs more, and then the controls after
// it move right, so that nothing overlaps or is cut. Gives the rectangle the row's
// controls and texts cover (a label's box may reach further than its text).
QRect PlaceRow(const std::vector<LayoutSlot>& row, int dy = 0);

// The same for controls stacked top to bottom. Gives the column's right edge.
int PlaceColumn(const std::vector<LayoutSlot>& column);

}  // namespace varnelo
