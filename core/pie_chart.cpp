#include "core/pie_chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/chart_texts.h"

namespace varnelo {

namespace {

// Layout units.
constexpr double kMarkArrow = 8;
constexpr double kMarkGap = 2;  // between an arrow's tip and its text, and between marks
constexpr double kMargin = 4;   // around everything
constexpr double kLegendTop = 4;
constexpr double kLegendLineGap = 2;
constexpr double kSwatchGap = 4;
constexpr double kLegendBelow = 4;

// The view: elevation 315 looks down on the pie from 360 - 315 = 45 degrees above its plane,
// rotation 360 faces it square on, and without perspective every part is foreshortened
// alike. So the top face is an ellipse as high as sin 45 of its width, and the rim shows
// cos 45 of the pie's thickness.
constexpr double kElevationDegrees = 315;
constexpr double kViewAngle = (360 - kElevationDegrees) * std::numbers::pi / 180;
const double kFlattening = std::sin(kViewAngle);
// The pie's thickness, as a share of its radius.
constexpr double kThickness = 0.3;
const double kRimDepth = kThickness * std::cos(kViewAngle);

// Arcs are drawn as polygons with a point at least every few degrees.
constexpr double kArcStepDegrees = 2;

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

struct Pie {
    PiePoint centre;
    double radiusX = 0;

