#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/recycle_bin.h"
#include "platform/win/wide_text.h"
#include "tests/platform/win/program_path.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/support/recycle_records.h"
#include "tests/support/run_tool.h"
#include "tests/ui/win32/remote_ui.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Child;
using test::Children;
using test::Click;
using test::ListRows;
using test::MessageText;
using test::OwnedWindow;
using test::PressButton;
using test::ProgramPath;
using test::SelectedRow;
using test::Snapshot;
using test::StoreSandbox;
using test::Text;
using test::WaitFor;
using test::WaitForOwned;

// The find dialog's own controls.
constexpr int kFindText = 0x480;
constexpr int kFindUp = 0x420;

// One deleted item of the test's store: deleted ageDays ago, its record giving sizeBytes.
struct StoreItem {
    const char16_t* name;
    int ageDays;
    std::uint64_t sizeBytes;
    bool folder = false;
    bool record = true;
};

// Sizes in KB as the list shows them: 1,465, 2, 5, 1, 1 and the record-less file's own 1.
const std::vector<StoreItem> kStore = {
    {.name = u"旧报告.docx", .ageDays = 400, .sizeBytes = 1'500'000},
    {.name = u"notes.txt", .ageDays = 90, .sizeBytes = 2048},
    {.name = u"照片", .ageDays = 45, .sizeBytes = 5000, .folder = true},
    {.name = u"a.txt", .ageDays = 20, .sizeBytes = 10},
    {.name = u"report-final.pdf", .ageDays = 2, .sizeBytes = 100},
    {.name = u"broken.txt", .ageDays = 0, .sizeBytes = 700, .record = false},
};

std::uint64_t FileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

struct MarkSearch {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<MarkSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.process || GetPropW(window, L"VarneloMainWindow") == nullptr) return TRUE;
    search.found = window;
    return FALSE;
}

