/*
 * Supplies the Win32 plumbing for the rest of the program: DPI scaling and text-measuring helpers,
 * child controls that keep their object in GWLP_USERDATA so that their parent can reflect
 * WM_COMMAND and WM_NOTIFY to them, and top-level windows whose static Dispatch finds their object
 * from WM_NCCREATE on. DialogWindow adds client sizing, centring and relayout when the DPI
 * changes. ModalDialog runs its own message loop, with the owner disabled, until close, OK or
 * Cancel clears open_.
 */
#include "ui/win32/window.h"

#include <algorithm>

#include "ui/win32/message_box.h"

namespace varnelo {

// MulDiv rounds to the nearest pixel: 100 units at 144 dpi give 150 pixels.
int Scale(int units, UINT dpi) { return MulDiv(units, static_cast<int>(dpi), 96); }

int Unscale(int pixels, UINT dpi) {
    // Works in 64 bits so that the product cannot overflow, and adds dpi - 1 to round up: 151
    // pixels at 144 dpi give (14496 + 143) / 144 = 101 units, where the exact value is 100.67.
    return static_cast<int>((static_cast<long long>(pixels) * 96 + dpi - 1) / dpi);
}

UniqueFont MessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return UniqueFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    return UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

Extent TextExtent(HFONT font, std::wstring_view text) {
    const WindowDc dc(nullptr);
    const Selected selected(dc.get(), font);
    RECT r{0, 0, 0, 0};
    const std::wstring copy(text);
    // An empty text is measured as one space, so that a line height still comes out; its width is
    // then reported as 0.
    DrawTextW(dc.get(), copy.empty() ? L" " : copy.c_str(), -1, &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc.get(), &metrics);
    return {copy.empty() ? 0 : static_cast<int>(r.right - r.left),
            static_cast<int>(
                std::max<LONG>(r.bottom - r.top, metrics.tmHeight + metrics.tmExternalLeading))};
}

int WrappedTextHeight(HFONT font, std::wstring_view text, int width) {
    const WindowDc dc(nullptr);
    const Selected selected(dc.get(), font);
    // Only the width is fixed; DT_CALCRECT moves bottom down to fit the wrapped lines.
    RECT r{0, 0, width, 0};
    const std::wstring copy(text);
    DrawTextW(dc.get(), copy.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.bottom - r.top;
}

std::wstring WindowText(HWND window) {
    // Room is made for the terminating null; the resize keeps only what GetWindowTextW actually
    // copied, which may be less than the length first reported.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

void Control::Create(const CreateArgs& args) {
    // The id travels in the HMENU parameter, as it does for child windows. The size is zero until
    // Place moves the control.
    hwnd_ = CreateWindowExW(args.exStyle, args.className, args.text.c_str(),
                            args.style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, args.parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)),
                            GetModuleHandleW(nullptr), nullptr);
    // Until this runs, Of finds no object, so the parent reflects nothing to the control.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Control* Control::Of(HWND window) {
    // Only windows of this program's own threads carry our pointers.
    if (window == nullptr || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return nullptr;
    return reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Control::SetText(std::wstring_view text) { SetWindowTextW(hwnd_, std::wstring(text).c_str()); }

void Control::SetFont(HFONT font) const {
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void Control::Place(const LayoutBox& box, UINT dpi, POINT origin) const {
    // Only box is scaled; origin is already in pixels.
    SetWindowPos(hwnd_, nullptr, origin.x + Scale(box.left, dpi), origin.y + Scale(box.top, dpi),
                 Scale(box.width, dpi), Scale(box.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::OnCommand(WORD code) {
    if (code == BN_CLICKED && onClick) onClick();
}

LRESULT Control::OnNotify(const NMHDR& header) {
    if ((header.code == NM_CLICK || header.code == NM_RETURN) && onClick) onClick();
    return 0;
}

Wnd::~Wnd() {
    if (hwnd_ != nullptr) {
        // Cleared before DestroyWindow, so that messages sent during destruction find no object in
        // Dispatch and go to DefWindowProcW.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

UINT Wnd::Dpi() const { return GetDpiForWindow(hwnd_); }

void Wnd::CreateWnd(const CreateArgs& args) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // A class is registered once per name; later windows of the same class keep the first
    // registration, icon included.
    if (!GetClassInfoExW(instance, args.className, &windowClass)) {
        windowClass.lpfnWndProc = Dispatch;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = args.className;
        windowClass.hIcon = args.icon;
        RegisterClassExW(&windowClass);
    }
    // this is passed as the creation parameter, which Dispatch reads back on WM_NCCREATE.
    // WS_EX_CONTROLPARENT lets Tab move into nested children.
    CreateWindowExW(args.exStyle | WS_EX_CONTROLPARENT, args.className, args.title, args.style,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, args.owner, nullptr,
                    instance, this);
}

LRESULT Wnd::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Menu and accelerator commands carry a null lParam, so Of returns null and they fall
            // through to DefWindowProcW.
            if (Control* control = Control::Of(reinterpret_cast<HWND>(lParam))) {
                control->OnCommand(HIWORD(wParam));
                return 0;
            }
            break;
        case WM_NOTIFY: {
            const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (Control* control = Control::Of(header.hwndFrom)) return control->OnNotify(header);
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Wnd::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object and are handled
    // by DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Wnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Wnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Stays 0 when the handler throws.
    LRESULT result = 0;
    // Exceptions must not cross the system's code: a failure ends its handler here, is
    // shown, and the program goes on.
    try {
        result = self->WndProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        ShowHandlerError(e.what());
    }
    if (message == WM_NCDESTROY) {
        // After the last message the object is unlinked, so that its destructor does not destroy
        // the window a second time.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

void DialogWindow::CreateDialogWindow(const wchar_t* className, std::wstring_view title,
                                      HWND owner) {
    const std::wstring caption(title);
    CreateWnd({.className = className,
               .title = caption.c_str(),
               .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
               .exStyle = WS_EX_DLGMODALFRAME,
               .owner = owner});
}

void DialogWindow::SetClientSize(int width, int height) const {
    RECT frame{0, 0, width, height};
    // Turns the client size into a frame size for this window's own styles and DPI; FALSE because
    // it has no menu.
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_EXSTYLE)),
                             Dpi());
    SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogWindow::CentreOver(HWND owner) const {
    RECT over;
    // An owner not yet shown, such as a main window still being built, has no useful rectangle, so
    // its monitor's work area is used.
    if (IsWindowVisible(owner)) {
        GetWindowRect(owner, &over);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
        over = monitor.rcWork;
    }
    RECT own;
    GetWindowRect(hwnd(), &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // For example, an owner spanning x 0 to 1000 and a dialog 400 wide give a left edge of 300.
    SetWindowPos(hwnd(), nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT DialogWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DPICHANGED) {
        // Moved onto a monitor of another DPI: the size follows from the new layout.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        // Only the suggested position is kept; Relayout decides the new size.
        SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Relayout();
        InvalidateRect(hwnd(), nullptr, TRUE);
        return 0;
    }
    return Wnd::WndProc(message, wParam, lParam);
}

void ModalDialog::ShowModal(HWND owner) {
    BeforeShow();
    if (!placed_) {
        CentreOver(owner);
        placed_ = true;
    }
    // Disabling the owner is what makes the dialog modal: clicks on the owner are ignored until
    // the loop ends.
    EnableWindow(owner, FALSE);
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    SetFocus(GetNextDlgTabItem(hwnd(), nullptr, FALSE));
    MSG message{};
    bool quit = false;
    open_ = true;
    while (open_) {
        // GetMessageW returns 0 on WM_QUIT and -1 on failure; either ends the loop, and the quit
        // is posted again after cleanup so that the outer loop ends too.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        // Handles Tab, Enter and Esc, turning Enter and Esc into WM_COMMAND with IDOK or IDCANCEL.
        if (IsDialogMessageW(hwnd(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Before the dialog goes, so that the activation returns to the owner.
    EnableWindow(owner, TRUE);
    ShowWindow(hwnd(), SW_HIDE);
    SetActiveWindow(owner);
    if (quit) PostQuitMessage(static_cast<int>(message.wParam));
}

LRESULT ModalDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            open_ = false;
            return 0;
        case WM_COMMAND:
            // These only end the loop; the window is hidden rather than destroyed, so ShowModal
            // can show it again.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                open_ = false;
                return 0;
            }
            break;
        default:
            break;
    }
    return DialogWindow::WndProc(message, wParam, lParam);
}

}  // namespace varnelo
