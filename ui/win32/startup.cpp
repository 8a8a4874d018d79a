#include "ui/win32/startup.h"

#include <commctrl.h>
#include <objbase.h>

#include "platform/win/single_instance.h"
#include "ui/win32/about_dialog.h"
#include "ui/win32/analyze_dialog.h"
#include "ui/win32/main_window.h"
#include "ui/win32/message_box.h"

namespace varnelo {

namespace {

// The shell's type names and icons want COM on the thread that asks.
class ComApartment {
  public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (ok_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool ok_;
};

}  // namespace

int Varnelo(int show) {
    // Before anything else: a later start creates no window, not even COM's hidden one.
    if (IsAlreadyRunning()) {
        ActivatePreviousInstance();
        return 0;
    }
    const ComApartment com;
    const INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX),
        ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    SetApplicationTitle(L"Varnelo");

    TForm1 form1;
    SetMessageOwner(form1.hwnd());
    TfrmAbout frmAbout(L"" VARNELO_SUPPORT_URL, form1.hwnd());
    TfrmAnalyze frmAnalyze(form1.hwnd());
    form1.SetDialogs(&frmAbout, &frmAnalyze);
    MarkMainWindow(form1.hwnd());
    form1.Show(show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The modeless find dialog and the main window take their keyboard (Tab, Enter, the
        // arrow keys) as dialogs do.
        if (const HWND find = form1.FindWindowHandle();
            find != nullptr && IsDialogMessageW(find, &message))
            continue;
        if (IsDialogMessageW(form1.hwnd(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace varnelo