SYSTEMTIME LocalDaysAgo(int days) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const year_month_day date{local_days{year{now.wYear} / month{now.wMonth} / day{now.wDay}} -
                              std::chrono::days{days}};
    SYSTEMTIME result{};
    result.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    result.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    result.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    return result;
}

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Which of the system's message icons a message box shows: its icon's pixels on the screen
// are compared with each one drawn here over the same background. (An icon's handle means
// nothing in another process.)
const wchar_t* ShownIcon(HWND box) {
    HWND icon = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr && icon == nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (test::ClassOf(child) == L"Static" &&
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            icon = child;
    }
    if (icon == nullptr) return L"none";
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::this_thread::sleep_for(milliseconds(500));
    RECT r;
    GetWindowRect(icon, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const HDC screen = GetDC(nullptr);
    const auto pixels = [&](const std::function<void(HDC)>& paint) {
        const HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        paint(memory);
        GdiFlush();
        const auto* first = static_cast<const std::uint32_t*>(bits);
        std::vector<std::uint32_t> copy(first, first + std::size_t(width) * std::size_t(height));
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return copy;
    };
    const std::vector<std::uint32_t> shown =
        pixels([&](HDC dc) { BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY); });
    const wchar_t* best = L"none";
    std::size_t fewest = shown.size() / 10;  // beyond a tenth unlike, it is none of them
    for (const auto& [name, id] :
         {std::pair{L"information", IDI_INFORMATION}, std::pair{L"warning", IDI_WARNING},
          std::pair{L"error", IDI_ERROR}}) {
        const std::vector<std::uint32_t> drawn = pixels([&](HDC dc) {
            const HBRUSH background = CreateSolidBrush(shown[0] & 0xFFFFFF);
            const RECT all{0, 0, width, height};
            FillRect(dc, &all, background);
            DeleteObject(background);
            DrawIconEx(dc, 0, 0, LoadIconW(nullptr, id), width, height, 0, nullptr, DI_NORMAL);
        });
        std::size_t unlike = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            unlike += (shown[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF);
        if (unlike < fewest) {
            fewest = unlike;
            best = name;
        }
    }
    ReleaseDC(nullptr, screen);
    return best;
}

// A control's place in its dialog's client area.
RECT PlaceIn(HWND dialog, HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Each test starts the program on a store of its own and closes it at the end: it must then
// end with exit code 0.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string sid = DefaultRecycleRoots().userSid;
        ASSERT_TRUE(sid.starts_with("S-1-5-")) << sid;
        volume_ = sandbox_.root() / "C";
        volumes_ = {volume_};
        store_ = volume_ / "$Recycle.Bin" / Widen(sid);
        // Where the items were deleted from: inside the sandbox, so that a restore stays there.
        documents_ = volume_ / "Users" / "me" / "Documents";
        fs::create_directories(documents_);
        WriteStore();
        sandbox_.UseVolumes(volumes_);
        Start();
    }

    // The store the program starts on.
    virtual void WriteStore() {
        const std::uint64_t now = FileTimeNow();
        for (std::size_t i = 0; i < kStore.size(); ++i) {
            const StoreItem& item = kStore[i];
            const std::wstring name(item.name,
                                    item.name + std::char_traits<char16_t>::length(item.name));
            const std::wstring id = L"VT" + std::to_wstring(i);
            const std::size_t dot = name.rfind(L'.');
            const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
            const fs::path entry = store_ / (L"$R" + id + extension);
            if (item.folder) {
                StoreSandbox::WriteFile(entry / "sub" / "x.bin", std::string(3000, 'x'));
            } else {
                StoreSandbox::WriteFile(entry, std::string(item.record ? 16 : item.sizeBytes, 'y'));
            }
            if (!item.record) continue;
            const std::uint64_t deleted =
                now - static_cast<std::uint64_t>(item.ageDays) * 864'000'000'000ULL;
            const std::wstring original = (documents_ / name).wstring();
            StoreSandbox::WriteFile(
                store_ / (L"$I" + id + extension),
                test::RecordVersion2(item.sizeBytes, deleted,
                                     std::u16string(original.begin(), original.end())));
        }
    }

    void TearDown() override {
        if (process_.hProcess == nullptr) return;
        if (main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end when its window was closed";
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        DWORD code = 1;
        GetExitCodeProcess(process_.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    void Start() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const std::wstring program = ProgramPath();
        ASSERT_TRUE(CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process_))
            << "cannot start the program, error " << GetLastError();
        MarkSearch search{process_.dwProcessId};
        ASSERT_TRUE(WaitFor([&] {
            EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr && IsWindowVisible(search.found);
        })) << "no main window";
        main_ = search.found;
        list_ = Child(main_, WC_LISTVIEWW);
        ASSERT_NE(list_, nullptr);
        const std::vector<HWND> panelLabels =
            Children(Child(main_, L"VarneloInfoPanel"), L"Static");
        ASSERT_EQ(panelLabels.size(), 5u);
        lblTotal_ = panelLabels[2];
        lblTotalSpace_ = panelLabels[4];
    }

    HWND Button(const wchar_t* text) const {
        const HWND button = Child(main_, L"Button", text);
        EXPECT_NE(button, nullptr) << Narrow(text);
        return button;
    }

    std::vector<std::vector<std::wstring>> Rows() const {
        return ListRows(process_.hProcess, list_, 6);
    }

    // The message box the program shows now: its text, after which it is closed.
    // The find dialog, of the same class, is not one.
    std::wstring AnswerMessage(const std::wstring& snapshot = {}, HWND findDialog = nullptr) {
        const HWND box = WaitForOwned(main_, L"#32770", findDialog);
        if (box == nullptr) return L"(no message box)";
        const std::wstring text = MessageText(box);
        if (!snapshot.empty()) Snapshot(box, snapshot);
        PressButton(box, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
        return text;
    }

    void ChooseDays(const wchar_t* days) {
        SendMessageW(Button(L"按天数：清除"), BM_CLICK, 0, 0);
        SendMessageW(Child(main_, WC_COMBOBOXW), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(days));
    }

    void ChooseDate(const SYSTEMTIME& date) {
        SendMessageW(Button(L"按日期：清除"), BM_CLICK, 0, 0);
        test::SetPickerValue(process_.hProcess, Child(main_, DATETIMEPICK_CLASSW), date);
    }

    // Selects a row as a click would; the state travels to the other process.
    void SelectListRow(int row) const {
        test::RemoteMemory remote(process_.hProcess, sizeof(LVITEMW));
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        remote.Write(&state, sizeof state);
        SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.address()));
    }

    int RowNamed(const std::wstring& name) const {
        const auto rows = Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i][0] == name) return static_cast<int>(i);
        }
        return -1;
    }

    // Opens the list's context menu from the keyboard and picks a command by its key.
    void ChooseFromMenu(wchar_t key) const {
        PostMessageW(list_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_), MAKELPARAM(-1, -1));
        HWND menu = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            return (menu = test::ProcessWindow(process_.dwProcessId, L"#32768")) != nullptr;
        }));
        PostMessageW(menu, WM_CHAR, key, 0);
    }

    static std::wstring Number(std::size_t i) {
        wchar_t text[16];
        std::swprintf(text, 16, L"%05zu", i);
        return text;
    }

    // Pairs $RL<n>.txt and $IL<n>.txt for item-<n>.txt, deleted 400 days ago, 2 KB each by
    // their records.
    void AddPairs(std::size_t count) const { AddPairs(store_, 0, count); }
    void AddPairs(const fs::path& store, std::size_t first, std::size_t count) const {
        const std::uint64_t deleted = FileTimeNow() - 400 * 864'000'000'000ULL;
        for (std::size_t i = first; i < first + count; ++i) {
            const std::wstring original = (documents_ / (L"item-" + Number(i) + L".txt")).wstring();
            StoreSandbox::WriteFile(store / (L"$RL" + Number(i) + L".txt"), "y");
            StoreSandbox::WriteFile(
                store / (L"$IL" + Number(i) + L".txt"),
                test::RecordVersion2(2048, deleted,
                                     std::u16string(original.begin(), original.end())));
        }
    }

    // Starts the program again, beside the one under test; gives the later one's exit code.
    static DWORD StartAgain() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION second{};
        const std::wstring program = ProgramPath();
        if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &second))
            return GetLastError();
        EXPECT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeProcess(second.hProcess, &code);
        CloseHandle(second.hThread);
        CloseHandle(second.hProcess);
        return code;
    }

    bool Exists(const fs::path& path) const {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    StoreSandbox sandbox_;
    fs::path volume_;
    std::vector<fs::path> volumes_;  // the program's drives
    fs::path store_;
    fs::path documents_;
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
    HWND list_ = nullptr;
    HWND lblTotal_ = nullptr;
    HWND lblTotalSpace_ = nullptr;
};

