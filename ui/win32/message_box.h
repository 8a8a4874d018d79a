#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace varnelo {

// The application's title: every window's caption or its start, every message box's
// caption. Set once, before the first window.
void SetApplicationTitle(std::wstring title);
const std::wstring& ApplicationTitle();

// The main window, which owns the program's message boxes; set once it exists.
void SetMessageOwner(HWND owner);

// The program's own message: the title as caption, the information icon, OK. Texts are UTF-8.
void ShowInfo(std::string_view text);
// What was asked for was not all done: the warning icon, whose sound Windows plays.
void ShowWarning(std::string_view text);
// A question with Yes and No, No the default; true for Yes.
bool AskYesNo(std::string_view text);

// The application's error display: the title as caption, the error icon, a full stop added
// when the message's last character has a code above that of the full stop.
void ShowHandlerError(std::string_view message);

}  // namespace varnelo
