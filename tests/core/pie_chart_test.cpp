#include "core/pie_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/chart_texts.h"
#include "tests/support/fake_font.h"

namespace varnelo {
namespace {

using test::FakeFont;

// The analysis dialog's chart: 296 by 209 layout units.
PieChartInput AnalysisChart(std::int64_t oldKb, std::int64_t restKb, double scale) {
    return {.slices = {{oldKb, std::string(kOldSliceLabel), kOldSliceColor},
                       {restKb, std::string(kOtherSliceLabel), kOtherSliceColor}},
            .width = static_cast<int>(std::lround(296 * scale)),
            .height = static_cast<int>(std::lround(209 * scale)),
            .scale = scale};
}

bool Inside(const LayoutBox& box, const LayoutBox& area) {
    return box.left >= area.left && box.top >= area.top && box.right() <= area.right() &&
           box.bottom() <= area.bottom();
}

bool Inside(PiePoint p, const LayoutBox& area) {
    return p.x >= area.left && p.y >= area.top && p.x <= area.right() && p.y <= area.bottom();
}

bool Overlap(const LayoutBox& a, const LayoutBox& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// Inside what the pie covers on screen: its top face and the rim below it.
bool OnThePie(const PieChartGeometry& chart, double x, double y) {
    if (chart.radiusX == 0) return false;
    const double u = (x - chart.centre.x) / chart.radiusX;
    if (std::abs(u) >= 1) return false;
    const double half = chart.radiusY * std::sqrt(1 - u * u);
    return y > chart.centre.y - half && y < chart.centre.y + chart.depth + half;
}

bool CoversPie(const PieChartGeometry& chart, const LayoutBox& box) {
    for (int y = box.top; y < box.bottom(); ++y)
        for (int x = box.left; x < box.right(); ++x)
            if (OnThePie(chart, x + 0.5, y + 0.5)) return true;
    return false;
}

TEST(PieChartTest, EveryShareGetsItsMarkInsideTheChartAndApartFromTheRest) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* label;
        std::int64_t oldKb;
        std::int64_t restKb;
        const char* oldMark;
        const char* restMark;
    };
    const Case cases[] = {
        {"an ordinary share", 3322, 26, "99.22 %", "0.78 %"},
        {"a third", 1234, 2468, "33.33 %", "66.67 %"},
        {"half", 500, 500, "50 %", "50 %"},
        {"nothing old", 0, 5000, "0 %", "100 %"},
        {"all old", 4096, 0, "100 %", "0 %"},
        {"99.95 %", 1999, 1, "99.95 %", "0.05 %"},
        {"0.05 %", 1, 1999, "0.05 %", "99.95 %"},
        {"a share that rounds to nothing", 1, 300000, "0 %", "100 %"},
        {"an empty trash", 0, 0, "0 %", "0 %"},
        {"a total counted before the list shrank", 100, -50, "66.67 %", "33.33 %"},
        {"the largest totals", kMost, kMost, "50 %", "50 %"},
        {"the largest old total, nothing else", kMost, 0, "100 %", "0 %"},
    };
    for (const double scale : {1.0, 1.5, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(scale));
            const PieChartInput input = AnalysisChart(c.oldKb, c.restKb, scale);
            const PieChartGeometry chart = LayOutPie(input, FakeFont(scale));
            const LayoutBox whole{0, 0, input.width, input.height};

            ASSERT_EQ(chart.legend.size(), 2u);
            EXPECT_EQ(chart.legend[0].text, PieLegendText(c.oldKb, kOldSliceLabel, ","));
            EXPECT_EQ(chart.legend[1].text, PieLegendText(c.restKb, kOtherSliceLabel, ","));
            EXPECT_EQ(chart.legend[0].color, kOldSliceColor);
            for (const PieLegendLine& line : chart.legend) {
                EXPECT_TRUE(Inside(line.swatch, whole));
                for (const PieText& row : line.rows) {
                    EXPECT_TRUE(Inside(row.box, whole)) << row.text;
                    EXPECT_LE(row.box.bottom(), chart.pieArea.top) << "the legend is above";
                }
            }
            EXPECT_TRUE(Inside(chart.pieArea, whole));

            ASSERT_EQ(chart.marks.size(), 2u);
            EXPECT_EQ(chart.marks[0].text.text, c.oldMark);
            EXPECT_EQ(chart.marks[1].text.text, c.restMark);
            EXPECT_FALSE(Overlap(chart.marks[0].text.box, chart.marks[1].text.box));
            for (const PieMark& mark : chart.marks) {
                EXPECT_TRUE(Inside(mark.text.box, chart.pieArea)) << mark.text.text;
                EXPECT_FALSE(CoversPie(chart, mark.text.box)) << mark.text.text;
            }

            // Angles share out the whole turn in the slices' order; nothing to share, nothing.
            const bool empty = c.oldKb == 0 && c.restKb == 0;
            ASSERT_EQ(chart.slices.size(), 2u);
            EXPECT_EQ(chart.slices[0].start, 0);
            EXPECT_DOUBLE_EQ(chart.slices[1].start, chart.slices[0].sweep);
            EXPECT_NEAR(chart.slices[0].sweep + chart.slices[1].sweep, empty ? 0 : 360, 1e-9);
            EXPECT_EQ(chart.radiusX == 0, empty);
            // A slice is drawn unless it is thinner than a pixel at the edge.
            std::size_t drawn = 0;
            for (const PieSliceAngles& slice : chart.slices) {
                EXPECT_EQ(slice.drawn, slice.sweep * std::numbers::pi / 180 * chart.radiusX >= 1);
                drawn += slice.drawn;
            }
            EXPECT_EQ(chart.faces.size(), drawn);
            for (const PieShape& shape : chart.faces)
                for (const PiePoint p : shape.outline) EXPECT_TRUE(Inside(p, chart.pieArea));
            for (const PieShape& shape : chart.rim)
                for (const PiePoint p : shape.outline) EXPECT_TRUE(Inside(p, chart.pieArea));

            // An arrow of 8 units out of every slice with something to point at, and none
            // from a slice of nothing.
            const std::int64_t values[] = {c.oldKb, c.restKb};
            for (std::size_t i = 0; i < 2; ++i) {
                const PieMark& mark = chart.marks[i];
                EXPECT_EQ(mark.hasArrow, values[i] != 0 && !empty) << i;
                if (!mark.hasArrow) continue;
                EXPECT_NEAR(std::hypot(mark.arrowTo.x - mark.arrowFrom.x,
                                       mark.arrowTo.y - mark.arrowFrom.y),
                            8 * scale, 1e-9);
                EXPECT_FALSE(OnThePie(chart, mark.arrowTo.x, mark.arrowTo.y));
                EXPECT_TRUE(Inside(mark.arrowTo, chart.pieArea));
            }
        }
    }
}

