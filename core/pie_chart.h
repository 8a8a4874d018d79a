#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/fixed_layout.h"
#include "core/line_wrap.h"

namespace varnelo {

// The analysis chart: a pie seen from above at an angle, a percentage mark beside every
// slice, and a legend above. Its whole geometry is worked out here, in the chart's pixels;
// a front end measures the texts for it and paints what comes back.

struct PieColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const PieColor&, const PieColor&) = default;
};

// The outline of every slice and the mark arrows' colour.
inline constexpr PieColor kPieEdgeColor{0, 0, 0};
// The analysis chart's two slices, beside their labels (chart_texts.h).
inline constexpr PieColor kOldSliceColor{255, 0, 0};
inline constexpr PieColor kOtherSliceColor{0, 128, 0};

// A slice is drawn by its size; a negative one keeps its sign in the legend only.
struct PieSlice {
    std::int64_t valueKb = 0;
    std::string label;
    PieColor color;
};

struct PieChartInput {
    std::vector<PieSlice> slices;
    int width = 0;  // the chart's area, in pixels
    int height = 0;
    double scale = 1;  // pixels per layout unit
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";
};

struct PiePoint {
    double x = 0;
    double y = 0;
};

// A closed outline, filled with one colour and edged with kPieEdgeColor.
struct PieShape {
    std::vector<PiePoint> outline;
    PieColor fill;
};

struct PieText {
    std::string text;
    LayoutBox box;  // as measured
};

struct PieLegendLine {
    std::string text;  // the whole line: "#,##0KB", a blank, the label
    LayoutBox swatch;
    PieColor color;
    // Drawn as one row, or as the value above the label when the line is wider than the chart.
    std::vector<PieText> rows;
};

struct PieMark {
    PieText text;  // the slice's share, "##0.## %"
    // Out of the slice's edge, 8 units long (longer only when its text had to move aside);
    // none for a slice of nothing, nor when no pie is drawn.
    bool hasArrow = false;
    PiePoint arrowFrom;
    PiePoint arrowTo;
};

// Degrees clockwise from the back of the pie (the top of the chart).
struct PieSliceAngles {
    double start = 0;
    double sweep = 0;
    bool drawn = false;  // false: too thin to paint, or 0; it keeps its mark and legend line
};

struct PieChartGeometry {
    std::vector<PieLegendLine> legend;  // one line per slice, top to bottom
    LayoutBox pieArea;                  // below the legend: the pie and its marks
    PiePoint centre;                    // of the top face
    double radiusX = 0;                 // 0: no pie is drawn (nothing to share out, no room)
    double radiusY = 0;
    double depth = 0;  // of the rim below the top face
    std::vector<PieSliceAngles> slices;
    std::vector<PieShape> rim;    // painted first
    std::vector<PieShape> faces;  // then the top of each slice
    std::vector<PieMark> marks;   // one per slice, in the slices' order
};

PieChartGeometry LayOutPie(const PieChartInput& input, const MeasureText& measure);

// What the chart shows, for whoever cannot see it: each slice's legend line and mark.
std::string PieDescription(const PieChartGeometry& chart);

}  // namespace varnelo
