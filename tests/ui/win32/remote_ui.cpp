#include "tests/ui/win32/remote_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace varnelo::test {

namespace {

constexpr UINT kAnswerTimeout = 10000;

struct ChildSearch {
    const wchar_t* className;
    const wchar_t* text;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<ChildSearch*>(data);
    if (ClassOf(window) == search.className &&
        (search.text == nullptr || Text(window) == search.text))
        search.found.push_back(window);
    return TRUE;
}

struct OwnedSearch {
    HWND owner;
    const wchar_t* className;
    HWND except;
    HWND found = nullptr;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<OwnedSearch*>(data);
    if (window != search.except && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == search.owner && ClassOf(window) == search.className) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

struct ProcessSearch {
    DWORD process;
    const wchar_t* className;
    HWND found = nullptr;
};

BOOL CALLBACK FindOfProcess(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<ProcessSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search.process && IsWindowVisible(window) &&
        ClassOf(window) == search.className) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::wstring Text(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeout,
                             &length))
        return {};
    // The text may grow between the two questions (a progress count does): one that fills the
    // room given is asked for again with more.
    for (std::size_t room = length + 64;; room *= 2) {
        std::wstring text(room, L'\0');
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, room, reinterpret_cast<LPARAM>(text.data()),
                                 SMTO_ABORTIFHUNG, kAnswerTimeout, &copied))
            return {};
        if (copied + 1 < room) {
            text.resize(copied);
            return text;
        }
    }
}

std::wstring ClassOf(HWND window) {
    wchar_t name[128] = L"";
    GetClassNameW(window, name, 128);
    return name;
}

std::vector<HWND> Children(HWND parent, const wchar_t* className) {
    ChildSearch search{className, nullptr, {}};
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Child(HWND parent, const wchar_t* className, const wchar_t* text) {
    ChildSearch search{className, text, {}};
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

HWND OwnedWindow(HWND owner, const wchar_t* className, HWND except) {
    OwnedSearch search{owner, className, except};
    EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProcessWindow(DWORD process, const wchar_t* className) {
    ProcessSearch search{process, className};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForOwned(HWND owner, const wchar_t* className, HWND except) {
    HWND found = nullptr;
    WaitFor([&] { return (found = OwnedWindow(owner, className, except)) != nullptr; });
    return found;
}

std::wstring MessageText(HWND box) {
    // A message box's text is its static control 0xFFFF.
    return Text(GetDlgItem(box, 0xFFFF));
}

void PressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

RemoteMemory::RemoteMemory(HANDLE process, std::size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    EXPECT_NE(address_, nullptr) << "VirtualAllocEx failed, error " << GetLastError();
}

RemoteMemory::~RemoteMemory() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

void RemoteMemory::Write(const void* bytes, std::size_t size, std::size_t offset) const {
    EXPECT_TRUE(
        WriteProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, size, nullptr));
}

void RemoteMemory::Read(void* bytes, std::size_t size, std::size_t offset) const {
    EXPECT_TRUE(
        ReadProcessMemory(process_, static_cast<char*>(address_) + offset, bytes, size, nullptr));
}

std::vector<std::vector<std::wstring>> ListRows(HANDLE process, HWND list, int columns) {
    constexpr int kTextUnits = 1024;
    const RemoteMemory remote(process, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
    const auto text =
        reinterpret_cast<wchar_t*>(static_cast<char*>(remote.address()) + sizeof(LVITEMW));
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<std::vector<std::wstring>> rows;
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = kTextUnits;
            remote.Write(&item, sizeof item);
            const auto length = SendMessageW(list, LVM_GETITEMTEXTW, row,
                                             reinterpret_cast<LPARAM>(remote.address()));
            std::wstring cell(static_cast<std::size_t>(length), L'\0');
            remote.Read(cell.data(), cell.size() * sizeof(wchar_t), sizeof(LVITEMW));
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

int SelectedRow(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

SYSTEMTIME PickerValue(HANDLE process, HWND picker) {
    const RemoteMemory remote(process, sizeof(SYSTEMTIME));
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(remote.address()));
    SYSTEMTIME value{};
    remote.Read(&value, sizeof value);
    return value;
}

void SetPickerValue(HANDLE process, HWND picker, const SYSTEMTIME& value) {
    const RemoteMemory remote(process, sizeof(SYSTEMTIME));
    remote.Write(&value, sizeof value);
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote.address()));
}

void Snapshot(HWND window, const std::wstring& name) {
    wchar_t folder[MAX_PATH] = L"";
    if (GetEnvironmentVariableW(L"VARNELO_SCREENSHOTS", folder, MAX_PATH) == 0) return;
    // In the screen's own pixels, whatever its DPI.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Everything drawn first, then copied from the screen as it shows the window.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t size = stride * static_cast<std::size_t>(height);
    BITMAPFILEHEADER file{
        0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0,
        0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(std::filesystem::path(folder) / (name + L".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(size));
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

}  // namespace varnelo::test