TEST(PieChartTest, ThePieTakesMostOfTheChart) {
    const PieChartGeometry chart = LayOutPie(AnalysisChart(1234, 2468, 1), FakeFont(1));
    EXPECT_GT(chart.pieArea.height, 100);
    EXPECT_GT(chart.radiusX, 60);
    EXPECT_NEAR(chart.radiusY, chart.radiusX * std::sin(std::numbers::pi / 4), 1e-9);
    EXPECT_GT(chart.depth, 0);
    // The rim shows the front half only: the old third's front part and the rest's.
    EXPECT_EQ(chart.rim.size(), 2u);
    EXPECT_EQ(chart.rim[0].fill, (PieColor{178, 0, 0}));
    EXPECT_EQ(chart.faces[1].fill, kOtherSliceColor);
}

TEST(PieChartTest, ASliceTooThinToDrawKeepsItsMarkAndLegendLine) {
    const PieChartGeometry chart = LayOutPie(AnalysisChart(1999, 1, 1), FakeFont(1));
    EXPECT_TRUE(chart.slices[0].drawn);
    EXPECT_FALSE(chart.slices[1].drawn);
    ASSERT_EQ(chart.faces.size(), 1u);
    EXPECT_EQ(chart.faces[0].fill, kOldSliceColor);
    // Not a whole ellipse: its edges from the centre show where the thin slice lies.
    EXPECT_EQ(chart.faces[0].outline.front().x, chart.centre.x);
    EXPECT_EQ(chart.faces[0].outline.front().y, chart.centre.y);
    EXPECT_EQ(chart.marks[1].text.text, "0.05 %");
    EXPECT_TRUE(chart.marks[1].hasArrow);
    EXPECT_EQ(chart.legend[1].text, "1KB  其它时间删除文件占用空间");

    // A single slice is the whole ellipse, with no edge from the centre.
    const PieChartGeometry all = LayOutPie(AnalysisChart(4096, 0, 1), FakeFont(1));
    ASSERT_EQ(all.faces.size(), 1u);
    for (const PiePoint p : all.faces[0].outline)
        EXPECT_FALSE(p.x == all.centre.x && p.y == all.centre.y);
}

