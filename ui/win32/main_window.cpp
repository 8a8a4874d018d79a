#include "ui/win32/main_window.h"

#include <algorithm>
#include <chrono>

#include "core/clear_session.h"
#include "core/date_text.h"
#include "core/handlers.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/shell_notice.h"
#include "platform/win/single_instance.h"
#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"
#include "ui/win32/about_dialog.h"
#include "ui/win32/analyze_dialog.h"
#include "ui/win32/message_box.h"
#include "ui/win32/progress_dialog.h"
#include "ui/win32/resources.h"

namespace varnelo {

namespace {

// The list keeps at least this much when the window is made small.
constexpr int kSmallestListHeight = 120;

// The push buttons' ids, by which the window names the focused one its default: Enter then
// presses it, as in a dialog.
enum ButtonId : int { kAnalyseId = 101, kDeleteId, kSeekId };
// The info panel's and the list's distance from the edges of their group box.
constexpr int kGroupInset = 6;

const wchar_t kPanelClass[] = L"VarneloInfoPanel";

// The info panel: white, with a lowered edge, its labels on white.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) {
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterPanelClass() {
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), kPanelClass, &panel)) return;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = GetModuleHandleW(nullptr);
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

Day Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    using namespace std::chrono;
    return local_days{year{now.wYear} / month{now.wMonth} / day{now.wDay}};
}

SYSTEMTIME ToSystemTime(Day d) {
    const std::chrono::year_month_day date{d};
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    return time;
}

// The locale's short date with its year made four-digit, in Windows' picture letters.
std::wstring PickerFormat() {
    wchar_t picture[80] = L"";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80);
    return Widen(FourDigitYearPattern(Narrow(picture)));
}

std::wstring DateText(const SYSTEMTIME& date, const std::wstring& picture) {
    wchar_t text[80] = L"";
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &date, picture.c_str(), text, 80, nullptr);
    return text;
}

