#include "ui/win32/find_dialog.h"

#include "platform/win/wide_text.h"
#include "ui/win32/resources.h"

namespace varnelo {

namespace {

// The find text's field in the system's find dialog.
constexpr int kFindTextField = 0x480;

}  // namespace

FindDialog::FindDialog() {
    request_.lStructSize = sizeof request_;
    request_.lpstrFindWhat = text_;
    request_.wFindWhatLen = sizeof text_ / sizeof text_[0];
    // Matching is always exact and never by whole words: the program's own layout of the
    // dialog offers no boxes for those.
    request_.Flags = FR_DOWN | FR_ENABLETEMPLATE;
    request_.hInstance = GetModuleHandleW(nullptr);
    request_.lpTemplateName = MAKEINTRESOURCEW(kFindDialogTemplate);
}

UINT FindDialog::FindDialogMessage() {
    static const UINT message = RegisterWindowMessageW(FINDMSGSTRINGW);
    return message;
}

void FindDialog::Execute(HWND owner) {
    if (dialog_ == nullptr) {
        request_.hwndOwner = owner;
        dialog_ = FindTextW(&request_);
        return;
    }
    ShowWindow(dialog_, SW_SHOW);
    SetActiveWindow(dialog_);
    const HWND field = GetDlgItem(dialog_, kFindTextField);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
}

bool FindDialog::FindNextPressed(LPARAM lParam) {
    const auto* request = reinterpret_cast<const FINDREPLACEW*>(lParam);
    if ((request->Flags & FR_DIALOGTERM) != 0) {
        dialog_ = nullptr;
        return false;
    }
    return (request->Flags & FR_FINDNEXT) != 0;
}

std::string FindDialog::findText() const { return Narrow(text_); }

}  // namespace varnelo