TEST_F(ProgramTest, StartsWithTheStoreListedCountedAndTheLayoutsDefaults) {
    EXPECT_EQ(Text(main_), L"Varnelo");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), kStore.size());
    // Folders first, then by name.
    EXPECT_EQ(rows[0][0], L"照片");
    EXPECT_EQ(rows[0][1], documents_.wstring());
    for (const auto& row : rows) {
        EXPECT_EQ(row[2].empty(), row[0] == L"$RVT5.txt") << Narrow(row[0]);
        if (row[0] == L"旧报告.docx") {
            EXPECT_EQ(row[3], L"1,465 KB");
        }
    }
    // The totals were counted before the window showed: every row selected in turn.
    EXPECT_EQ(Text(lblTotal_), L"6个");
    EXPECT_EQ(Text(lblTotalSpace_), L"1,475KB");
    EXPECT_EQ(SelectedRow(list_), static_cast<int>(rows.size()) - 1);

    EXPECT_TRUE(IsChecked(Button(L"按日期：清除")));
    EXPECT_FALSE(IsChecked(Button(L"按天数：清除")));
    const HWND days = Child(main_, WC_COMBOBOXW);
    EXPECT_EQ(Text(days), L"60");
    Snapshot(main_, L"main-window");
    // What is typed is the days text, never a new choice.
    SendMessageW(days, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"7"));
    PostMessageW(Child(days, WC_EDITW), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(Child(days, WC_EDITW), WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(WaitFor([&] { return Text(days) == L"7"; }));
    EXPECT_EQ(SendMessageW(days, CB_GETCOUNT, 0, 0), 5);
    // Drawn for the monitor's DPI, not scaled up by the system.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(main_)),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    const SYSTEMTIME picked =
        test::PickerValue(process_.hProcess, Child(main_, DATETIMEPICK_CLASSW));
    const SYSTEMTIME expected = LocalDaysAgo(60);
    EXPECT_EQ(
        std::tie(picked.wYear, picked.wMonth, picked.wDay, picked.wHour, picked.wMinute),
        std::tie(expected.wYear, expected.wMonth, expected.wDay, expected.wHour, expected.wMinute));
}

TEST_F(ProgramTest, TabReachesEveryControlInTheLayoutsOrder) {
    const std::vector<std::wstring> expected = {
        L"Button:分析",         L"Button:清除", L"Button:按日期：清除", L"SysDateTimePick32:",
        L"Button:按天数：清除", L"ComboBox:60", L"Button:搜索",         L"SysLink:",
        L"SysListView32:"};
    std::vector<std::wstring> order;
    HWND control = Button(L"分析");
    for (std::size_t i = 0; i < expected.size() && control != nullptr; ++i) {
        const std::wstring className = test::ClassOf(control);
        const bool captioned = className == L"Button" || className == L"ComboBox";
        order.push_back(className + L":" + (captioned ? Text(control) : L""));
        control = GetNextDlgTabItem(main_, control, FALSE);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(control, Button(L"分析")) << "Tab goes round";
}

TEST_F(ProgramTest, AnalyseReportsTheOldItemsByDaysAndByDate) {
    const SYSTEMTIME hundredDaysAgo = LocalDaysAgo(100);
    wchar_t dateText[32];
    std::swprintf(dateText, 32, L"%d/%d/%d", hundredDaysAgo.wYear, hundredDaysAgo.wMonth,
                  hundredDaysAgo.wDay);
    // The item without a record has no date to tell its age by.
    const std::wstring skipped = L"\r\n跳过无法识别的项目：1项";
    struct Case {
        const wchar_t* days;  // null: by date, a hundred days ago
        std::wstring report;
        std::wstring oldLegend;
        std::wstring restLegend;
    };
    const Case cases[] = {
        {L"30", L"回收站中有 30 天前删除文件或文件夹：3项\r\n合计占用空间：1,472KB",
         L"1,472KB  指定时间前删除文件占用空间", L"3KB  其它时间删除文件占用空间"},
        {L" 60", L"回收站中有  60 天前删除文件或文件夹：2项\r\n合计占用空间：1,467KB",
         L"1,467KB  指定时间前删除文件占用空间", L"8KB  其它时间删除文件占用空间"},
        {L"1000", L"回收站中有 1000 天前删除文件或文件夹：0项\r\n合计占用空间：0KB",
         L"0KB  指定时间前删除文件占用空间", L"1,475KB  其它时间删除文件占用空间"},
        {nullptr,
         std::wstring(L"回收站中有 ") + dateText +
             L" 前删除文件或文件夹：1项\r\n合计占用空间：1,465KB",
         L"1,465KB  指定时间前删除文件占用空间", L"10KB  其它时间删除文件占用空间"},
    };
    // A row no walk matches, chosen as by the user.
    SelectListRow(RowNamed(L"a.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days == nullptr ? "by date" : Narrow(c.days));
        if (c.days != nullptr)
            ChooseDays(c.days);
        else
            ChooseDate(hundredDaysAgo);
        Click(Button(L"分析"));
        const HWND dialog = WaitForOwned(main_, L"VarneloAnalyze");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog), L"Varnelo - 分析");
        EXPECT_EQ(Text(Child(dialog, L"Static")), c.report + skipped);
        const std::wstring chart = Text(Child(dialog, L"VarneloPieChart"));
        EXPECT_NE(chart.find(c.oldLegend), std::wstring::npos) << Narrow(chart);
        EXPECT_NE(chart.find(c.restLegend), std::wstring::npos) << Narrow(chart);
        if (c.days != nullptr && std::wstring(c.days) == L"30") Snapshot(dialog, L"analysis");
        PressButton(dialog, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    }
    // The walks selected their old items in turn: the last one stays, the only row selected.
    EXPECT_EQ(SelectedRow(list_), RowNamed(L"旧报告.docx"));
    EXPECT_EQ(ListView_GetSelectedCount(list_), 1u);
}

// A store that starts empty and is written anew for each analysis of a chart test.
class AnalysisChartTest : public ProgramTest {
  protected:
    void WriteStore() override { fs::create_directories(store_); }

    // One old item of oldKb and one new of newKb, either left out when 0; then read again.
    void Refill(std::uint64_t oldKb, std::uint64_t newKb, const std::wstring& count) {
        sandbox_.RequireInside(store_);
        for (const auto& entry : fs::directory_iterator(store_)) fs::remove_all(entry.path());
        const std::uint64_t now = FileTimeNow();
        const struct {
            std::uint64_t kb;
            int ageDays;
            const wchar_t* id;
        } items[] = {{oldKb, 400, L"OLD"}, {newKb, 2, L"NEW"}};
        for (const auto& item : items) {
            if (item.kb == 0) continue;
            const std::wstring original =
                (documents_ / (std::wstring(item.id) + L".bin")).wstring();
            StoreSandbox::WriteFile(store_ / (L"$R" + std::wstring(item.id) + L".bin"), "y");
            StoreSandbox::WriteFile(
                store_ / (L"$I" + std::wstring(item.id) + L".bin"),
                test::RecordVersion2(
                    item.kb * 1024,
                    now - static_cast<std::uint64_t>(item.ageDays) * 864'000'000'000ULL,
                    std::u16string(original.begin(), original.end())));
        }
        PostMessageW(list_, WM_KEYDOWN, VK_F5, 0);
        ASSERT_TRUE(WaitFor([&] { return Text(lblTotal_) == count; })) << Narrow(Text(lblTotal_));
    }
};

TEST_F(AnalysisChartTest, EveryShareHasItsMarkAndLegendLine) {
    struct Case {
        const wchar_t* name;
        std::uint64_t oldKb;
        std::uint64_t newKb;
        const wchar_t* count;
        std::vector<std::wstring> shown;  // legend line and mark of each slice
    };
    const Case cases[] = {
        {L"analysis-ordinary",
         3322,
         26,
         L"2个",
         {L"3,322KB  指定时间前删除文件占用空间：99.22 %",
          L"26KB  其它时间删除文件占用空间：0.78 %"}},
        {L"analysis-99.95",
         1999,
         1,
         L"2个",
         {L"1,999KB  指定时间前删除文件占用空间：99.95 %",
          L"1KB  其它时间删除文件占用空间：0.05 %"}},
        {L"analysis-0.05",
         1,
         1999,
         L"2个",
         {L"1KB  指定时间前删除文件占用空间：0.05 %",
          L"1,999KB  其它时间删除文件占用空间：99.95 %"}},
        {L"analysis-empty",
         0,
         0,
         L"0个",
         {L"0KB  指定时间前删除文件占用空间：0 %", L"0KB  其它时间删除文件占用空间：0 %"}},
        {L"analysis-largest",
         4'503'599'627'370'496,
         1,
         L"2个",
         {L"4,503,599,627,370,496KB  指定时间前删除文件占用空间：100 %",
          L"1KB  其它时间删除文件占用空间：0 %"}},
    };
    ChooseDays(L"30");
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        Refill(c.oldKb, c.newKb, c.count);
        Click(Button(L"分析"));
        const HWND dialog = WaitForOwned(main_, L"VarneloAnalyze");
        ASSERT_NE(dialog, nullptr);
        const std::wstring chart = Text(Child(dialog, L"VarneloPieChart"));
        for (const std::wstring& line : c.shown)
            EXPECT_NE(chart.find(line), std::wstring::npos) << Narrow(chart);
        Snapshot(dialog, c.name);
        PressButton(dialog, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    }

    // A report too wide for a line: the dialog breaks it, and a count keeps its "项".
    ChooseDays(L"00000000000000000030");
    Click(Button(L"分析"));
    const HWND dialog = WaitForOwned(main_, L"VarneloAnalyze");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(Child(dialog, L"Static")),
              L"回收站中有 00000000000000000030 "
              L"天前删除文件或文件夹：1项\r\n合计占用空间：4,503,599,627,370,496KB");
    Snapshot(dialog, L"analysis-long-report");
    PressButton(dialog, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
}

TEST_F(ProgramTest, AFailureIsShownWithItsFullStopAndChangesNothing) {
    const int selected = SelectedRow(list_);
    ChooseDays(L"abc");
    Click(Button(L"分析"));
    EXPECT_EQ(AnswerMessage(L"error"), L"'abc' is not a valid integer value.");
    EXPECT_EQ(SelectedRow(list_), selected);
    EXPECT_EQ(OwnedWindow(main_, L"VarneloAnalyze"), nullptr);
}

TEST_F(ProgramTest, SearchWalksDownAndUpAndSaysWhenItEnds) {
    const auto rows = Rows();
    std::vector<int> hits;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[std::size_t(i)][0].find(L".txt") != std::wstring::npos) hits.push_back(i);
    }
    ASSERT_EQ(hits.size(), 3u);

    Click(Button(L"搜索"));
    const HWND find = WaitForOwned(main_, L"#32770");
    ASSERT_NE(find, nullptr);
    // Only what the search reads: no match-case or whole-word box, and no empty band where
    // they would be. The direction group closes the dialog's foot.
    EXPECT_EQ(GetDlgItem(find, chx1), nullptr);
    EXPECT_EQ(GetDlgItem(find, chx2), nullptr);
    RECT client;
    GetClientRect(find, &client);
    const RECT group = PlaceIn(find, GetDlgItem(find, grp1));
    EXPECT_LT(client.bottom - group.bottom, (group.bottom - group.top) / 2);
    for (const int id : {kFindText, kFindUp, rad2, IDOK, IDCANCEL}) {
        const RECT place = PlaceIn(find, GetDlgItem(find, id));
        EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right &&
                    place.bottom <= client.bottom)
            << id;
    }
    SendMessageW(GetDlgItem(find, kFindText), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L".txt"));
    for (const int hit : hits) {
        PressButton(find, IDOK);
        EXPECT_TRUE(WaitFor([&] { return SelectedRow(list_) == hit; })) << hit;
    }
    Snapshot(find, L"find-dialog");
    PressButton(find, IDOK);
    EXPECT_EQ(AnswerMessage(L"message-box", find), L"搜索结束！");
    // The end of the walk leaves the position: the same walk, the same message.
    PressButton(find, IDOK);
    EXPECT_EQ(AnswerMessage({}, find), L"搜索结束！");

    SendMessageW(GetDlgItem(find, kFindUp), BM_CLICK, 0, 0);
    PressButton(find, IDOK);
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(list_) == hits.back(); }));
    PressButton(find, IDOK);
    EXPECT_TRUE(WaitFor([&] { return SelectedRow(list_) == hits[1]; }));
    PressButton(find, IDCANCEL);
}

