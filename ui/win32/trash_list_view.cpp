#include "ui/win32/trash_list_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>

#include "core/clear_session.h"
#include "core/errors.h"
#include "core/list_commands.h"
#include "core/size_text.h"
#include "platform/win/file_time.h"
#include "platform/win/folder_listing.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/recycle_restore.h"
#include "platform/win/shell_notice.h"
#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"
#include "ui/win32/message_box.h"
#include "ui/win32/progress_dialog.h"
#include "ui/win32/properties_dialog.h"

namespace varnelo {

namespace {

constexpr int kMenuRestore = 1;
constexpr int kMenuDelete = 2;
constexpr int kMenuProperties = 3;

const wchar_t* const kCaptions[TrashListView::ColumnCount] = {L"名称", L"原位置",   L"删除日期",
                                                              L"大小", L"项目类型", L"修改日期"};
// The layout's widths; a text that needs more widens its column.
constexpr int kLayoutWidths[TrashListView::ColumnCount] = {160, 160, 120, 80, 100, 120};

// What the shell's type names and icons go by: the extension, or a mark for a folder.
std::wstring KindOf(const std::string& name, bool isDirectory) {
    if (isDirectory) return L"\\";
    const std::wstring wide = Widen(name);
    const std::size_t dot = wide.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : wide.substr(dot);
}

SHFILEINFOW ShellInfo(const std::wstring& kind, UINT flags) {
    SHFILEINFOW info{};
    const bool folder = kind == L"\\";
    const std::wstring sample = folder ? L"x" : L"x" + kind;
    SHGetFileInfoW(sample.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                   sizeof info, flags | SHGFI_USEFILEATTRIBUTES);
    return info;
}

std::string ModifiedText(std::int64_t unixSeconds, const DateTextFormat& format) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
    const std::optional<Moment> local = LocalMomentOfFileTime(
        static_cast<std::uint64_t>((unixSeconds + kUnixEpochSeconds) * kTicksPerSecond));
    return local ? FormatDateText(*local, format) : std::string();
}

void Tell(const CommandMessage& message) {
    if (message.text.empty()) return;
    if (message.warning)
        ShowWarning(message.text);
    else
        ShowInfo(message.text);
}

}  // namespace

TrashListView::TrashListView() : browser_(kPathSeparator, ListFolder) {}

void TrashListView::Create(HWND parent) {
    Control::Create({.parent = parent,
                     .className = WC_LISTVIEWW,
                     .style = WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
                              LVS_SHOWSELALWAYS | LVS_OWNERDATA | LVS_SHAREIMAGELISTS,
                     .text = L"回收站"});
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SHFILEINFOW info{};
    const auto images = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"x", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    ListView_SetImageList(hwnd_, images, LVSIL_SMALL);
    for (int c = 0; c < ColumnCount; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.fmt = c == SizeColumn ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.pszText = const_cast<wchar_t*>(kCaptions[c]);
        column.cx = kLayoutWidths[c];
        ListView_InsertColumn(hwnd_, c, &column);
    }
    SetWindowSubclass(hwnd_, KeyProc, 0, reinterpret_cast<DWORD_PTR>(this));
    Fill();
}

bool TrashListView::Fill() {
    ProgressDialog progress(GetAncestor(hwnd_, GA_ROOT), WorkKind::ReadTrash);
    std::optional<TrashContents> contents = ReadRecycleBin(DefaultRecycleRoots(), progress);
    if (!contents) return false;
    browser_.SetContents(std::move(*contents), DeletedTextFormat());
    ShowRows(-1);
    return true;
}