TEST(PieChartTest, ALegendLineWiderThanTheChartShowsItsValueAboveItsLabel) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const PieChartGeometry chart = LayOutPie(AnalysisChart(kMost, -kMost, 1), FakeFont(1));
    for (const PieLegendLine& line : chart.legend) ASSERT_EQ(line.rows.size(), 2u);
    EXPECT_EQ(chart.legend[0].rows[0].text, "9,223,372,036,854,775,807KB");
    EXPECT_EQ(chart.legend[0].rows[1].text, "指定时间前删除文件占用空间");
    EXPECT_EQ(chart.legend[1].rows[0].text, "-9,223,372,036,854,775,807KB");
    EXPECT_EQ(chart.legend[0].rows[0].box.left, chart.legend[0].rows[1].box.left);
    EXPECT_EQ(chart.legend[0].rows[1].box.top, chart.legend[0].rows[0].box.bottom());
    EXPECT_EQ(chart.legend[1].text, "-9,223,372,036,854,775,807KB  其它时间删除文件占用空间");

    // Ordinary lines stay whole, and their block stands in the middle.
    const PieChartGeometry ordinary = LayOutPie(AnalysisChart(1234, 2468, 1), FakeFont(1));
    ASSERT_EQ(ordinary.legend[0].rows.size(), 1u);
    const int left = ordinary.legend[0].swatch.left;
    int right = 0;
    for (const PieLegendLine& line : ordinary.legend)
        right = std::max(right, line.rows[0].box.right());
    EXPECT_LE(std::abs(left - (296 - right)), 1);
}

TEST(PieChartTest, MarksOfNeighbouringThinSlicesMoveApart) {
    PieChartInput input = AnalysisChart(0, 0, 1);
    input.slices.clear();
    for (int i = 0; i < 5; ++i)
        input.slices.push_back({1, " 小", {static_cast<std::uint8_t>(i * 40), 0, 0}});
    input.slices.push_back({2000, " 大", {0, 128, 0}});
    const PieChartGeometry chart = LayOutPie(input, FakeFont(1));
    ASSERT_EQ(chart.marks.size(), 6u);
    for (std::size_t i = 0; i < chart.marks.size(); ++i) {
        EXPECT_TRUE(Inside(chart.marks[i].text.box, chart.pieArea)) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(chart.marks[i].text.box, chart.marks[j].text.box)) << i << j;
        // A mark moved aside is still led to by its arrow.
        const LayoutBox& box = chart.marks[i].text.box;
        const PiePoint to = chart.marks[i].arrowTo;
        const double dx = std::max({box.left - to.x, to.x - box.right(), 0.0});
        const double dy = std::max({box.top - to.y, to.y - box.bottom(), 0.0});
        EXPECT_LE(std::hypot(dx, dy), 2.5) << i;
    }
}

TEST(PieChartTest, WithoutRoomForAPieTheMarksStandAloneWithoutArrows) {
    PieChartInput input = AnalysisChart(300, 700, 1);
    input.width = 120;
    input.height = 110;
    const PieChartGeometry chart = LayOutPie(input, FakeFont(1));
    EXPECT_EQ(chart.radiusX, 0);
    EXPECT_TRUE(chart.faces.empty());
    EXPECT_TRUE(chart.rim.empty());
    for (const PieMark& mark : chart.marks) {
        EXPECT_FALSE(mark.hasArrow);
        EXPECT_TRUE(Inside(mark.text.box, chart.pieArea)) << mark.text.text;
    }
    EXPECT_FALSE(Overlap(chart.marks[0].text.box, chart.marks[1].text.box));
}

TEST(PieChartTest, DescribesEachSliceByItsLegendLineAndMark) {
    PieChartInput input = AnalysisChart(1234, 2468, 1);
    input.decimalPoint = ",";
    input.groupSeparator = ".";
    EXPECT_EQ(
        PieDescription(LayOutPie(input, FakeFont(1))),
        "1.234KB  指定时间前删除文件占用空间：33,33 %；2.468KB  其它时间删除文件占用空间：66,67 %");
}

}  // namespace
}  // namespace varnelo
