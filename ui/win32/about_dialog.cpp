#include "ui/win32/about_dialog.h"

#include <shellapi.h>

#include <algorithm>

#include "core/fixed_layout.h"
#include "ui/win32/message_box.h"
#include "ui/win32/resources.h"

namespace varnelo {

namespace {

constexpr const AboutDialogLayout& kLayout = kAboutDialogLayout;

}  // namespace

TfrmAbout::TfrmAbout(std::wstring supportUrl, HWND owner) : supportUrl_(std::move(supportUrl)) {
    CreateDialogWindow(L"VarneloAbout", L"", owner);
    banner_ = UniqueBitmap(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutBanner),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    // Tab reaches the button first, then the link.
    BitBtn1.Create({.parent = hwnd(),
                    .className = WC_BUTTONW,
                    .style = BS_DEFPUSHBUTTON | WS_TABSTOP,
                    .text = L"确定",
                    .id = IDOK});
    Label2.Create({.parent = hwnd(),
                   .className = WC_STATICW,
                   .style = SS_LEFT | SS_NOPREFIX,
                   .text = L"技术支持："});
    Label1.Create({.parent = hwnd(),
                   .className = WC_LINK,
                   .style = WS_TABSTOP,
                   .text = L"<a>" + supportUrl_ + L" </a>"});
    lblVersion.Create({.parent = hwnd(), .className = WC_STATICW, .style = SS_LEFT | SS_NOPREFIX});
    Label1.onClick = [this] { Label1Click(); };
    Relayout();
    FormCreate();
}

void TfrmAbout::FormCreate() {
    SetWindowTextW(hwnd(), ApplicationTitle().c_str());
    lblVersion.SetText(ApplicationTitle() + L"1.2");
}

void TfrmAbout::Label1Click() {
    // Whether a browser could be started is not reported; the dialog stays either way.
    ShellExecuteW(hwnd(), L"open", supportUrl_.c_str(), nullptr, nullptr, SW_SHOW);
}

void TfrmAbout::Relayout() {
    const UINT dpi = Dpi();
    font_ = MessageFont(dpi);
    const int iconSize = Scale(kLayout.Image2.width, dpi);
    icon_ = UniqueIcon(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIcon),
                                      IMAGE_ICON, iconSize, iconSize, 0)));
    const POINT origin{Scale(kLayout.border, dpi), Scale(kLayout.border, dpi)};
    const int line = TextExtent(font_.get(), L"国").cy;
    for (Control* control : {&BitBtn1, &lblVersion, &Label1, &Label2})
        control->SetFont(font_.get());

    lblVersion.Place({kLayout.lblVersion.left, kLayout.lblVersion.top, kLayout.lblVersion.width,
                      std::max(kLayout.lblVersion.height, Unscale(line, dpi))},
                     dpi, origin);
    const Extent support = TextExtent(font_.get(), L"技术支持：");
    const int supportWidth = std::max(Scale(kLayout.Label2.width, dpi), support.cx);
    SetWindowPos(Label2.hwnd(), nullptr, origin.x + Scale(kLayout.Label2.left, dpi),
                 origin.y + Scale(kLayout.Label2.top, dpi), supportWidth, line, SWP_NOZORDER);
    // The link must not run into its caption when the caption is wider than the layout's.
    const int linkLeft = std::max(Scale(kLayout.Label1.left, dpi),
                                  Scale(kLayout.Label2.left, dpi) + support.cx + Scale(5, dpi));
    const Extent link = TextExtent(font_.get(), supportUrl_ + L" ");
    SetWindowPos(Label1.hwnd(), nullptr, origin.x + linkLeft,
                 origin.y + Scale(kLayout.Label1.top, dpi), link.cx, line, SWP_NOZORDER);
    BitBtn1.Place({kLayout.BitBtn1.left, kLayout.BitBtn1.top, kLayout.BitBtn1.width,
                   std::max(kLayout.BitBtn1.height, Unscale(line, dpi) + 8)},
                  dpi, origin);
    SetClientSize(Scale(kLayout.clientWidth + 2 * kLayout.border, dpi),
                  Scale(kLayout.clientHeight + 2 * kLayout.border, dpi));
}

void TfrmAbout::Paint(HDC dc) const {
    const UINT dpi = Dpi();
    const POINT origin{Scale(kLayout.border, dpi), Scale(kLayout.border, dpi)};
    const auto rect = [&](const LayoutBox& box) {
        return RECT{origin.x + Scale(box.left, dpi), origin.y + Scale(box.top, dpi),
                    origin.x + Scale(box.right(), dpi), origin.y + Scale(box.bottom(), dpi)};
    };
    if (banner_.get() != nullptr) {
        const MemoryDc source(dc);
        const Selected picture(source.get(), banner_.get());
        BITMAP size{};
        GetObjectW(banner_.get(), sizeof size, &size);
        const RECT to = rect(kLayout.Image1);
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, source.get(), 0, 0,
                   size.bmWidth, size.bmHeight, SRCCOPY);
    }
    const RECT icon = rect(kLayout.Image2);
    DrawIconEx(dc, icon.left, icon.top, icon_.get(), icon.right - icon.left, icon.bottom - icon.top,
               0, nullptr, DI_NORMAL);
    const RECT rule = rect(kLayout.Shape1);
    const Selected pen(dc, GetStockObject(BLACK_PEN));
    const Selected fill(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, rule.left, rule.top, rule.right, rule.bottom);
}

LRESULT TfrmAbout::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            const PaintDc dc(hwnd());
            Paint(dc.get());
            return 0;
        }
        default:
            break;
    }
    return ModalDialog::WndProc(message, wParam, lParam);
}

}  // namespace varnelo