void TrashListView::ShowRows(int row) {
    // The list's name tells where it stands, for whoever cannot see the rows.
    std::wstring name = L"回收站";
    for (const std::string& folder : browser_.FolderNames()) name += L" › " + Widen(folder);
    SetText(name);
    ClearSelection();
    ListView_SetItemCountEx(hwnd_, browser_.RowCount(), 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
    if (row >= 0) SelectAndShow(row);
}

void TrashListView::FitColumns(HFONT font, UINT dpi) {
    // Every date text has its widest form, and the largest size the widest.
    using namespace std::chrono;
    const Moment widestDate = local_days{year{2000} / December / 28} + hours{22} + minutes{58};
    std::uint64_t largest = 0;
    for (const TrashItem& item : browser_.Contents().items)
        largest = std::max(largest, item.sizeBytes);
    std::wstring sample[ColumnCount];
    sample[DeletedColumn] = Widen(FormatDateText(widestDate, Format()));
    sample[ModifiedColumn] = sample[DeletedColumn];
    sample[SizeColumn] = Widen(SizeTextFromBytes(largest));
    // Room for the cell's margins and the header's sort mark.
    const int padding = Scale(16, dpi);
    for (int c = 0; c < ColumnCount; ++c) {
        const int cell = sample[c].empty() ? 0 : TextExtent(font, sample[c]).cx + padding;
        const int caption = TextExtent(font, kCaptions[c]).cx + padding;
        ListView_SetColumnWidth(hwnd_, c, std::max({Scale(kLayoutWidths[c], dpi), cell, caption}));
    }
}

void TrashListView::ReloadList() {
    if (Fill() && onFilled) onFilled();
}

int TrashListView::ItemCount() const { return browser_.RowCount(); }

std::string TrashListView::ItemName(int row) const {
    if (row < 0 || row >= ItemCount()) throw ListIndexError(row);
    return browser_.NameText(row);
}

std::string TrashListView::ItemDeletedText(int row) const { return browser_.DeletedText(row); }

std::string TrashListView::ItemSizeText(int row) const { return browser_.SizeText(row); }

void TrashListView::SelectRow(int row) { SelectForWalk(row); }

void TrashListView::SelectOnView(int row) {
    if (row < 0) return;
    // Only the selected row is cleared: under Wine clearing a virtual list as a whole (-1), or
    // selecting a row while another is selected, visits every row.
    const int selected = SelectedOnView();
    if (selected == row) return;
    if (selected >= 0) ListView_SetItemState(hwnd_, selected, 0, LVIS_SELECTED);
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED, LVIS_SELECTED);
    lastSelected_ = row;
}

int TrashListView::SelectedRowIndex() const {
    const int walked = WalkRow();
    return walked >= 0 ? walked : SelectedOnView();
}

int TrashListView::SelectedOnView() const {
    // One row at most is selected, so the row selected last is the one while it still is;
    // asking the list for the first selected row visits every row before it under Wine.
    if (lastSelected_ >= 0 && ListView_GetItemState(hwnd_, lastSelected_, LVIS_SELECTED) != 0)
        return lastSelected_;
    return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED);
}

std::string TrashListView::SelectedStorePath() const {
    const int row = SelectedRowIndex();
    return row < 0 || browser_.ShowsFolder() ? std::string() : browser_.Item(row).storePath;
}

EntryStamp TrashListView::SelectedStamp() const {
    const int row = SelectedRowIndex();
    return row < 0 || browser_.ShowsFolder() ? EntryStamp{} : browser_.Item(row).stamp;
}

std::optional<Moment> TrashListView::SelectedDeletedAt() const {
    const int row = SelectedRowIndex();
    return row < 0 || browser_.ShowsFolder() ? std::nullopt : browser_.Item(row).deletedAt;
}

void TrashListView::ScrollToTop() const { SendMessageW(hwnd_, WM_VSCROLL, SB_TOP, 0); }