bool IsChecked(const Control& button) {
    return SendMessageW(button.hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

TForm1::TForm1() {
    RegisterPanelClass();
    CreateWnd({.className = L"VarneloForm", .title = L"TForm1", .style = WS_OVERLAPPEDWINDOW});
    const HWND self = hwnd();
    const UINT dpi = Dpi();

    // Made in the order in which Tab reaches them; a label just before the field it names,
    // which takes its accessible name from it.
    GroupBox1.Create(
        {.parent = self, .className = WC_BUTTONW, .style = BS_GROUPBOX, .text = L"安全清理回收站"});
    BtnAnalyse.Create({.parent = self,
                       .className = WC_BUTTONW,
                       .style = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                       .text = L"分析",
                       .id = kAnalyseId});
    BtnDelete.Create({.parent = self,
                      .className = WC_BUTTONW,
                      .style = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                      .text = L"清除",
                      .id = kDeleteId});
    RbDate.Create({.parent = self,
                   .className = WC_BUTTONW,
                   .style = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                   .text = L"按日期：清除"});
    Label1.Create({.parent = self,
                   .className = WC_STATICW,
                   .style = SS_LEFT | SS_NOPREFIX,
                   .text = L"之前删除到回收站的文件"});
    DtCeil.Create({.parent = self,
                   .className = DATETIMEPICK_CLASSW,
                   .style = DTS_SHORTDATEFORMAT | WS_TABSTOP | WS_GROUP});
    RbDays.Create({.parent = self,
                   .className = WC_BUTTONW,
                   .style = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP,
                   .text = L"按天数：清除"});
    Label2.Create({.parent = self,
                   .className = WC_STATICW,
                   .style = SS_LEFT | SS_NOPREFIX,
                   .text = L"天之前删除到回收站中的文件"});
    CmbDays.Create({.parent = self,
                    .className = WC_COMBOBOXW,
                    .style = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP});
    BtnSeek.Create({.parent = self,
                    .className = WC_BUTTONW,
                    .style = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
                    .text = L"搜索",
                    .id = kSeekId});
    lblAbout.Create({.parent = self,
                     .className = WC_LINK,
                     .style = WS_TABSTOP | WS_GROUP,
                     .text = L"<a>关于\"Varnelo\"</a>"});
    GroupBox2.Create(
        {.parent = self, .className = WC_BUTTONW, .style = BS_GROUPBOX, .text = L"回收站"});
    ShellListView1.Create(self);
    SetWindowLongPtrW(ShellListView1.hwnd(), GWL_STYLE,
                      GetWindowLongPtrW(ShellListView1.hwnd(), GWL_STYLE) | WS_GROUP);
    Panel1.Create({.parent = self, .className = kPanelClass, .exStyle = WS_EX_STATICEDGE});
    Image1.Create({.parent = Panel1.hwnd(),
                   .className = WC_STATICW,
                   .style = SS_ICON | SS_REALSIZECONTROL,
                   .text = L"回收站图标"});
    Label3.Create({.parent = Panel1.hwnd(),
                   .className = WC_STATICW,
                   .style = SS_LEFT | SS_NOPREFIX,
                   .text = L"回收站中已删除文件、文件夹共："});
    lblTotal.Create({.parent = Panel1.hwnd(),
                     .className = WC_STATICW,
                     .style = SS_LEFT | SS_NOPREFIX,
                     .text = L"lblTotal"});
    Label4.Create({.parent = Panel1.hwnd(),
                   .className = WC_STATICW,
                   .style = SS_LEFT | SS_NOPREFIX,
                   .text = L"合计占用空间："});
    lblTotalSpace.Create({.parent = Panel1.hwnd(),
                          .className = WC_STATICW,
                          .style = SS_LEFT | SS_NOPREFIX,
                          .text = L"lblTotalSpace"});

    SendMessageW(RbDate.hwnd(), BM_SETCHECK, BST_CHECKED, 0);
    // The two radio buttons are apart in the tab order, so each unchecks the other.
    RbDate.onClick = [this] { SendMessageW(RbDays.hwnd(), BM_SETCHECK, BST_UNCHECKED, 0); };
    RbDays.onClick = [this] { SendMessageW(RbDate.hwnd(), BM_SETCHECK, BST_UNCHECKED, 0); };
    pickerFormat_ = PickerFormat();
    DateTime_SetFormat(DtCeil.hwnd(), pickerFormat_.c_str());
    for (const wchar_t* days : {L"10", L"15", L"30", L"60", L"180"})
        SendMessageW(CmbDays.hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(days));
    CmbDays.SetText(L"60");

    BtnAnalyse.onClick = [this] { BtnAnalyseClick(); };
    BtnDelete.onClick = [this] { BtnDeleteClick(); };
    BtnSeek.onClick = [this] { BtnSeekClick(); };
    lblAbout.onClick = [this] { lblAboutClick(); };
    // Every filling is recounted, so the totals always belong to the list on view.
    ShellListView1.onFilled = [this] { RefreshSum(); };

    // The layout's places, in the order each row or column is read.
    const MainWindowLayout& layout = kMainWindowLayout;
    dateRow_ = {{&RbDate, layout.RbDate},       {&DtCeil, layout.DtCeil},
                {&Label1, layout.Label1},       {&BtnAnalyse, layout.BtnAnalyse},
                {&BtnDelete, layout.BtnDelete}, {&BtnSeek, layout.BtnSeek}};
    daysRow_ = {{&RbDays, layout.RbDays},
                {&CmbDays, layout.CmbDays},
                {&Label2, layout.Label2},
                {&lblAbout, layout.lblAbout}};
    panelColumn_ = {{&Image1, layout.Image1},
                    {&Label3, layout.Label3},
                    {&lblTotal, layout.lblTotal},
                    {&Label4, layout.Label4},
                    {&lblTotalSpace, layout.lblTotalSpace}};

    RECT frame{0, 0, Scale(kMainWindowLayout.clientWidth, dpi),
               Scale(kMainWindowLayout.clientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, dpi);
    SetWindowPos(self, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyFont();
    FormCreate();
}

void TForm1::ApplyFont() {
    const UINT dpi = Dpi();
    font_ = MessageFont(dpi);
    for (Control* control :
         {&GroupBox1, &GroupBox2, &BtnAnalyse, &BtnDelete, &RbDate, &DtCeil, &Label1, &RbDays,
          &CmbDays, &Label2, static_cast<Control*>(&ShellListView1), &lblAbout, &Label3, &lblTotal,
          &Label4, &lblTotalSpace, &BtnSeek})
        control->SetFont(font_.get());
    const int iconSize = Scale(32, dpi);
    icon_ = UniqueIcon(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kApplicationIcon),
                                      IMAGE_ICON, iconSize, iconSize, 0)));
    SendMessageW(Image1.hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon_.get()), 0);
    ShellListView1.FitColumns(font_.get(), dpi);
    Relayout();
}

