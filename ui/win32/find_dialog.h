#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>

#include <string>

namespace varnelo {

// The system's modeless find dialog (FindTextW). It keeps its text and direction between
// showings; down at first. Its owner receives FindDialogMessage() for each of its events.
class FindDialog {
  public:
    FindDialog();
    FindDialog(const FindDialog&) = delete;
    FindDialog& operator=(const FindDialog&) = delete;

    // Shows the dialog, or brings it to the front with its text selected when it is open.
    void Execute(HWND owner);
    // While it is open; null otherwise.
    HWND hwnd() const { return dialog_; }

    static UINT FindDialogMessage();
    // Takes the owner's FindDialogMessage(): true when find-next was pressed.
    bool FindNextPressed(LPARAM lParam);

    std::string findText() const;
    bool searchDown() const { return (request_.Flags & FR_DOWN) != 0; }

  private:
    FINDREPLACEW request_{};
    wchar_t text_[256]{};  // the find text, at most 255 characters
    HWND dialog_ = nullptr;
};

}  // namespace varnelo
