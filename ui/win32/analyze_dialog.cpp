#include "ui/win32/analyze_dialog.h"

#include <algorithm>
#include <cmath>

#include "core/chart_texts.h"
#include "core/fixed_layout.h"
#include "core/line_wrap.h"
#include "platform/win/locale_text.h"
#include "platform/win/wide_text.h"
#include "ui/win32/message_box.h"

namespace varnelo {

namespace {

constexpr const AnalysisDialogLayout& kLayout = kAnalysisDialogLayout;

const wchar_t kChartClass[] = L"VarneloPieChart";

std::string DecimalPoint() {
    wchar_t point[8] = L".";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, point, 8);
    return Narrow(point);
}

COLORREF ToColorRef(PieColor color) { return RGB(color.red, color.green, color.blue); }

POINT ToPixel(PiePoint p) {
    return {static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
}

MeasureText MeasureIn(HFONT font) {
    return [font](std::string_view text) {
        const Extent size = TextExtent(font, Widen(text));
        return TextSize{size.cx, size.cy};
    };
}

void Write(HDC dc, const PieText& text) {
    const std::wstring shown = Widen(text.text);
    TextOutW(dc, text.box.left, text.box.top, shown.c_str(), static_cast<int>(shown.size()));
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

void PieChart::SetSlices(std::vector<PieSlice> slices) {
    slices_ = std::move(slices);
    SetText(Widen(PieDescription(Geometry())));
    InvalidateRect(hwnd_, nullptr, TRUE);
}

PieChartGeometry PieChart::Geometry() const {
    RECT area;
    GetClientRect(hwnd_, &area);
    return LayOutPie({.slices = slices_,
                      .width = static_cast<int>(area.right - area.left),
                      .height = static_cast<int>(area.bottom - area.top),
                      .scale = GetDpiForWindow(hwnd_) / 96.0,
                      .decimalPoint = DecimalPoint(),
                      .groupSeparator = GroupSeparator()},
                     MeasureIn(font_));
}

LRESULT CALLBACK PieChart::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        const PaintDc dc(window);
        if (const auto* chart = static_cast<const PieChart*>(Control::Of(window)))
            chart->Paint(dc.get());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Every slice is a polygon: Pie() fills the whole ellipse when a slice's ends round to the
// same pixel.
void PieChart::Paint(HDC dc) const {
    const PieChartGeometry chart = Geometry();
    const Selected font(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const UniquePen edge(CreatePen(PS_SOLID, 1, ToColorRef(kPieEdgeColor)));
    const Selected pen(dc, edge.get());

    for (const PieLegendLine& line : chart.legend) {
        const UniqueBrush brush(CreateSolidBrush(ToColorRef(line.color)));
        const Selected fill(dc, brush.get());
        Rectangle(dc, line.swatch.left, line.swatch.top, line.swatch.right(), line.swatch.bottom());
        for (const PieText& row : line.rows) Write(dc, row);
    }
    for (const auto* shapes : {&chart.rim, &chart.faces}) {
        for (const PieShape& shape : *shapes) {
            std::vector<POINT> outline;
            for (const PiePoint p : shape.outline) outline.push_back(ToPixel(p));
            const UniqueBrush brush(CreateSolidBrush(ToColorRef(shape.fill)));
            const Selected fill(dc, brush.get());
            Polygon(dc, outline.data(), static_cast<int>(outline.size()));
        }
    }
    for (const PieMark& mark : chart.marks) {
        if (mark.hasArrow) {
            const POINT from = ToPixel(mark.arrowFrom);
            const POINT to = ToPixel(mark.arrowTo);
            MoveToEx(dc, from.x, from.y, nullptr);
            LineTo(dc, to.x, to.y);
        }
        Write(dc, mark.text);
    }
}

TfrmAnalyze::TfrmAnalyze(HWND owner) {
    CreateDialogWindow(L"VarneloAnalyze", L"", owner);
    // Drawn by the dialog, which breaks its lines so that a count keeps its "项".
    Label1.Create({.parent = hwnd(), .className = WC_STATICW, .style = SS_OWNERDRAW});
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
    Chart1.SetSlices({{SelectedSize, std::string(kOldSliceLabel), kOldSliceColor},
                      {TotalSize - SelectedSize, std::string(kOtherSliceLabel), kOtherSliceColor}});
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
    reportLines_.clear();
    int label = 0;
    for (const std::string& line :
         WrapLines(Narrow(WindowText(Label1.hwnd())), width, MeasureIn(font_.get()))) {
        reportLines_.push_back(Widen(line));
        label += TextExtent(font_.get(), reportLines_.back()).cy;
    }
    label = std::max(layoutLabel, label);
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
    InvalidateRect(Label1.hwnd(), nullptr, TRUE);
}

LRESULT TfrmAnalyze::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.hwndItem == Label1.hwnd()) {
            PaintReport(item);
            return TRUE;
        }
    }
    return ModalDialog::WndProc(message, wParam, lParam);
}

void TfrmAnalyze::PaintReport(const DRAWITEMSTRUCT& item) const {
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    const Selected font(item.hDC, font_.get());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    int top = item.rcItem.top;
    for (const std::wstring& line : reportLines_) {
        TextOutW(item.hDC, item.rcItem.left, top, line.c_str(), static_cast<int>(line.size()));
        top += TextExtent(font_.get(), line).cy;
    }
}

}  // namespace varnelo