std::vector<FixedSlot> TForm1::Measure(
    const std::vector<std::pair<Control*, LayoutBox>>& slots) const {
    const UINT dpi = Dpi();
    const HFONT font = font_.get();
    const int line = TextExtent(font, L"国").cy;
    std::vector<FixedSlot> measured;
    for (const auto& [control, layout] : slots) {
        Extent need{0, line};
        const std::wstring text = WindowText(control->hwnd());
        if (control == &RbDate || control == &RbDays) {
            const int box = GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi);
            need.cx = box + Scale(6, dpi) + TextExtent(font, text).cx;
            need.cy = std::max(line, box);
        } else if (control == &BtnAnalyse || control == &BtnDelete || control == &BtnSeek) {
            need = {TextExtent(font, text).cx + Scale(16, dpi), line + Scale(8, dpi)};
        } else if (control == &DtCeil) {
            // The widest date the picker can show, beside its drop-down button.
            const SYSTEMTIME widest{2000, 12, 0, 28, 0, 0, 0, 0};
            need = {TextExtent(font, DateText(widest, pickerFormat_)).cx +
                        GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + Scale(10, dpi),
                    line + Scale(6, dpi)};
        } else if (control == &CmbDays) {
            // Four digits, "3650" days among them, whatever the font's digits.
            int digit = 0;
            for (const wchar_t* d : {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"})
                digit = std::max(digit, TextExtent(font, d).cx);
            need = {
                4 * digit + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + Scale(10, dpi),
                static_cast<int>(SendMessageW(CmbDays.hwnd(), CB_GETITEMHEIGHT, WPARAM(-1), 0)) +
                    Scale(6, dpi)};
        } else if (control == &lblAbout) {
            need = TextExtent(font, L"关于\"Varnelo\"");
        } else if (control == &Image1) {
            need = {Scale(32, dpi), Scale(32, dpi)};
        } else if (control == &Label3) {
            need = {Scale(layout.width, dpi),
                    WrappedTextHeight(font, text, Scale(layout.width, dpi))};
        } else {
            need = TextExtent(font, text);
        }
        const bool label = control == &Label1 || control == &Label2 || control == &lblAbout ||
                           control == &Label3 || control == &lblTotal || control == &Label4 ||
                           control == &lblTotalSpace;
        measured.push_back({.layout = layout,
                            .neededWidth = Unscale(need.cx, dpi),
                            .neededHeight = Unscale(need.cy, dpi),
                            .label = label,
                            .centred = control == &lblAbout});
    }
    return measured;
}

void TForm1::Relayout() {
    if (font_.get() == nullptr) return;
    const UINT dpi = Dpi();
    const MainWindowPlaces places =
        PlaceMainWindow(Measure(dateRow_), Measure(daysRow_), Measure(panelColumn_));
    RECT client;
    GetClientRect(hwnd(), &client);
    const int width = client.right;
    const int height = client.bottom;
    const int clearingHeight = Scale(places.clearingGroupHeight, dpi);
    const POINT clearing{0, height - clearingHeight};
    SetWindowPos(GroupBox1.hwnd(), nullptr, 0, clearing.y, width, clearingHeight, SWP_NOZORDER);
    const auto place = [&](const std::vector<std::pair<Control*, LayoutBox>>& slots,
                           const PlacedControls& placed, POINT origin) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            slots[i].first->Place(placed.boxes[i], dpi, origin);
    };
    place(dateRow_, places.dateRow, clearing);
    place(daysRow_, places.daysRow, clearing);
    // A combo box's height takes in its drop-down list.
    const LayoutBox& days = places.daysRow.boxes[1];
    const int item = static_cast<int>(SendMessageW(CmbDays.hwnd(), CB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(CmbDays.hwnd(), nullptr, 0, 0, Scale(days.width, dpi),
                 Scale(days.height, dpi) + 6 * item, SWP_NOMOVE | SWP_NOZORDER);

    const int listGroupHeight = std::max(0, height - clearingHeight);
    SetWindowPos(GroupBox2.hwnd(), nullptr, 0, 0, width, listGroupHeight, SWP_NOZORDER);
    const int inset = Scale(kGroupInset, dpi);
    const int top = TextExtent(font_.get(), L"回收站").cy + Scale(2, dpi);
    const int innerHeight = std::max(0, listGroupHeight - top - inset);
    const int panelWidth = Scale(places.panelWidth, dpi);
    SetWindowPos(Panel1.hwnd(), nullptr, inset, top, panelWidth, innerHeight, SWP_NOZORDER);
    place(panelColumn_, places.panelColumn, {0, 0});
    SetWindowPos(ShellListView1.hwnd(), nullptr, inset + panelWidth, top,
                 std::max(0, width - 2 * inset - panelWidth), innerHeight, SWP_NOZORDER);

    minimumClientWidth_ = Scale(places.minimumWidth, dpi);
    minimumClientHeight_ =
        clearingHeight + top + inset +
        std::max(Scale(kSmallestListHeight, dpi), Scale(places.smallestPanelHeight, dpi));
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == FindDialog::FindDialogMessage()) {
        if (FindDialog1.FindNextPressed(lParam)) FindDialog1Find();
        return 0;
    }
    switch (message) {
        case WM_SIZE:
            Relayout();
            return 0;
        case DM_GETDEFID:
            // IsDialogMessage asks on Enter: the focused push button is the default one.
            if (const int id = GetDlgCtrlID(GetFocus());
                id == kAnalyseId || id == kDeleteId || id == kSeekId)
                return MAKELRESULT(id, DC_HASDEFID);
            return 0;
        case WM_GETMINMAXINFO: {
            RECT frame{0, 0, minimumClientWidth_, minimumClientHeight_};
            AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT,
                                     Dpi());
            auto& limits = *reinterpret_cast<MINMAXINFO*>(lParam);
            limits.ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return 0;
        }
        case WM_DPICHANGED: {
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top,
                         suggested.right - suggested.left, suggested.bottom - suggested.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyFont();
            return 0;
        }
        case WM_CLOSE:
            // A walk goes on over the window's rows: the window stays until it ends.
            if (ProgressDialog::WalkRunning()) return 0;
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            UnmarkMainWindow(hwnd());
            break;
        default:
            break;
    }
    return Wnd::WndProc(message, wParam, lParam);
}

