// The installer's page of the daily task, driven as a person would: VARNELO_SETUP names the
// installer (scripts/test-windows.sh makes it before the windows' stage).
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win/wide_text.h"
#include "tests/ui/win32/remote_ui.h"

namespace varnelo {
namespace {

using test::Child;
using test::Children;
using test::Click;
using test::PressButton;
using test::Text;
using test::WaitFor;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnelo";
// The buttons of an NSIS window.
constexpr int kNext = 1;

std::wstring InstalledValue(const wchar_t* name) {
    wchar_t value[64] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

// A check box of the page whose text begins so.
HWND CheckBox(HWND window, std::wstring_view start) {
    for (const HWND button : Children(window, L"Button"))
        if (Text(button).starts_with(start)) return button;
    return nullptr;
}

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Picks an entry of a drop-down list as the keyboard would, so that the page hears of it.
void Choose(HWND list, const wchar_t* text) {
    const LRESULT index =
        SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_NE(index, CB_ERR) << Narrow(text);
    SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

TEST(InstallerTest, ThePageOffersTheDailyTaskAndTheInstallRegistersWhatItShows) {
    const char* setup = std::getenv("VARNELO_SETUP");
    if (setup == nullptr) GTEST_SKIP() << "VARNELO_SETUP names no installer";
    ASSERT_EQ(InstalledValue(L"DisplayVersion"), L"(none)") << "installed before the test";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + Widen(setup) + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (window = test::ProcessWindow(process.dwProcessId, L"#32770")) != nullptr &&
               Text(window).starts_with(L"Varnelo");
    }));
    // The folder, then the daily task.
    PressButton(window, kNext);
    HWND daily = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (daily = CheckBox(window, L"每天自动清除")) != nullptr; }));
    const std::vector<HWND> lists = Children(window, WC_COMBOBOXW);
    ASSERT_EQ(lists.size(), 2u);
    const HWND days = lists[0];
    const HWND sizes = lists[1];
    const HWND limit = CheckBox(window, L"并使");

    // Off at first, with the window's days list and 30 chosen.
    EXPECT_EQ(Text(daily), L"每天自动清除 30 天前删除的文件");
    EXPECT_FALSE(IsChecked(daily));
    EXPECT_EQ(SendMessageW(days, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Text(days), L"30");
    EXPECT_FALSE(IsWindowEnabled(days));
    EXPECT_FALSE(IsWindowEnabled(limit));
    EXPECT_EQ(Text(limit), L"并使每个驱动器的回收站不超过 10G");
    EXPECT_FALSE(IsWindowEnabled(sizes));

    Click(daily);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(days) && IsWindowEnabled(limit); }));
    Choose(days, L"60");
    EXPECT_TRUE(WaitFor([&] { return Text(daily) == L"每天自动清除 60 天前删除的文件"; }))
        << Narrow(Text(daily));
    Click(limit);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(sizes); }));
    Choose(sizes, L"20G");
    EXPECT_TRUE(WaitFor([&] { return Text(limit) == L"并使每个驱动器的回收站不超过 20G"; }));
    test::Snapshot(window, L"installer-daily-task");

    PressButton(window, kNext);
    EXPECT_TRUE(WaitFor([&] { return InstalledValue(L"DailyPurgeDays") == L"60"; }));
    EXPECT_EQ(InstalledValue(L"DailyPurgeMaxSize"), L"20G");
    // Closed from its last page.
    EXPECT_TRUE(WaitFor([&] {
        PressButton(window, kNext);
        return WaitForSingleObject(process.hProcess, 200) == WAIT_OBJECT_0;
    }));
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // Taken away again, the task with it (scripts/test-windows.sh looks at the task itself).
    wchar_t folder[MAX_PATH] = L"";
    DWORD size = sizeof folder;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", RRF_RT_REG_SZ,
                           nullptr, folder, &size),
              ERROR_SUCCESS);
    std::wstring uninstall = L"\"" + std::wstring(folder) + L"\\uninstall.exe\" /S";
    ASSERT_TRUE(CreateProcessW(nullptr, uninstall.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(WaitFor([&] { return InstalledValue(L"DisplayVersion") == L"(none)"; }));
}

}  // namespace
}  // namespace varnelo