TEST_F(ProgramTest, AboutShowsTheVersionAndTheSupportLinkAndCloses) {
    for (int showing = 0; showing < 2; ++showing) {
        const HWND link = Child(main_, L"SysLink");
        PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        const HWND about = WaitForOwned(main_, L"VarneloAbout");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(Text(about), L"Varnelo");
        EXPECT_NE(Child(about, L"Static", L"Varnelo1.2"), nullptr);
        EXPECT_NE(Child(about, L"Static", L"技术支持："), nullptr);
        EXPECT_NE(Text(Child(about, L"SysLink")).find(Widen(VARNELO_SUPPORT_URL)),
                  std::wstring::npos);
        if (showing == 0) Snapshot(about, L"about");
        PressButton(about, IDOK);
        ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));
        EXPECT_TRUE(IsWindowEnabled(main_));
    }
}

TEST_F(ProgramTest, PropertiesShowTheSelectedRow) {
    const auto rows = Rows();
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    // Row 0 is the folder; LVM_SETITEMSTATE needs the state in the other process.
    test::RemoteMemory remote(process_.hProcess, sizeof(LVITEMW));
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    remote.Write(&state, sizeof state);
    SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(remote.address()));
    PostMessageW(list_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    const HWND properties = WaitForOwned(main_, L"VarneloProperties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(Text(properties), L"Varnelo - " + rows[0][0] + L" 属性");
    std::vector<std::wstring> values;
    for (const HWND field : Children(properties, L"Edit")) values.push_back(Text(field));
    EXPECT_EQ(values, (std::vector<std::wstring>{rows[0][0], rows[0][1], rows[0][2],
                                                 L"5 KB（5,000 字节）", rows[0][4]}));
    Snapshot(properties, L"properties");
    PressButton(properties, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(properties); }));
}

