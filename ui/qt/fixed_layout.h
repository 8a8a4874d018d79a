#pragma once

#include <QSize>

#include <vector>

#include "core/fixed_layout.h"

class QWidget;

namespace varnelo {

// A control and the place a fixed layout gives it, drawn for the layout's font.
struct LayoutSlot {
    QWidget* widget;
    LayoutBox layout;
};

// What a control's text needs at its present font: its size hint; for a word-wrapped
// label, the height its text takes at the layout's width.
QSize NeededSize(const LayoutSlot& slot);

// The controls as core/fixed_layout.h places them: measured at their present font.
std::vector<FixedSlot> Measure(const std::vector<LayoutSlot>& controls);
// Moves the controls to the places core gave them.
void Apply(const std::vector<LayoutSlot>& controls, const PlacedControls& placed);

}  // namespace varnelo
