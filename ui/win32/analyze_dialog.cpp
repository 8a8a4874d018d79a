#include "ui/win32/analyze_dialog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/chart_texts.h"
#include "core/fixed_layout.h"
#include "platform/win/locale_text.h"
#include "platform/win/wide_text.h"
#include "ui/win32/message_box.h"

namespace varnelo {

namespace {

constexpr const AnalysisDialogLayout& kLayout = kAnalysisDialogLayout;
constexpr int kMarkArrow = 8;

const wchar_t kChartClass[] = L"VarneloPieChart";

std::string DecimalPoint() {
    wchar_t point[8] = L".";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, 8);
    return Narrow(point);
}

// A point on the circle, at an angle in degrees clockwise from the top.
POINT OnCircle(POINT centre, double radius, double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    return {centre.x + static_cast<LONG>(std::lround(radius * std::sin(r))),
            centre.y - static_cast<LONG>(std::lround(radius * std::cos(r)))};
}

}  // namespace

void PieChart::Create(HWND parent) {
    WNDCLASSEXW chart{};
    chart.cbSize = sizeof chart;
    if (!GetClassInfoExW(GetModuleHandleW(nullptr), kChartClass, &chart)) {
        chart.lpfnWndProc = Proc;
        chart.hInstance = GetModuleHandleW(nullptr);
        chart.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        chart.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        chart.lpszClassName = kChartClass;
        RegisterClassExW(&chart);
    }
    Control::Create({.parent = parent, .className = kChartClass, .text = L"占用空间饼图"});
}