TEST_F(ProgramTest, ClearRemovesOnlyTheOldItemsByDaysThenByDate) {
    // The program deletes: it must see no store but the one inside this test's tree.
    wchar_t roots[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"VARNELO_VOLUME_ROOTS", roots, MAX_PATH);
    ASSERT_EQ(fs::path(roots), volume_);
    ASSERT_EQ(volume_.parent_path(), sandbox_.root());

    struct Case {
        const wchar_t* days;  // null: by date, thirty days ago
        std::vector<std::wstring> messages;
        std::vector<std::wstring> removed;  // ids of the pairs gone afterwards
        std::wstring count;
        std::wstring size;
    };
    // The item without a record has no date: it is no old item, and the reports say nothing
    // of it.
    const Case cases[] = {
        {L"60", {L"删除文件或文件夹：2项", L"释放空间：1467KB"}, {L"VT0", L"VT1"}, L"4个", L"8KB"},
        {nullptr, {L"删除文件或文件夹：1项", L"释放空间：5KB"}, {L"VT2"}, L"3个", L"3KB"},
    };
    std::vector<std::wstring> removed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days == nullptr ? "by date" : Narrow(c.days));
        if (c.days != nullptr)
            ChooseDays(c.days);
        else
            ChooseDate(LocalDaysAgo(30));
        Click(Button(L"清除"));
        for (const std::wstring& message : c.messages) EXPECT_EQ(AnswerMessage(), message);
        SendMessageW(main_, WM_NULL, 0, 0);  // whatever came after the reports has come
        EXPECT_EQ(OwnedWindow(main_, L"#32770"), nullptr) << "a box after the two reports";
        // Read again and counted again once the reports are closed.
        EXPECT_TRUE(WaitFor([&] { return Text(lblTotal_) == c.count; })) << Narrow(Text(lblTotal_));
        EXPECT_EQ(Text(lblTotalSpace_), c.size);
        EXPECT_EQ(Rows().size(), std::stoul(c.count));
        removed.insert(removed.end(), c.removed.begin(), c.removed.end());
        for (std::size_t i = 0; i < kStore.size(); ++i) {
            const std::wstring id = L"VT" + std::to_wstring(i);
            const bool gone = std::find(removed.begin(), removed.end(), id) != removed.end();
            bool entry = false;
            bool record = false;
            for (const auto& file : fs::directory_iterator(store_)) {
                const std::wstring name = file.path().filename().wstring();
                entry = entry || name.starts_with(L"$R" + id);
                record = record || name.starts_with(L"$I" + id);
            }
            EXPECT_EQ(entry, !gone) << Narrow(id);
            EXPECT_EQ(record, !gone && kStore[i].record) << Narrow(id);
        }
    }
}

