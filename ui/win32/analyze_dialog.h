#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/win32/window.h"

namespace varnelo {

// A pie chart drawn with GDI: slices clockwise from the top, one legend line per slice above
// the pie (its value and label), and a percentage mark beside each slice. A negative value
// is drawn by its size; its legend line keeps the sign. Its window text says what it shows.
class PieChart : public Control {
  public:
    struct Slice {
        std::int64_t valueKb = 0;
        std::string label;
        COLORREF color = 0;
    };

    void Create(HWND parent);
    void SetSlices(std::vector<Slice> slices);
    void SetFont(HFONT font) { font_ = font; }

  private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc, const RECT& area) const;

    std::vector<Slice> slices_;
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

    UniqueFont font_;
};

}  // namespace varnelo