    double RadiusY() const { return radiusX * kFlattening; }
    double Depth() const { return radiusX * kRimDepth; }
    // The top face's edge at an angle clockwise from the back.
    PiePoint Edge(double degrees) const {
        return {centre.x + radiusX * std::sin(Radians(degrees)),
                centre.y - RadiusY() * std::cos(Radians(degrees))};
    }
    std::vector<PiePoint> Arc(double from, double sweep, double dropBy = 0) const {
        const int steps = std::max(1, static_cast<int>(std::ceil(sweep / kArcStepDegrees)));
        std::vector<PiePoint> points;
        for (int i = 0; i <= steps; ++i) {
            PiePoint p = Edge(from + sweep * i / steps);
            p.y += dropBy;
            points.push_back(p);
        }
        return points;
    }
};

struct Bounds {
    double left;
    double top;
    double right;
    double bottom;
    void Add(double l, double t, double r, double b) {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

// A mark before it is rounded to pixels.
struct MarkPlace {
    double left = 0;
    double top = 0;
    PiePoint from;
    PiePoint tip;
    bool right = true;  // its text stands right of the tip
};

// The arrow leaves the slice's middle outwards, from the visible rim on the front half, and
// the text stands beyond its tip: above it at the back, below it at the front, beside it
// at the sides, always on the far side from the pie.
MarkPlace PlaceMark(const Pie& pie, double degrees, TextSize size, double arrow, double gap) {
    const double s = std::sin(Radians(degrees));
    const double c = std::cos(Radians(degrees));
    MarkPlace place;
    place.from = pie.Edge(degrees);
    place.from.y += pie.Depth() * std::max(0.0, -c);
    // Outwards as the ellipse shows it, also for a pie of no size.
    const double length = std::hypot(s, c * kFlattening);
    place.tip = {place.from.x + arrow * s / length,
                 place.from.y - arrow * c * kFlattening / length};
    place.right = std::fmod(degrees, 360) < 180;
    place.left = place.right ? place.tip.x + gap : place.tip.x - gap - size.width;
    place.top = place.tip.y - size.height / 2.0 - c * size.height / 2.0;
    return place;
}

int Px(double units, double scale) { return static_cast<int>(std::lround(units * scale)); }

LayoutBox Within(LayoutBox box, const LayoutBox& area) {
    box.left = std::max(area.left, std::min(box.left, area.right() - box.width));
    box.top = std::max(area.top, std::min(box.top, area.bottom() - box.height));
    return box;
}

PieText Measured(std::string text, const MeasureText& measure) {
    const TextSize size = measure(text);
    return {std::move(text), {0, 0, size.width, size.height}};
}

// One line per slice, centred as a block; a line wider than the chart shows its value above
// its label.
std::vector<PieLegendLine> LayOutLegend(const PieChartInput& input, const MeasureText& measure,
                                        int& bottom) {
    const int margin = Px(kMargin, input.scale);
    const int swatchGap = Px(kSwatchGap, input.scale);
    std::vector<PieLegendLine> lines;
    int textWidth = 0;
    int swatch = 0;
    for (const PieSlice& slice : input.slices) {
        PieLegendLine line;
        line.text = PieLegendText(slice.valueKb, slice.label, input.groupSeparator);
        line.color = slice.color;
        line.rows.push_back(Measured(line.text, measure));
        swatch = std::max(swatch, line.rows[0].box.height * 2 / 3);
        lines.push_back(std::move(line));
    }
    const int room = input.width - 2 * margin - swatch - swatchGap;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PieLegendLine& line = lines[i];
        if (line.rows[0].box.width > room) {
            const PieSlice& slice = input.slices[i];
            std::string_view label = slice.label;
            label.remove_prefix(std::min(label.find_first_not_of(' '), label.size()));
            line.rows = {Measured(PieLegendValueText(slice.valueKb, input.groupSeparator), measure),
                         Measured(std::string(label), measure)};
        }
        for (const PieText& row : line.rows) textWidth = std::max(textWidth, row.box.width);
    }
    const int blockWidth = swatch + swatchGap + textWidth;
    const int left = std::max(margin, (input.width - blockWidth) / 2);
    int top = Px(kLegendTop, input.scale);
    for (PieLegendLine& line : lines) {
        const int first = line.rows[0].box.height;
        line.swatch = {left, top + (first - swatch) / 2, swatch, swatch};
        for (PieText& row : line.rows) {
            row.box.left = left + swatch + swatchGap;
            row.box.top = top;
            top += row.box.height;
        }
        top += Px(kLegendLineGap, input.scale);
    }
    bottom = top;
    return lines;
}

// Marks on one side of the pie that would overlap are moved apart, up or down, in the
// order they stand; their arrows then end at the text's nearest point.
void KeepApart(std::vector<PieMark>& marks, const std::vector<MarkPlace>& places,
               const LayoutBox& area, int gap) {
    for (const bool right : {false, true}) {
        std::vector<std::size_t> side;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (places[i].right == right) side.push_back(i);
        std::stable_sort(side.begin(), side.end(), [&](std::size_t a, std::size_t b) {
            return marks[a].text.box.top < marks[b].text.box.top;
        });
        std::vector<int> wanted;
        for (const std::size_t i : side) wanted.push_back(marks[i].text.box.top);
        int floor = area.top;
        for (const std::size_t i : side) {
            LayoutBox& box = marks[i].text.box;
            box.top = std::max(box.top, floor);
            floor = box.bottom() + gap;
        }
        int ceiling = area.bottom();
        for (auto i = side.rbegin(); i != side.rend(); ++i) {
            LayoutBox& box = marks[*i].text.box;
            box.top = std::max(area.top, std::min(box.top, ceiling - box.height));
            ceiling = box.top - gap;
        }
        for (std::size_t k = 0; k < side.size(); ++k) {
            PieMark& mark = marks[side[k]];
            if (mark.text.box.top == wanted[k] || !mark.hasArrow) continue;
            const LayoutBox& box = mark.text.box;
            mark.arrowTo = {static_cast<double>(right ? box.left : box.right()),
                            std::clamp<double>(places[side[k]].tip.y, box.top, box.bottom())};
        }
    }
}

}  // namespace

PieChartGeometry LayOutPie(const PieChartInput& input, const MeasureText& measure) {
    PieChartGeometry chart;
    const int margin = Px(kMargin, input.scale);
    int legendBottom = 0;
    chart.legend = LayOutLegend(input, measure, legendBottom);
    const int areaTop = legendBottom + Px(kLegendBelow, input.scale);
    chart.pieArea = {margin, areaTop, std::max(0, input.width - 2 * margin),
                     std::max(0, input.height - margin - areaTop)};
    const LayoutBox& area = chart.pieArea;

    double sum = 0;
    for (const PieSlice& slice : input.slices) sum += std::abs(static_cast<double>(slice.valueKb));
    const double arrow = kMarkArrow * input.scale;
    const double gap = kMarkGap * input.scale;
    std::vector<PieText> texts;
    for (const PieSlice& slice : input.slices)
        texts.push_back(Measured(
            PieMarkText(std::abs(static_cast<double>(slice.valueKb)), sum, input.decimalPoint),
            measure));
    std::vector<double> middles;
    double start = 0;
    for (const PieSlice& slice : input.slices) {
        const double sweep = sum > 0 ? 360 * std::abs(static_cast<double>(slice.valueKb)) / sum : 0;
        chart.slices.push_back({.start = start, .sweep = sweep});
        middles.push_back(start + sweep / 2);
        start += sweep;
    }

    if (sum == 0) {
        // Nothing to share out: no pie, and the marks stand one below the other in its place.
        chart.centre = {area.left + area.width / 2.0, area.top + area.height / 2.0};
        int height = 0;
        for (const PieText& text : texts) height += text.box.height;
        height += Px(kMarkGap, input.scale) * std::max(0, static_cast<int>(texts.size()) - 1);
        int top = area.top + (area.height - height) / 2;
        for (PieText& text : texts) {
            text.box.left = area.left + (area.width - text.box.width) / 2;
            text.box.top = top;
            text.box = Within(text.box, area);
            top += text.box.height + Px(kMarkGap, input.scale);
            chart.marks.push_back(
                {.text = std::move(text), .hasArrow = false, .arrowFrom = {}, .arrowTo = {}});
        }
        return chart;
    }

    // The largest pie that fits with its marks; the whole then stands in the middle.
    const auto reach = [&](double radius) {
        const Pie pie{{0, 0}, radius};
        Bounds bounds{-radius, -pie.RadiusY(), radius, pie.RadiusY() + pie.Depth()};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const TextSize size{texts[i].box.width, texts[i].box.height};
            const MarkPlace place = PlaceMark(pie, middles[i], size, arrow, gap);
            bounds.Add(place.left, place.top, place.left + size.width, place.top + size.height);
        }
        return bounds;
    };
    const auto fits = [&](double radius) {
        const Bounds b = reach(radius);
        return b.right - b.left <= area.width && b.bottom - b.top <= area.height;
    };
    double radius = 0;
    if (fits(0)) {
        double high = std::max(area.width, area.height);
        for (int i = 0; i < 50; ++i) {
            const double middle = (radius + high) / 2;
            (fits(middle) ? radius : high) = middle;
        }
    }
    // A pie smaller than its arrows says nothing: the marks stand alone.
    if (radius < arrow) radius = 0;
    const Bounds reached = reach(radius);
    const Pie pie{{area.left + (area.width - (reached.right - reached.left)) / 2 - reached.left,
                   area.top + (area.height - (reached.bottom - reached.top)) / 2 - reached.top},
                  radius};
    chart.centre = pie.centre;
    chart.radiusX = pie.radiusX;
    chart.radiusY = pie.RadiusY();
    chart.depth = pie.Depth();

