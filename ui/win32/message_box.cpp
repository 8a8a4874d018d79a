#include "ui/win32/message_box.h"

#include <utility>

#include "platform/win/wide_text.h"

namespace varnelo {

namespace {

std::wstring& Title() {
    static std::wstring title;
    return title;
}

HWND& Owner() {
    static HWND owner = nullptr;
    return owner;
}

int Show(std::wstring_view text, UINT type) {
    return MessageBoxW(Owner(), std::wstring(text).c_str(), Title().c_str(), type);
}

}  // namespace

void SetApplicationTitle(std::wstring title) { Title() = std::move(title); }

const std::wstring& ApplicationTitle() { return Title(); }

void SetMessageOwner(HWND owner) { Owner() = owner; }

void ShowInfo(std::string_view text) { Show(Widen(text), MB_OK | MB_ICONINFORMATION); }

void ShowWarning(std::string_view text) { Show(Widen(text), MB_OK | MB_ICONWARNING); }

bool AskYesNo(std::string_view text) {
    return Show(Widen(text), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ShowHandlerError(std::string_view message) {
    std::wstring text = Widen(message);
    if (!text.empty() && text.back() > L'.') text += L'.';
    Show(text, MB_OK | MB_ICONERROR);
}

}  // namespace varnelo