void TForm1::SetDialogs(TfrmAbout* about, TfrmAnalyze* analyze) {
    frmAbout_ = about;
    frmAnalyze_ = analyze;
}

void TForm1::Show(int showCommand) {
    // The first count runs before the window is seen; a failure is shown, and the window
    // comes all the same.
    try {
        FormShow();
    } catch (const std::exception& e) {
        ShowHandlerError(e.what());
    }
    RECT window;
    GetWindowRect(hwnd(), &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    SetWindowPos(hwnd(), nullptr,
                 area.left + (area.right - area.left - (window.right - window.left)) / 2,
                 area.top + (area.bottom - area.top - (window.bottom - window.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd(), showCommand);
}

void TForm1::FormCreate() {
    SetWindowTextW(hwnd(), ApplicationTitle().c_str());
    SYSTEMTIME cutoff = ToSystemTime(Today() - std::chrono::days{60});
    DateTime_SetSystemtime(DtCeil.hwnd(), GDT_VALID, &cutoff);
}

void TForm1::FormShow() { RefreshSum(); }

void TForm1::RefreshSum() {
    ProgressDialog progress(hwnd(), WorkKind::CountTotals, &ShellListView1);
    const std::optional<Totals> totals = CountTotals(ShellListView1, GroupSeparator(), progress);
    if (!totals) return;
    lblTotal.SetText(Widen(totals->countText));
    lblTotalSpace.SetText(Widen(totals->sizeText));
    Relayout();
    if (frmAnalyze_ != nullptr) frmAnalyze_->TotalSize = totals->sizeKb;
}

CutoffControls TForm1::CutoffInput() const {
    SYSTEMTIME picked{};
    DateTime_GetSystemtime(DtCeil.hwnd(), &picked);
    using namespace std::chrono;
    const Day date = local_days{year{picked.wYear} / month{picked.wMonth} / day{picked.wDay}};
    return CutoffControls{.byDate = IsChecked(RbDate),
                          .pickerValue = date,
                          .pickerText = Narrow(DateText(picked, pickerFormat_)),
                          .daysText = Narrow(WindowText(CmbDays.hwnd()))};
}

LocaleTexts TForm1::Texts() const {
    return {.deletedFormat = ShellListView1.Format(), .thousandsSeparator = GroupSeparator()};
}

void TForm1::Inform(const std::string& text) { ShowInfo(text); }

void TForm1::Warn(const std::string& text) { ShowWarning(text); }

void TForm1::BtnAnalyseClick() {
    ShellListView1.ShowTrashRoot();  // the walks work on the trash, not on a folder inside it
    const std::optional<Analysis> analysis = [&] {
        ProgressDialog progress(hwnd(), WorkKind::Analyse, &ShellListView1);
        return AnalyseOldItems(ShellListView1, CutoffInput(), Today(), Texts(), progress);
    }();
    if (!analysis) return;  // cancelled
    frmAnalyze_->InfoText = Widen(analysis->infoText);
    frmAnalyze_->SelectedSize = analysis->selectedSizeKb;
    frmAnalyze_->ShowModal(hwnd());
}

ActionResult TForm1::KillItem(ClearSession& session, Moment cutoff) {
    return KillSelected(ShellListView1, session, cutoff);
}

void TForm1::BtnDeleteClick() {
    ShellListView1.ShowTrashRoot();
    // Held until the progress dialog is gone: a message box enables its owner again when it
    // closes.
    HeldMessages reports;
    {
        ProgressDialog progress(hwnd(), WorkKind::Clear, &ShellListView1);
        WindowsFileSystem fileSystem;
        ClearSession session(fileSystem, kRecycleBinLayout, ShellListView1.TrashDirs());
        session.ServeDuringRemoval(progress);
        ClearOldItems(
            ShellListView1, CutoffInput(), Today(), Texts(),
            [&](Moment cutoff) { return KillItem(session, cutoff); }, session, reports, progress);
    }
    reports.ShowThrough(*this);
    ShellListView1.ReloadList();  // followed by RefreshSum
    TellShellRecycleBinChanged();
}

void TForm1::lblAboutClick() { frmAbout_->ShowModal(hwnd()); }

void TForm1::BtnSeekClick() {
    ShellListView1.ShowTrashRoot();
    searchPos_ = 0;
    ShellListView1.ScrollToTop();
    FindDialog1.Execute(hwnd());
}

void TForm1::FindDialog1Find() {
    ShellListView1.ShowTrashRoot();
    const FindDirection direction =
        FindDialog1.searchDown() ? FindDirection::Down : FindDirection::Up;
    if (const std::optional<int> row =
            FindNextRow(ShellListView1, searchPos_, FindDialog1.findText(), direction, *this))
        ShellListView1.ShowAtTop(*row);
}

}  // namespace varnelo
