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
    // A label whose text is centred in the layout's box: it is given its text's box there, so
    // that the text, not the layout's box, decides how narrow the window may become.
    bool centred = false;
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

// The forms' places as their layout gives them; the front ends draw them and let a text
// that needs more room push the controls after it aside.

struct MainWindowLayout {
    int clientWidth = 692;
    int clientHeight = 502;
    int clearingGroupHeight = 105;  // GroupBox1
    int panelWidth = 119;           // Panel1
    // GroupBox1's date row and days row, left to right.
    LayoutBox RbDate{24, 24, 113, 17};
    LayoutBox DtCeil{133, 21, 86, 21};
    LayoutBox Label1{225, 24, 177, 13};
    LayoutBox BtnAnalyse{389, 22, 65, 25};
    LayoutBox BtnDelete{473, 22, 65, 25};
    LayoutBox BtnSeek{556, 22, 65, 25};
    LayoutBox RbDays{24, 61, 113, 17};
    LayoutBox CmbDays{133, 56, 44, 21};
    LayoutBox Label2{181, 61, 193, 13};
    LayoutBox lblAbout{519, 64, 169, 13};
    // Panel1's column, top to bottom; lblTotalSpace is as wide as its text.
    LayoutBox Image1{8, 8, 32, 32};
    LayoutBox Label3{8, 50, 105, 39};
    LayoutBox lblTotal{26, 90, 88, 13};
    LayoutBox Label4{8, 138, 105, 13};
    LayoutBox lblTotalSpace{16, 156, 0, 13};
};
inline constexpr MainWindowLayout kMainWindowLayout{};

// Places within the client area; the dialog's frame adds `border` on every side.
struct AboutDialogLayout {
    int border = 3;
    int clientWidth = 355;
    int clientHeight = 326;
    LayoutBox Image1{0, 0, 354, 217};  // the banner, under the icon
    LayoutBox Image2{0, 0, 32, 32};
    LayoutBox Shape1{0, 220, 354, 3};
    LayoutBox lblVersion{24, 236, 281, 13};
    LayoutBox Label2{24, 257, 60, 13};   // "技术支持："
    LayoutBox Label1{88, 256, 152, 13};  // the support link, never over Label2
    LayoutBox BitBtn1{288, 296, 51, 25};
};
inline constexpr AboutDialogLayout kAboutDialogLayout{};

// Places within the client area; the dialog's frame adds `border` on every side. The report
// is two lines of the layout's font; a taller text pushes the chart and the button down.
struct AnalysisDialogLayout {
    int border = 10;
    int clientWidth = 296;
    int clientHeight = 258;
    LayoutBox Label1{0, 0, 296, 26};
    LayoutBox Chart1{0, 26, 296, 209};
    LayoutBox BitBtn1{115, 233, 75, 25};
};
inline constexpr AnalysisDialogLayout kAnalysisDialogLayout{};

// The main window's fixed parts: the clearing group's two rows (the days row moves down when
// the date row grew into it) and the info panel's column.
struct MainWindowPlaces {
    PlacedControls dateRow;
    PlacedControls daysRow;
    PlacedControls panelColumn;
    int clearingGroupHeight = 0;  // never below the layout's 105
    int panelWidth = 0;           // never below the layout's 119
    int smallestPanelHeight = 0;  // the panel's labels fit
    int minimumWidth = 0;         // of the client area: the clearing group's rows fit
};

MainWindowPlaces PlaceMainWindow(const std::vector<FixedSlot>& dateRow,
                                 const std::vector<FixedSlot>& daysRow,
                                 const std::vector<FixedSlot>& panelColumn);

}  // namespace varnelo