// varnelo-purge.exe, run on a copy of the store taken just before the window's 清除 with the
// same cutoff, clears the same items and prints the window's messages, one a line.
TEST_F(ProgramTest, ThePurgeCommandClearsWhatTheWindowClears) {
    const fs::path twinVolume = sandbox_.root() / "T";
    const fs::path twinStore = twinVolume / store_.lexically_relative(volume_);
    struct Case {
        const wchar_t* days;  // null: by date, thirty days ago
        std::vector<std::string> purgeArgs;
    };
    const SYSTEMTIME monthAgo = LocalDaysAgo(30);
    char monthAgoText[16];
    std::snprintf(monthAgoText, sizeof monthAgoText, "%04u-%02u-%02u", monthAgo.wYear,
                  monthAgo.wMonth, monthAgo.wDay);
    const Case cases[] = {
        {L"60", {"--days", "60"}},
        {nullptr, {"--before", monthAgoText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purgeArgs.back());
        sandbox_.RequireInside(twinVolume);
        fs::remove_all(twinVolume);
        fs::create_directories(twinStore.parent_path());
        fs::copy(store_, twinStore, fs::copy_options::recursive);

        const std::size_t before = std::distance(fs::directory_iterator(store_), {});
        if (c.days != nullptr)
            ChooseDays(c.days);
        else
            ChooseDate(monthAgo);
        Click(Button(L"清除"));
        // Both clears of this store report what they removed; the record-less item, no old
        // item, in neither.
        std::string windowMessages;
        for (int i = 0; i < 2; ++i) windowMessages += Narrow(AnswerMessage()) + "\n";
        const auto left = [](const fs::path& store) {
            std::set<std::wstring> names;
            for (const auto& entry : fs::directory_iterator(store))
                names.insert(entry.path().filename());
            return names;
        };
        const std::set<std::wstring> windowLeft = left(store_);
        const auto entries =
            std::count_if(windowLeft.begin(), windowLeft.end(),
                          [](const std::wstring& n) { return n.starts_with(L"$R"); });
        // Read again once the reports are closed, before the next clear.
        EXPECT_TRUE(WaitFor([&] { return Text(lblTotal_) == std::to_wstring(entries) + L"个"; }));

        // The command sees only the copy; the window keeps its own list of drives.
        sandbox_.UseVolumes({twinVolume});
        std::vector<std::string> command = {
            Narrow(test::PathBesideTests(VARNELO_PURGE_FROM_TESTS))};
        command.insert(command.end(), c.purgeArgs.begin(), c.purgeArgs.end());
        const test::ToolRun purged = test::RunTool(command);
        sandbox_.UseVolumes(volumes_);
        EXPECT_EQ(purged.status, 0) << purged.err;
        EXPECT_EQ(purged.out, windowMessages);
        EXPECT_EQ(left(twinStore), windowLeft);
        EXPECT_LT(windowLeft.size(), before);
    }
}

// What the clear did not remove follows its two reports in one box, with the warning icon
// when an old item stayed in the Recycle Bin.
TEST_F(ProgramTest, AClearSaysInOneWarningWhatItLeft) {
    sandbox_.RequireInside(store_);
    // After the list was read: an old item is deleted anew under its name, another is taken
    // away by another program.
    fs::rename(store_ / L"$RVT1.txt", sandbox_.root() / L"aside");
    StoreSandbox::WriteFile(store_ / L"$RVT1.txt", "another");
    fs::remove(store_ / L"$RVT0.docx");
    fs::remove(store_ / L"$IVT0.docx");
    ChooseDays(L"30");
    Click(Button(L"清除"));
    const HWND first = WaitForOwned(main_, L"#32770");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(ShownIcon(first), L"information");
    EXPECT_EQ(AnswerMessage(), L"删除文件或文件夹：1项");
    EXPECT_EQ(AnswerMessage(), L"释放空间：5KB");
    const HWND box = WaitForOwned(main_, L"#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageText(box), L"已被其他程序移出回收站：1项\n未能删除文件或文件夹：1项");
    EXPECT_STREQ(ShownIcon(box), L"warning");
    Snapshot(box, L"clear-left-warning");
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitFor([&] { return Text(lblTotal_) == L"4个"; })) << Narrow(Text(lblTotal_));
    EXPECT_TRUE(Exists(store_ / L"$RVT1.txt"));
    EXPECT_TRUE(Exists(store_ / L"$IVT1.txt"));
    EXPECT_FALSE(Exists(store_ / L"$RVT2"));
}

// Enter on a focused push button presses it, as in a dialog, not only Space.
TEST_F(ProgramTest, EnterPressesTheFocusedButton) {
    const DWORD thread = GetWindowThreadProcessId(main_, nullptr);
    const auto focusAndEnter = [&](HWND button) {
        ASSERT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread, TRUE));
        SetFocus(button);
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
        GUITHREADINFO input{};
        input.cbSize = sizeof input;
        ASSERT_TRUE(
            WaitFor([&] { return GetGUIThreadInfo(thread, &input) && input.hwndFocus == button; }));
        PostMessageW(button, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(button, WM_KEYUP, VK_RETURN, 0);
    };
    focusAndEnter(Button(L"分析"));
    const HWND analysis = WaitForOwned(main_, L"VarneloAnalyze");
    ASSERT_NE(analysis, nullptr);
    PressButton(analysis, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(analysis); }));
    focusAndEnter(Button(L"搜索"));
    const HWND find = WaitForOwned(main_, L"#32770");
    ASSERT_NE(find, nullptr);
    PressButton(find, IDCANCEL);
}

// "3650" days shows whole, nothing of it scrolled out of the field.
TEST_F(ProgramTest, TheDaysBoxShowsFourDigits) {
    const HWND days = Child(main_, WC_COMBOBOXW);
    const HWND field = Child(days, WC_EDITW);
    ASSERT_NE(field, nullptr);
    SendMessageW(days, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3650"));
    SendMessageW(field, EM_SETSEL, 4, 4);
    SendMessageW(field, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(LOWORD(SendMessageW(field, EM_CHARFROMPOS, 0, MAKELPARAM(1, 1))), 0);
    RECT inside;
    GetClientRect(field, &inside);
    EXPECT_GE(GET_X_LPARAM(SendMessageW(field, EM_POSFROMCHAR, 0, 0)), 0);
    EXPECT_LT(GET_X_LPARAM(SendMessageW(field, EM_POSFROMCHAR, 3, 0)), inside.right);
    Snapshot(main_, L"main-window-3650-days");
}

// Made as small as it goes, the window still shows every control whole, the About link's
// text and the info panel's labels included.
TEST_F(ProgramTest, TheSmallestWindowKeepsEveryControlWhole) {
    SetWindowPos(main_, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const HWND panel = Child(main_, L"VarneloInfoPanel");
    for (const HWND parent : {main_, panel}) {
        RECT client;
        GetClientRect(parent, &client);
        EXPECT_GT(client.right, 1);
        for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child)) continue;
            const RECT place = PlaceIn(parent, child);
            EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right &&
                        place.bottom <= client.bottom)
                << Narrow(test::ClassOf(child) + L" " + Text(child));
        }
    }
    Snapshot(main_, L"main-window-smallest");
}