void TrashListView::ShowAtTop(int row) const {
    RECT item{};
    item.left = LVIR_BOUNDS;
    if (!SendMessageW(hwnd_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) return;
    const int rowHeight = item.bottom - item.top;
    ListView_Scroll(hwnd_, 0, (row - ListView_GetTopIndex(hwnd_)) * rowHeight);
}

void TrashListView::SelectAndShow(int row) {
    ClearSelection();
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    lastSelected_ = row;
    ListView_EnsureVisible(hwnd_, row, FALSE);
}

void TrashListView::ClearSelection() {
    // Row by row: under Wine clearing a virtual list as a whole (-1) visits every row. One row
    // at most is selected, and one has the focus.
    const int selected = SelectedOnView();
    if (selected >= 0) ListView_SetItemState(hwnd_, selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const int focused = ListView_GetNextItem(hwnd_, -1, LVNI_FOCUSED);
    if (focused >= 0) ListView_SetItemState(hwnd_, focused, 0, LVIS_FOCUSED);
    lastSelected_ = -1;
}

std::wstring TrashListView::TypeText(int row) const {
    const std::wstring kind = KindOf(browser_.NameText(row), browser_.IsFolder(row));
    auto known = typeNames_.find(kind);
    if (known == typeNames_.end())
        known = typeNames_.emplace(kind, ShellInfo(kind, SHGFI_TYPENAME).szTypeName).first;
    return known->second;
}

int TrashListView::IconIndex(int row) const {
    const std::wstring kind = KindOf(browser_.NameText(row), browser_.IsFolder(row));
    auto known = icons_.find(kind);
    if (known == icons_.end())
        known =
            icons_.emplace(kind, ShellInfo(kind, SHGFI_SYSICONINDEX | SHGFI_SMALLICON).iIcon).first;
    return known->second;
}

std::wstring TrashListView::CellText(int row, int column) const {
    switch (column) {
        case NameColumn:
            return Widen(browser_.NameText(row));
        case OriginalFolderColumn:
            return Widen(browser_.OriginalFolderText(row));
        case DeletedColumn:
            return Widen(browser_.DeletedText(row));
        case SizeColumn:
            return Widen(browser_.SizeText(row));
        case TypeColumn:
            return TypeText(row);
        case ModifiedColumn:
            return Widen(ModifiedText(browser_.ModifiedSeconds(row), Format()));
        default:
            return {};
    }
}

LRESULT TrashListView::OnNotify(const NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item =
                const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item;
            if (item.iItem < 0 || item.iItem >= ItemCount()) return 0;
            if ((item.mask & LVIF_TEXT) != 0 && item.cchTextMax > 0) {
                const std::wstring text = CellText(item.iItem, item.iSubItem);
                lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
            }
            if ((item.mask & LVIF_IMAGE) != 0 && item.iSubItem == NameColumn)
                item.iImage = IconIndex(item.iItem);
            return 0;
        }
        case NM_CUSTOMDRAW: {
            // The selection stays as visible without the focus: the search selects rows while
            // its dialog has the focus.
            auto& draw =
                const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && GetFocus() != hwnd_ &&
                ListView_GetItemState(hwnd_, static_cast<int>(draw.nmcd.dwItemSpec),
                                      LVIS_SELECTED) != 0) {
                draw.nmcd.uItemState &= ~CDIS_SELECTED;
                draw.clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
                draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
                return CDRF_NEWFONT;
            }
            return CDRF_DODEFAULT;
        }
        case NM_DBLCLK: {
            const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
            if (row >= 0) OpenRow(row);
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT CALLBACK TrashListView::KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR self) {
    auto* list = reinterpret_cast<TrashListView*>(self);
    // Exceptions must not cross the list's own code: a failure ends the command here.
    try {
        switch (message) {
            case WM_GETDLGCODE:
                // Enter and Backspace belong to the list, not to the window's default button.
                if (lParam != 0 && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
                    (reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN ||
                     reinterpret_cast<const MSG*>(lParam)->wParam == VK_BACK))
                    return DLGC_WANTALLKEYS;
                break;
            case WM_KEYDOWN:
                switch (wParam) {
                    case VK_RETURN:
                        list->OpenRow(list->SelectedRowIndex());
                        return 0;
                    case VK_BACK:
                        list->GoUp();
                        return 0;
                    case VK_F5:
                        list->RefreshView();
                        return 0;
                    default:
                        break;
                }
                break;
            case WM_SYSKEYDOWN:
                if (wParam == VK_RETURN) {
                    list->ShowProperties(list->SelectedRowIndex());
                    return 0;
                }
                break;
            case WM_CONTEXTMENU: {
                // From the keyboard (the menu key, Shift+F10) the position is -1, -1.
                POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                if (at.x == -1 && at.y == -1) {
                    at = list->KeyboardMenuPosition();
                } else {
                    LVHITTESTINFO hit{};
                    hit.pt = at;
                    ScreenToClient(window, &hit.pt);
                    if (ListView_HitTest(window, &hit) < 0) return 0;
                    list->SelectAndShow(hit.iItem);
                }
                list->ShowContextMenu(at);
                return 0;
            }
            default:
                break;
        }
    } catch (const std::exception& e) {
        ShowHandlerError(e.what());
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

POINT TrashListView::KeyboardMenuPosition() const {
    const int row = SelectedRowIndex();
    RECT client;
    GetClientRect(hwnd_, &client);
    POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    RECT item{};
    item.left = LVIR_LABEL;
    if (row >= 0 && SendMessageW(hwnd_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item)) &&
        item.bottom > client.top && item.top < client.bottom)
        at = {item.left, item.bottom};
    ClientToScreen(hwnd_, &at);
    return at;
}

void TrashListView::ShowContextMenu(POINT screen) {
    const int row = SelectedRowIndex();
    if (row < 0) return;
    const HMENU menu = CreatePopupMenu();
    // Inside a trashed folder there is nothing to restore or delete on its own.
    if (!browser_.ShowsFolder()) {
        AppendMenuW(menu, MF_STRING, kMenuRestore, Widen(kRestoreCommand).c_str());
        AppendMenuW(menu, MF_STRING, kMenuDelete, Widen(kDeleteCommand).c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, kMenuProperties,
                (Widen(kPropertiesCommand) + L"\tAlt+Enter").c_str());
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                      hwnd_, nullptr);
    DestroyMenu(menu);
    switch (chosen) {
        case kMenuRestore:
            RestoreRow(row);
            break;
        case kMenuDelete:
            DeleteRow(row);
            break;
        case kMenuProperties:
            ShowProperties(row);
            break;
        default:
            break;
    }
}

void TrashListView::ShowTrashRoot() {
    if (!browser_.ShowsFolder()) return;
    browser_.ShowRoot();
    ShowRows(-1);
}

void TrashListView::OpenRow(int row) {
    if (row < 0 || row >= ItemCount()) return;
    const std::string name = browser_.NameText(row);
    if (browser_.IsFolder(row)) {
        if (const std::optional<int> shown = browser_.Enter(row))
            ShowRows(*shown);
        else
            ShowWarning(FolderNotOpenedText(name));
        return;
    }
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(GetAncestor(hwnd_, GA_ROOT), L"open", Widen(browser_.PathOfRow(row)).c_str(),
                      nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) ShowWarning(NoProgramText(name));
}

void TrashListView::GoUp() {
    if (const std::optional<int> row = browser_.Up()) ShowRows(*row);
}

void TrashListView::RefreshView() {
    if (!browser_.ShowsFolder()) {
        ReloadList();
        return;
    }
    const int row = SelectedRowIndex();
    const std::string selected = row >= 0 ? browser_.NameText(row) : std::string();
    if (const std::optional<int> shown = browser_.RelistFolder(selected))
        ShowRows(*shown);
    else
        ReloadList();
}

void TrashListView::RestoreRow(int row) {
    if (browser_.ShowsFolder() || row < 0 || row >= ItemCount()) return;
    const TrashItem item = browser_.Item(row);  // a copy: the trash is read again below
    const RestoreOutcome outcome = RestoreItem(
        TrashDirs(),
        {.storePath = item.storePath, .listed = item.stamp, .originalPath = item.originalPath});
    Tell(RestoreMessage(outcome, DisplayName(item, kPathSeparator), item.originalPath));
    ReloadList();
    TellShellRecycleBinChanged();
}

void TrashListView::DeleteRow(int row) {
    if (browser_.ShowsFolder() || row < 0 || row >= ItemCount()) return;
    const TrashItem item = browser_.Item(row);
    const std::string name(DisplayName(item, kPathSeparator));
    if (!AskYesNo(DeleteQuestion(name))) return;
    const KillResult result = [&] {
        WindowsFileSystem fileSystem;
        ClearSession session(fileSystem, kRecycleBinLayout, TrashDirs());
        return session.Kill(TargetOf(item), std::nullopt);
    }();
    Tell(DeleteMessage(result, name));
    ReloadList();
    TellShellRecycleBinChanged();
}

void TrashListView::ShowProperties(int row) {
    if (row < 0 || row >= ItemCount()) return;
    std::optional<std::uint64_t> bytes;
    if (!browser_.ShowsFolder())
        bytes = browser_.Item(row).sizeBytes;
    else if (browser_.IsFolder(row))
        bytes = FolderTreeSize(browser_.PlaceOfRow(row));
    else
        bytes = browser_.Entry(row).sizeBytes;
    const HWND owner = GetAncestor(hwnd_, GA_ROOT);
    PropertiesDialog dialog(
        {.name = CellText(row, NameColumn),
         .location = Widen(browser_.LocationOfRow(row)),
         .deleted = Widen(browser_.DeletedTextOfRow(row)),
         .size = bytes ? Widen(SizeWithBytesText(*bytes, GroupSeparator())) : std::wstring(),
         .type = TypeText(row),
         .icon = IconIndex(row)},
        owner);
    dialog.ShowModal(owner);
}

}  // namespace varnelo