    for (std::size_t i = 0; i < chart.slices.size(); ++i) {
        PieSliceAngles& slice = chart.slices[i];
        // Thinner than a pixel at the edge: only its mark and its legend line show it.
        slice.drawn = Radians(slice.sweep) * radius >= 1;
        if (!slice.drawn) continue;
        const PieColor color = input.slices[i].color;
        // The rim shows on the front half only, between the sides at 90 and 270 degrees, in
        // a darker shade of the top.
        const double from = std::max(slice.start, 90.0);
        const double to = std::min(slice.start + slice.sweep, 270.0);
        if (from < to) {
            std::vector<PiePoint> rim = pie.Arc(from, to - from);
            const std::vector<PiePoint> below = pie.Arc(from, to - from, pie.Depth());
            rim.insert(rim.end(), below.rbegin(), below.rend());
            chart.rim.push_back({std::move(rim),
                                 {static_cast<std::uint8_t>(color.red * 7 / 10),
                                  static_cast<std::uint8_t>(color.green * 7 / 10),
                                  static_cast<std::uint8_t>(color.blue * 7 / 10)}});
        }
        std::vector<PiePoint> face;
        if (slice.sweep < 360) face.push_back(pie.centre);
        const std::vector<PiePoint> arc = pie.Arc(slice.start, slice.sweep);
        face.insert(face.end(), arc.begin(), arc.end());
        chart.faces.push_back({std::move(face), color});
    }

    std::vector<MarkPlace> places;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextSize size{texts[i].box.width, texts[i].box.height};
        const MarkPlace place = PlaceMark(pie, middles[i], size, arrow, gap);
        // A slice of nothing has no place on the pie to point at, nor has a pie not drawn.
        PieMark mark{.text = std::move(texts[i]),
                     .hasArrow = radius > 0 && input.slices[i].valueKb != 0,
                     .arrowFrom = place.from,
                     .arrowTo = place.tip};
        mark.text.box.left = static_cast<int>(std::lround(place.left));
        mark.text.box.top = static_cast<int>(std::lround(place.top));
        mark.text.box = Within(mark.text.box, area);
        chart.marks.push_back(std::move(mark));
        places.push_back(place);
    }
    KeepApart(chart.marks, places, area, Px(kMarkGap, input.scale));
    return chart;
}

std::string PieDescription(const PieChartGeometry& chart) {
    std::string description;
    for (std::size_t i = 0; i < chart.legend.size() && i < chart.marks.size(); ++i) {
        if (!description.empty()) description += "；";
        description += chart.legend[i].text + "：" + chart.marks[i].text.text;
    }
    return description;
}

}  // namespace varnelo
