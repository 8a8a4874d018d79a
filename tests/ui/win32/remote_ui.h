#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace varnelo::test {

// The program under test, driven from this process as a person would: its windows are found
// by their marks and classes, read with messages, and pressed.

// Waits until done() or the timeout, giving the program time to answer.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

std::wstring Text(HWND window);
std::wstring ClassOf(HWND window);

// The first child, in Z order (which is also the tab order), of a class and, when given,
// with a text.
HWND Child(HWND parent, const wchar_t* className, const wchar_t* text = nullptr);
std::vector<HWND> Children(HWND parent, const wchar_t* className);

// A visible top-level window owned by owner, of a class, other than except; null when there
// is none.
HWND OwnedWindow(HWND owner, const wchar_t* className, HWND except = nullptr);

// The same, waited for: a message box or another system dialog is of class "#32770".
HWND WaitForOwned(HWND owner, const wchar_t* className, HWND except = nullptr);

// A visible top-level window of a process, of a class (a popup menu is "#32768").
HWND ProcessWindow(DWORD process, const wchar_t* className);
// The text of a message box.
std::wstring MessageText(HWND box);
// Presses a dialog's button by its id, as a click would: posted, since it may end a modal
// loop.
void PressButton(HWND dialog, int id);
// Clicks a button, posted: a click that opens modal UI must not wait for it to close.
void Click(HWND button);

// Memory in another process, for messages that carry pointers.
class RemoteMemory {
  public:
    RemoteMemory(HANDLE process, std::size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    void* address() const { return address_; }
    void Write(const void* bytes, std::size_t size, std::size_t offset = 0) const;
    void Read(void* bytes, std::size_t size, std::size_t offset = 0) const;

  private:
    HANDLE process_;
    void* address_;
};

// The texts of every row of a report-view list, column by column.
std::vector<std::vector<std::wstring>> ListRows(HANDLE process, HWND list, int columns);
int SelectedRow(HWND list);

// A date picker's value.
SYSTEMTIME PickerValue(HANDLE process, HWND picker);
void SetPickerValue(HANDLE process, HWND picker, const SYSTEMTIME& value);

// When VARNELO_SCREENSHOTS names a folder: what the window shows, as <name>.bmp there.
void Snapshot(HWND window, const std::wstring& name);

}  // namespace varnelo::test