void PieChart::SetSlices(std::vector<Slice> slices) {
    slices_ = std::move(slices);
    // What the picture shows, for whoever cannot see it: legend line and mark of each slice.
    double sum = 0;
    for (const Slice& s : slices_) sum += std::abs(static_cast<double>(s.valueKb));
    std::wstring description;
    for (const Slice& s : slices_) {
        if (!description.empty()) description += L"；";
        description +=
            Widen(PieLegendText(s.valueKb, s.label, GroupSeparator())) + L"：" +
            Widen(PieMarkText(std::abs(static_cast<double>(s.valueKb)), sum, DecimalPoint()));
    }
    SetText(description);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

LRESULT CALLBACK PieChart::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        const PaintDc dc(window);
        RECT area;
        GetClientRect(window, &area);
        if (const auto* chart = static_cast<const PieChart*>(Control::Of(window)))
            chart->Paint(dc.get(), area);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PieChart::Paint(HDC dc, const RECT& area) const {
    const UINT dpi = GetDpiForWindow(hwnd_);
    const Selected font(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    const int line = metrics.tmHeight + metrics.tmExternalLeading;
    const std::string separator = GroupSeparator();
    const std::string point = DecimalPoint();

    // The legend: a block of lines, centred above the pie.
    std::vector<std::wstring> legend;
    int legendWidth = 0;
    for (const Slice& s : slices_) {
        legend.push_back(Widen(PieLegendText(s.valueKb, s.label, separator)));
        legendWidth = std::max(legendWidth, TextExtent(font_, legend.back()).cx);
    }
    const int swatch = line * 2 / 3;
    const int gap = Scale(4, dpi);
    const int blockWidth = swatch + gap + legendWidth;
    int top = area.top + Scale(4, dpi);
    const int left = std::max<int>(area.left, (area.right - area.left - blockWidth) / 2);
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        const UniqueBrush brush(CreateSolidBrush(slices_[i].color));
        const RECT box{left, top + (line - swatch) / 2, left + swatch,
                       top + (line - swatch) / 2 + swatch};
        FillRect(dc, &box, brush.get());
        TextOutW(dc, left + swatch + gap, top, legend[i].c_str(),
                 static_cast<int>(legend[i].size()));
        top += line + Scale(2, dpi);
    }

    // The pie leaves room around it for its marks: an arrow and a line of text.
    const int arrow = Scale(kMarkArrow, dpi);
    const int room = arrow + line + Scale(4, dpi);
    const int markWidth = TextExtent(font_, L"100 %").cx;
    const int radius =
        std::max(0, std::min<int>((area.right - area.left) / 2 - arrow - markWidth - Scale(4, dpi),
                                  (area.bottom - top) / 2 - room));
    const POINT centre{(area.left + area.right) / 2, top + room + radius};
    double sum = 0;
    for (const Slice& s : slices_) sum += std::abs(static_cast<double>(s.valueKb));

    const UniquePen outline(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const Selected pen(dc, outline.get());
    SetArcDirection(dc, AD_CLOCKWISE);
    const RECT circle{centre.x - radius, centre.y - radius, centre.x + radius + 1,
                      centre.y + radius + 1};
    double start = 0;
    for (const Slice& s : slices_) {
        const double sweep = sum > 0 ? 360 * std::abs(static_cast<double>(s.valueKb)) / sum : 0;
        const UniqueBrush brush(CreateSolidBrush(s.color));
        const Selected fill(dc, brush.get());
        if (sweep >= 360) {
            Ellipse(dc, circle.left, circle.top, circle.right, circle.bottom);
        } else if (sweep > 0) {
            const POINT from = OnCircle(centre, radius, start);
            const POINT to = OnCircle(centre, radius, start + sweep);
            Pie(dc, circle.left, circle.top, circle.right, circle.bottom, from.x, from.y, to.x,
                to.y);
        }
        // The mark: an arrow out of the slice's middle, then its share.
        const double middle = start + sweep / 2;
        const POINT edge = OnCircle(centre, radius, middle);
        const POINT tip = OnCircle(centre, radius + arrow, middle);
        MoveToEx(dc, edge.x, edge.y, nullptr);
        LineTo(dc, tip.x, tip.y);
        const std::wstring mark =
            Widen(PieMarkText(std::abs(static_cast<double>(s.valueKb)), sum, point));
        const Extent size = TextExtent(font_, mark);
        const double r = middle * std::numbers::pi / 180;
        const int x = std::sin(r) >= 0 ? tip.x + gap / 2 : tip.x - gap / 2 - size.cx;
        const int y =
            tip.y - size.cy / 2 + static_cast<int>(std::lround(-std::cos(r) * size.cy / 2));
        TextOutW(dc, x, y, mark.c_str(), static_cast<int>(mark.size()));
        start += sweep;
    }
}

TfrmAnalyze::TfrmAnalyze(HWND owner) {
    CreateDialogWindow(L"VarneloAnalyze", L"", owner);
    Label1.Create({.parent = hwnd(), .className = WC_STATICW, .style = SS_LEFT | SS_NOPREFIX});
    Chart1.Create(hwnd());
    BitBtn1.Create({.parent = hwnd(),
                    .className = WC_BUTTONW,
                    .style = BS_DEFPUSHBUTTON | WS_TABSTOP,
                    .text = L"确定",
                    .id = IDOK});
    Relayout();
    FormCreate();
}

void TfrmAnalyze::FormCreate() {
    SetWindowTextW(hwnd(), (ApplicationTitle() + L" - 分析").c_str());
}

void TfrmAnalyze::FormShow() {
    std::wstring shown;
    for (const wchar_t c : InfoText) {
        if (c == L'\r')
            shown += L"\r\n";
        else if (c != L'\n')
            shown += c;
    }
    Label1.SetText(shown);
    Chart1.SetSlices(
        {{.valueKb = SelectedSize, .label = std::string(kOldSliceLabel), .color = RGB(255, 0, 0)},
         {.valueKb = TotalSize - SelectedSize,
          .label = std::string(kOtherSliceLabel),
          .color = RGB(0, 128, 0)}});
    Relayout();
}

void TfrmAnalyze::Relayout() {
    const UINT dpi = Dpi();
    font_ = MessageFont(dpi);
    Label1.SetFont(font_.get());
    Chart1.SetFont(font_.get());
    BitBtn1.SetFont(font_.get());
    const LayoutBox& chart = kLayout.Chart1;
    const LayoutBox& button = kLayout.BitBtn1;
    const int border = Scale(kLayout.border, dpi);
    const int width = Scale(kLayout.Label1.width, dpi);
    const int layoutLabel = Scale(kLayout.Label1.height, dpi);
    const int label =
        std::max(layoutLabel, WrappedTextHeight(font_.get(), WindowText(Label1.hwnd()), width));
    const int extra = label - layoutLabel;
    SetWindowPos(Label1.hwnd(), nullptr, border, border, width, label, SWP_NOZORDER);
    SetWindowPos(Chart1.hwnd(), nullptr, border + Scale(chart.left, dpi),
                 border + Scale(chart.top, dpi) + extra, Scale(chart.width, dpi),
                 Scale(chart.height, dpi), SWP_NOZORDER);
    const int line = TextExtent(font_.get(), L"确定").cy;
    SetWindowPos(BitBtn1.hwnd(), nullptr, border + Scale(button.left, dpi),
                 border + Scale(button.top, dpi) + extra, Scale(button.width, dpi),
                 std::max(Scale(button.height, dpi), line + Scale(8, dpi)), SWP_NOZORDER);
    SetClientSize(Scale(kLayout.clientWidth, dpi) + 2 * border,
                  Scale(kLayout.clientHeight, dpi) + extra + 2 * border);
}

}  // namespace varnelo
