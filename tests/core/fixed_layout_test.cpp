#include "core/fixed_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnelo {
namespace {

FixedSlot Slot(LayoutBox layout, int neededWidth, int neededHeight, bool label = false,
               bool centred = false) {
    return {.layout = layout,
            .neededWidth = neededWidth,
            .neededHeight = neededHeight,
            .label = label,
            .centred = centred};
}

// The main window's date row as the layout has it: radio button, picker, label, buttons.
std::vector<FixedSlot> DateRow(int pickerNeeds, int labelNeeds, int height = 13) {
    return {Slot({24, 24, 113, 17}, 100, height),
            Slot({133, 21, 86, 21}, pickerNeeds, 21),
            Slot({225, 24, 177, 13}, labelNeeds, height, true),
            Slot({389, 22, 65, 25}, 40, 25),
            Slot({473, 22, 65, 25}, 40, 25),
            Slot({556, 22, 65, 25}, 40, 25)};
}

// The About link's text is centred in its box.
std::vector<FixedSlot> DaysRow(int aboutNeeds = 60) {
    return {Slot({24, 61, 113, 17}, 100, 13), Slot({133, 56, 44, 21}, 40, 21),
            Slot({181, 61, 193, 13}, 150, 13, true),
            Slot({519, 64, 169, 13}, aboutNeeds, 13, true, true)};
}

std::vector<FixedSlot> PanelColumn(int totalNeeds = 40) {
    return {Slot({8, 8, 32, 32}, 32, 32), Slot({8, 50, 105, 39}, 105, 39),
            Slot({26, 90, 88, 13}, totalNeeds, 13), Slot({8, 138, 105, 13}, 80, 13),
            Slot({16, 156, 0, 13}, 50, 13)};
}

TEST(FixedLayoutTest, ControlsWhoseTextsFitKeepTheLayoutsPlaces) {
    const MainWindowPlaces p = PlaceMainWindow(DateRow(80, 150), DaysRow(), PanelColumn());
    const std::vector<FixedSlot> date = DateRow(80, 150);
    // The layout lets the radio button's and the label's boxes run under the controls
    // beside them; they stop short of those.
    EXPECT_EQ(p.dateRow.boxes[0], (LayoutBox{24, 24, 133 - kLayoutGap - 24, 17}));
    EXPECT_EQ(p.dateRow.boxes[1], date[1].layout);
    EXPECT_EQ(p.dateRow.boxes[2], (LayoutBox{225, 24, 389 - kLayoutGap - 225, 13}));
    for (std::size_t i = 3; i < date.size(); ++i) EXPECT_EQ(p.dateRow.boxes[i], date[i].layout);
    EXPECT_EQ(p.daysRow.boxes[1], (LayoutBox{133, 56, 44, 21}));
    EXPECT_EQ(p.clearingGroupHeight, 105);
    EXPECT_EQ(p.panelWidth, 119);
    EXPECT_EQ(p.panelColumn.boxes[4], (LayoutBox{16, 156, 50, 13}));
    // The search button ends at 621, the About link's text, centred in 519 .. 688, at 633.
    EXPECT_EQ(p.daysRow.boxes[3], (LayoutBox{519 + 54, 64, 60, 13}));
    EXPECT_EQ(p.minimumWidth, 633 + kLayoutGap);
}

// The smallest window keeps the centred link whole however wide its text is, and however
// far the labels before it pushed it.
TEST(FixedLayoutTest, TheCentredLinksTextDecidesTheSmallestWidth) {
    for (const int aboutNeeds : {60, 169, 200}) {
        SCOPED_TRACE(aboutNeeds);
        for (const int labelNeeds : {150, 400}) {
            std::vector<FixedSlot> days = DaysRow(aboutNeeds);
            days[2].neededWidth = labelNeeds;
            const MainWindowPlaces p = PlaceMainWindow(DateRow(80, 150), days, PanelColumn());
            const LayoutBox& about = p.daysRow.boxes[3];
            EXPECT_EQ(about.width, aboutNeeds);
            EXPECT_GE(about.left, p.daysRow.boxes[2].left + labelNeeds + kLayoutGap);
            EXPECT_GE(p.minimumWidth, about.right() + kLayoutGap);
            EXPECT_GE(p.minimumWidth, p.dateRow.covered.right() + kLayoutGap);
        }
    }
}

TEST(FixedLayoutTest, ATextThatNeedsMoreMovesWhatFollowsAndNothingOverlaps) {
    struct Case {
        const char* name;
        int pickerNeeds;
        int labelNeeds;
    };
    for (const Case c :
         {Case{"a wide date", 120, 150}, Case{"a long label", 80, 240}, Case{"both", 130, 260}}) {
        SCOPED_TRACE(c.name);
        const std::vector<FixedSlot> row = DateRow(c.pickerNeeds, c.labelNeeds);
        const PlacedControls placed = PlaceRow(row);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const LayoutBox& box = placed.boxes[i];
            EXPECT_GE(box.left, row[i].layout.left);
            EXPECT_GE(box.width, row[i].neededWidth);
            if (i + 1 < row.size()) {
                EXPECT_LE(box.right() + kLayoutGap, placed.boxes[i + 1].left);
            }
        }
        EXPECT_EQ(placed.boxes[2].left, std::max(225, 133 + c.pickerNeeds + kLayoutGap));
    }
}

TEST(FixedLayoutTest, TallerTextsPushTheDaysRowAndTheGroupsEdgeDown) {
    const MainWindowPlaces p = PlaceMainWindow(DateRow(80, 150, 60), DaysRow(), PanelColumn());
    EXPECT_EQ(p.dateRow.covered.bottom(), 84);
    EXPECT_EQ(p.daysRow.boxes[1].top, 84 + kLayoutGap);
    // The days radio button, 17 high, reaches lowest.
    EXPECT_EQ(p.clearingGroupHeight, 61 + (84 + kLayoutGap - 56) + 17 + 8);
}

TEST(FixedLayoutTest, TheInfoPanelWidensForAWideTotalAndStacksItsLabels) {
    std::vector<FixedSlot> column = PanelColumn(140);
    column[1].neededHeight = 60;  // the word-wrapped caption takes three lines
    const MainWindowPlaces p = PlaceMainWindow(DateRow(80, 150), DaysRow(), column);
    EXPECT_EQ(p.panelWidth, 26 + 140 + 5);
    EXPECT_EQ(p.smallestPanelHeight, p.panelColumn.boxes[4].bottom() + 5);
    EXPECT_EQ(p.panelColumn.boxes[2].top, 50 + 60 + kLayoutGap / 2);
    for (std::size_t i = 1; i < column.size(); ++i)
        EXPECT_GE(p.panelColumn.boxes[i].top, p.panelColumn.boxes[i - 1].bottom());
}

}  // namespace
}  // namespace varnelo
