#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/fixed_layout.h"
#include "ui/win32/gdi.h"

namespace varnelo {

// Layout units (pixels at 96 dpi) in a window's pixels, and back, rounded up so that a
// text's need never shrinks.
int Scale(int units, UINT dpi);
int Unscale(int pixels, UINT dpi);

// The system's message font, as big as it is meant at dpi.
UniqueFont MessageFont(UINT dpi);

// What one line of text takes in font; lines are as high as the font's metrics say.
struct Extent {
    int cx = 0;
    int cy = 0;
};
Extent TextExtent(HFONT font, std::wstring_view text);
// The height text takes when wrapped at width.
int WrappedTextHeight(HFONT font, std::wstring_view text, int width);

std::wstring WindowText(HWND window);

// A child control with an object of its own: its parent reflects WM_COMMAND and WM_NOTIFY to
// it, so that each control's behaviour is written beside it and not in one large switch.
class Control {
  public:
    struct CreateArgs {
        HWND parent = nullptr;
        const wchar_t* className = nullptr;
        DWORD style = 0;
        DWORD exStyle = 0;
        std::wstring text{};
        int id = 0;  // IDOK for a dialog's default button, so that Enter presses it
    };

    Control() = default;
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // A visible child window with the tab order of its creation.
    void Create(const CreateArgs& args);
    HWND hwnd() const { return hwnd_; }
    // The object of a control made by Create; null for any other window.
    static Control* Of(HWND window);

    void SetText(std::wstring_view text);
    void SetFont(HFONT font) const;
    // Moves the control to box, given in layout units, scaled by dpi from origin (pixels).
    void Place(const LayoutBox& box, UINT dpi, POINT origin = {}) const;

    // A push button's or radio button's click; a link's activation by mouse or keyboard.
    std::function<void()> onClick;

    virtual void OnCommand(WORD code);
    virtual LRESULT OnNotify(const NMHDR& header);

  protected:
    HWND hwnd_ = nullptr;
};

// A top-level window: its object is reachable from its first message on, through
// GWLP_USERDATA, and the window procedure dispatches to it.
class Wnd {
  public:
    Wnd() = default;
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    HWND hwnd() const { return hwnd_; }
    UINT Dpi() const;

  protected:
    struct CreateArgs {
        const wchar_t* className = nullptr;
        const wchar_t* title = L"";
        DWORD style = 0;
        DWORD exStyle = 0;
        HWND owner = nullptr;
        HICON icon = nullptr;
    };
    void CreateWnd(const CreateArgs& args);

    // Reflects WM_COMMAND and WM_NOTIFY to the control they come from; DefWindowProcW for
    // the rest.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static LRESULT CALLBACK Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
};

// A dialog window of the program: fixed size, with a caption and a close box, laid out for
// its DPI and again when the DPI changes.
class DialogWindow : public Wnd {
  protected:
    void CreateDialogWindow(const wchar_t* className, std::wstring_view title, HWND owner);
    // Gives the window the client size, in pixels.
    void SetClientSize(int width, int height) const;
    // Moves the window to the middle of owner, or of owner's monitor while owner is not yet
    // shown.
    void CentreOver(HWND owner) const;
    // Places the controls for the window's DPI; called again when the DPI changes.
    virtual void Relayout() = 0;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A dialog made once and hidden when closed (by its OK button, Enter, Esc or the close box),
// shown modally over its owner: the owner takes no input meanwhile, and the dialog's keyboard
// (Tab, Enter, Esc) works through IsDialogMessage.
class ModalDialog : public DialogWindow {
  public:
    // Shows the dialog centred over owner and returns when it is closed. The first showing
    // centres it; later ones keep where the user left it.
    void ShowModal(HWND owner);

  protected:
    // Called before each showing.
    virtual void BeforeShow() {}
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool placed_ = false;
    bool open_ = false;
};

}  // namespace varnelo