// A name the record gives with a line feed in it shows a mark in its place, in the list and
// in the properties.
TEST_F(ProgramTest, ANameWithALineFeedShowsAMark) {
    const std::wstring original = (documents_ / L"two\nlines.txt").wstring();
    StoreSandbox::WriteFile(store_ / L"$RVT9.txt", "z");
    StoreSandbox::WriteFile(
        store_ / L"$IVT9.txt",
        test::RecordVersion2(10, FileTimeNow(), std::u16string(original.begin(), original.end())));
    PostMessageW(list_, WM_KEYDOWN, VK_F5, 0);
    const std::wstring shown = L"two\uFFFDlines.txt";
    ASSERT_TRUE(WaitFor([&] { return RowNamed(shown) >= 0; }));
    SelectListRow(RowNamed(shown));
    PostMessageW(list_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    const HWND properties = WaitForOwned(main_, L"VarneloProperties");
    ASSERT_NE(properties, nullptr);
    const std::vector<HWND> fields = Children(properties, L"Edit");
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(Text(fields[0]), shown);
    PressButton(properties, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(properties); }));
}

TEST_F(ProgramTest, EnterOpensATrashedFolderAndBackspaceLeavesIt) {
    SelectListRow(RowNamed(L"照片"));
    PostMessageW(list_, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1 && Rows()[0][0] == L"sub"; }));
    EXPECT_EQ(Text(list_), L"回收站 › 照片");
    SelectListRow(0);
    PostMessageW(list_, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1 && Rows()[0][0] == L"x.bin"; }));
    EXPECT_EQ(Rows()[0][3], L"3 KB");
    PostMessageW(list_, WM_KEYDOWN, VK_BACK, 0);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == 1 && Rows()[0][0] == L"sub"; }));
    PostMessageW(list_, WM_KEYDOWN, VK_BACK, 0);
    ASSERT_TRUE(WaitFor([&] { return Rows().size() == kStore.size(); }));
    // Back where it came from: on the folder it left.
    EXPECT_EQ(SelectedRow(list_), RowNamed(L"照片"));
    EXPECT_EQ(Text(list_), L"回收站");
}

TEST_F(ProgramTest, TheListsMenuRestoresAnItemAndDeletesOneAfterAsking) {
    SelectListRow(RowNamed(L"a.txt"));
    ChooseFromMenu(L'e');
    ASSERT_TRUE(WaitFor([&] { return RowNamed(L"a.txt") < 0; }));
    EXPECT_TRUE(Exists(documents_ / "a.txt"));
    EXPECT_FALSE(Exists(store_ / "$RVT3.txt"));
    EXPECT_FALSE(Exists(store_ / "$IVT3.txt"));
    EXPECT_EQ(Text(lblTotal_), L"5个");

    SelectListRow(RowNamed(L"report-final.pdf"));
    ChooseFromMenu(L'd');
    const HWND question = WaitForOwned(main_, L"#32770");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(MessageText(question).starts_with(L"确实要永久删除“report-final.pdf”吗？"))
        << Narrow(MessageText(question));
    PressButton(question, IDYES);
    ASSERT_TRUE(WaitFor([&] { return RowNamed(L"report-final.pdf") < 0; }));
    EXPECT_FALSE(Exists(store_ / "$RVT4.pdf"));
    EXPECT_FALSE(Exists(store_ / "$IVT4.pdf"));
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(ProgramTest, ASecondStartHandsOverToTheFirst) {
    ShowWindow(main_, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main_); }));
    EXPECT_EQ(StartAgain(), 0u);
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(main_) && GetForegroundWindow() == main_; }));
}

// The main window comes forward, not the find dialog alone; the dialog, which it owns, stays
// above it.
TEST_F(ProgramTest, ASecondStartWhileTheFindDialogIsOpenBringsTheMainWindow) {
    Click(Button(L"搜索"));
    const HWND find = WaitForOwned(main_, L"#32770");
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == find; }));
    EXPECT_EQ(StartAgain(), 0u);
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }));
    EXPECT_TRUE(IsWindowVisible(find));
    PressButton(find, IDCANCEL);
}

// A store large enough that a clear of it outlasts the half second after which its progress
// dialog shows. (The totals and 分析 over it take milliseconds: they show no dialog, and their
// cancel is shown with the Qt form's clock.)
class LongWorkTest : public ProgramTest {
  protected:
    // Under Wine a clear of 4,000 pairs takes well over a second in the deletions alone.
    static constexpr std::size_t kPairs = 4000;

    void WriteStore() override { AddPairs(kPairs); }

