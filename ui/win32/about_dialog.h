#pragma once

#include <string>

#include "ui/win32/window.h"

namespace varnelo {

// The About dialog: the banner with the icon over its top-left corner, a rule, the version
// line and the support link.
class TfrmAbout : public ModalDialog {
  public:
    // supportUrl is shown as the link and opened on a click.
    TfrmAbout(std::wstring supportUrl, HWND owner);

    Control BitBtn1;
    Control lblVersion;
    Control Label1;
    Control Label2;

    void FormCreate();
    void Label1Click();

  private:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Relayout() override;
    // The banner (Image1), the icon over it (Image2) and the rule under it (Shape1).
    void Paint(HDC dc) const;

    std::wstring supportUrl_;
    UniqueFont font_;
    UniqueIcon icon_;
    UniqueBitmap banner_;
};

}  // namespace varnelo
