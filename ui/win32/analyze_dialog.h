#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pie_chart.h"
#include "ui/win32/window.h"

namespace varnelo {

// The analysis pie, painted with GDI from the geometry core works out for the control's size,
// font and DPI. Its window text says what it shows.
class PieChart : public Control {
  public:
    void Create(HWND parent);
    void SetSlices(std::vector<PieSlice> slices);
    void SetFont(HFONT font) { font_ = font; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    PieChartGeometry Geometry() const;
    void Paint(HDC dc) const;

    std::vector<PieSlice> slices_;
    HFONT font_ = nullptr;
};

// The analysis dialog: the report above the pie of the old items against the rest.
class TfrmAnalyze : public ModalDialog {
  public:
    explicit TfrmAnalyze(HWND owner);

    // Lines are separated by "\r"; kept as given, shown one per line.
    std::wstring InfoText;
    // Kilobytes.
    std::int64_t TotalSize = 0;
    std::int64_t SelectedSize = 0;

    Control Label1;
    PieChart Chart1;
    Control BitBtn1;

    void FormCreate();
    void FormShow();

  private:
    void BeforeShow() override { FormShow(); }
    void Relayout() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintReport(const DRAWITEMSTRUCT& item) const;

    UniqueFont font_;
    // The report as Relayout broke it into lines; Label1 keeps it whole as its text.
    std::vector<std::wstring> reportLines_;
};

}  // namespace varnelo