    // The names of the items the store still holds, each with its record.
    std::vector<std::wstring> StoredNames() const {
        std::vector<std::wstring> names;
        for (const auto& file : fs::directory_iterator(store_)) {
            const std::wstring name = file.path().filename().wstring();
            if (!name.starts_with(L"$RL")) continue;
            EXPECT_TRUE(Exists(store_ / (L"$I" + name.substr(2)))) << Narrow(name);
            names.push_back(L"item-" + name.substr(3));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::wstring> ListedNames() const {
        std::vector<std::wstring> names;
        for (const auto& row : ListRows(process_.hProcess, list_, 1)) names.push_back(row[0]);
        return names;
    }
};

// A total in KB as the panel shows it, for totals under a million.
std::wstring PanelKb(std::size_t kb) {
    wchar_t text[32];
    if (kb < 1000)
        std::swprintf(text, 32, L"%zuKB", kb);
    else
        std::swprintf(text, 32, L"%zu,%03zuKB", kb / 1000, kb % 1000);
    return text;
}

// The walk's progress dialog while one runs, waited for; null when none came.
HWND ProgressDialogOf(HWND main) {
    const HWND dialog = test::WaitForOwned(main, L"VarneloProgress");
    EXPECT_NE(dialog, nullptr) << "no progress dialog";
    return dialog;
}

// How far the dialog says the walk has come, from its "done / total 项".
std::size_t DoneOf(HWND dialog) {
    const std::wstring text = Text(Child(dialog, L"Static"));
    const std::size_t line = text.find(L"\r\n");
    return line == std::wstring::npos ? 0 : std::wcstoul(text.c_str() + line + 2, nullptr, 10);
}

TEST_F(LongWorkTest, AClearCancelledReportsWhatWent) {
    // The program deletes: it must see no store but the one inside this test's tree.
    sandbox_.RequireInside(store_);
    ASSERT_TRUE(WaitFor([&] { return Text(lblTotal_) == std::to_wstring(kPairs) + L"个"; }));
    const std::vector<std::wstring> before = StoredNames();
    ASSERT_EQ(ListedNames(), before);

    ChooseDays(L"60");
    Click(Button(L"清除"));
    const HWND progress = ProgressDialogOf(main_);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(Text(progress), L"Varnelo");
    EXPECT_NE(Child(progress, L"Button", L"取消"), nullptr);
    EXPECT_NE(Child(progress, PROGRESS_CLASSW), nullptr);
    EXPECT_FALSE(IsWindowEnabled(main_));
    // Neither a close of the window nor a second start ends or starts anything meanwhile.
    PostMessageW(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(StartAgain(), 0u);
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == progress; }));
    ASSERT_TRUE(WaitFor([&] { return DoneOf(progress) > 0; }));
    const std::wstring status = Text(Child(progress, L"Static"));
    EXPECT_TRUE(status.starts_with(L"正在清除…\r\n")) << Narrow(status);
    EXPECT_TRUE(status.ends_with(L" / " + std::to_wstring(kPairs) + L" 项")) << Narrow(status);
    Snapshot(progress, L"progress");
    PressButton(progress, IDCANCEL);

    // The report tells what is really gone, which is the first rows of the list.
    const std::wstring count = AnswerMessage();
    ASSERT_TRUE(count.starts_with(L"删除文件或文件夹：")) << Narrow(count);
    const std::size_t removed = std::wcstoul(count.c_str() + 9, nullptr, 10);
    EXPECT_EQ(count, L"删除文件或文件夹：" + std::to_wstring(removed) + L"项");
    EXPECT_GT(removed, 0u);
    EXPECT_LT(removed, kPairs);
    EXPECT_EQ(AnswerMessage(), L"释放空间：" + std::to_wstring(2 * removed) + L"KB");
    EXPECT_EQ(AnswerMessage(), L"清除已取消，其余项目仍在回收站中");
    const std::vector<std::wstring> after = StoredNames();
    EXPECT_EQ(after,
              std::vector<std::wstring>(before.begin() + std::ptrdiff_t(removed), before.end()));
    // Then read again and counted again, as after any clear.
    EXPECT_TRUE(WaitFor([&] { return Text(lblTotal_) == std::to_wstring(after.size()) + L"个"; }))
        << Narrow(Text(lblTotal_));
    EXPECT_EQ(Text(lblTotalSpace_), PanelKb(2 * after.size()));
    EXPECT_EQ(ListedNames(), after);
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_TRUE(IsWindow(main_));
}

// The program's store of six items, and more drives with stores that are empty at the start:
// Wine makes a file the slower the more its folder holds, so the thousands of items that make
// a long reading are spread over many stores.
class ReadingTest : public ProgramTest {
  protected:
    static constexpr std::size_t kStores = 32;
    static constexpr std::size_t kPairsEach = 500;

    void WriteStore() override {
        ProgramTest::WriteStore();
        const std::string sid = DefaultRecycleRoots().userSid;
        for (std::size_t i = 0; i < kStores; ++i) {
            const fs::path volume = sandbox_.root() / (L"V" + std::to_wstring(i));
            fs::create_directories(volume / "$Recycle.Bin" / Widen(sid));
            volumes_.push_back(volume);
        }
    }
};

TEST_F(ReadingTest, AReadingCancelledKeepsTheListAndItsTotals) {
    const auto before = Rows();
    // Thousands of items more, which take the reading well past half a second even when
    // Wine reads an entry in a twentieth of a millisecond.
    const std::string sid = DefaultRecycleRoots().userSid;
    for (std::size_t i = 0; i < kStores; ++i)
        AddPairs(volumes_[i + 1] / "$Recycle.Bin" / Widen(sid), i * kPairsEach, kPairsEach);
    PostMessageW(list_, WM_KEYDOWN, VK_F5, 0);
    const HWND progress = ProgressDialogOf(main_);
    ASSERT_NE(progress, nullptr);
    const std::wstring status = Text(Child(progress, L"Static"));
    EXPECT_TRUE(status.starts_with(L"正在读取回收站…\r\n")) << Narrow(status);
    EXPECT_TRUE(status.ends_with(L" / 16006 项")) << Narrow(status);
    PressButton(progress, IDCANCEL);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(progress); }));
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(Text(lblTotal_), L"6个");
    EXPECT_EQ(Text(lblTotalSpace_), L"1,475KB");
}

}  // namespace
}  // namespace varnelo
