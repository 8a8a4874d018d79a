#include "ui/win32/trash_list_view.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>

#include "core/errors.h"
#include "core/list_commands.h"
#include "core/size_text.h"
#include "platform/win/file_time.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/wide_text.h"
#include "ui/win32/message_box.h"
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

std::wstring ExtensionOf(const TrashItem& item) {
    if (item.isDirectory) return L"\\";
    const std::wstring name = Widen(DisplayName(item, kPathSeparator));
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

DWORD AttributesOf(const TrashItem& item) {
    return item.isDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

std::string ModifiedText(std::int64_t unixSeconds, const DateTextFormat& format) {
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;
    const std::optional<Moment> local = LocalMomentOfFileTime(
        static_cast<std::uint64_t>((unixSeconds + kUnixEpochSeconds) * kTicksPerSecond));
    return local ? FormatDateText(*local, format) : std::string();
}

}  // namespace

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

void TrashListView::Fill() {
    contents_ = ReadRecycleBin(DefaultRecycleRoots());
    format_ = DeletedTextFormat();
    ListView_SetItemCountEx(hwnd_, static_cast<int>(contents_.items.size()), 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TrashListView::FitColumns(HFONT font, UINT dpi) {
    // Every date text has its widest form, and the largest size the widest.
    using namespace std::chrono;
    const Moment widestDate = local_days{year{2000} / December / 28} + hours{22} + minutes{58};
    std::uint64_t largest = 0;
    for (const TrashItem& item : contents_.items) largest = std::max(largest, item.sizeBytes);
    std::wstring sample[ColumnCount];
    sample[DeletedColumn] = Widen(FormatDateText(widestDate, format_));
    sample[ModifiedColumn] = sample[DeletedColumn];
    sample[SizeColumn] = Widen(SizeTextFromBytes(largest));
    // Room for the cell's margins, and the header's sort mark.
    const int padding = Scale(16, dpi);
    for (int c = 0; c < ColumnCount; ++c) {
        const int cell = sample[c].empty() ? 0 : TextExtent(font, sample[c]).cx + padding;
        const int caption = TextExtent(font, kCaptions[c]).cx + padding;
        ListView_SetColumnWidth(hwnd_, c, std::max({Scale(kLayoutWidths[c], dpi), cell, caption}));
    }
}

void TrashListView::ReloadList() {
    Fill();
    if (onFilled) onFilled();
}

int TrashListView::ItemCount() const { return static_cast<int>(contents_.items.size()); }

std::string TrashListView::ItemName(int row) const {
    if (row < 0 || row >= ItemCount()) throw ListIndexError(row);
    return std::string(DisplayName(contents_.items[std::size_t(row)], kPathSeparator));
}

std::string TrashListView::ItemDeletedText(int row) const {
    const auto& deletedAt = contents_.items[std::size_t(row)].deletedAt;
    return deletedAt ? FormatDateText(*deletedAt, format_) : std::string();
}

std::string TrashListView::ItemSizeText(int row) const {
    return SizeTextFromBytes(contents_.items[std::size_t(row)].sizeBytes);
}

void TrashListView::SelectRow(int row) {
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED, LVIS_SELECTED);
}

int TrashListView::SelectedRowIndex() const {
    return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED);
}

std::string TrashListView::SelectedStorePath() const {
    const int row = SelectedRowIndex();
    return row < 0 ? std::string() : contents_.items[std::size_t(row)].storePath;
}

EntryStamp TrashListView::SelectedStamp() const {
    const int row = SelectedRowIndex();
    return row < 0 ? EntryStamp{} : contents_.items[std::size_t(row)].stamp;
}

void TrashListView::ScrollToTop() const { SendMessageW(hwnd_, WM_VSCROLL, SB_TOP, 0); }

void TrashListView::ShowAtTop(int row) const {
    RECT item{};
    item.left = LVIR_BOUNDS;
    if (!SendMessageW(hwnd_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) return;
    const int rowHeight = item.bottom - item.top;
    ListView_Scroll(hwnd_, 0, (row - ListView_GetTopIndex(hwnd_)) * rowHeight);
}

void TrashListView::SelectAndShow(int row) const {
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(hwnd_, row, FALSE);
}

std::wstring TrashListView::TypeText(const TrashItem& item) const {
    const std::wstring extension = ExtensionOf(item);
    auto known = typeNames_.find(extension);
    if (known == typeNames_.end()) {
        SHFILEINFOW info{};
        const std::wstring sample = item.isDirectory ? L"x" : L"x" + extension;
        SHGetFileInfoW(sample.c_str(), AttributesOf(item), &info, sizeof info,
                       SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES);
        known = typeNames_.emplace(extension, info.szTypeName).first;
    }
    return known->second;
}

int TrashListView::IconIndex(const TrashItem& item) const {
    const std::wstring extension = ExtensionOf(item);
    auto known = icons_.find(extension);
    if (known == icons_.end()) {
        SHFILEINFOW info{};
        const std::wstring sample = item.isDirectory ? L"x" : L"x" + extension;
        SHGetFileInfoW(sample.c_str(), AttributesOf(item), &info, sizeof info,
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
        known = icons_.emplace(extension, info.iIcon).first;
    }
    return known->second;
}

std::wstring TrashListView::CellText(int row, int column) const {
    const TrashItem& item = contents_.items[std::size_t(row)];
    switch (column) {
        case NameColumn:
            return Widen(DisplayName(item, kPathSeparator));
        case OriginalFolderColumn:
            return Widen(OriginalFolder(item, kPathSeparator));
        case DeletedColumn:
            return Widen(ItemDeletedText(row));
        case SizeColumn:
            return Widen(ItemSizeText(row));
        case TypeColumn:
            return TypeText(item);
        case ModifiedColumn:
            return Widen(ModifiedText(item.modifiedSeconds, format_));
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
                item.iImage = IconIndex(contents_.items[std::size_t(item.iItem)]);
            return 0;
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
    switch (message) {
        case WM_GETDLGCODE:
            // Enter opens the row rather than pressing the window's default button.
            if (lParam != 0 && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
                reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
                return DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                list->OpenRow(list->SelectedRowIndex());
                return 0;
            }
            if (wParam == VK_F5) {
                list->ReloadList();
                return 0;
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
    AppendMenuW(menu, MF_STRING, kMenuProperties,
                (Widen(kPropertiesCommand) + L"\tAlt+Enter").c_str());
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                      hwnd_, nullptr);
    DestroyMenu(menu);
    if (chosen == kMenuProperties) ShowProperties(row);
}

void TrashListView::OpenRow(int row) {
    if (row < 0 || row >= ItemCount()) return;
    const TrashItem& item = contents_.items[std::size_t(row)];
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(GetAncestor(hwnd_, GA_ROOT), L"open", Widen(item.storePath).c_str(), nullptr,
                      nullptr, SW_SHOWNORMAL));
    if (result <= 32) ShowWarning(NoProgramText(DisplayName(item, kPathSeparator)));
}

void TrashListView::ShowProperties(int row) {
    if (row < 0 || row >= ItemCount()) return;
    const TrashItem& item = contents_.items[std::size_t(row)];
    PropertiesDialog dialog(
        {.name = CellText(row, NameColumn),
         .location = CellText(row, OriginalFolderColumn),
         .deleted = CellText(row, DeletedColumn),
         .size = Widen(SizeTextFromBytes(item.sizeBytes) + "（" +
                       GroupedNumber(static_cast<std::int64_t>(item.sizeBytes), GroupSeparator()) +
                       " 字节）"),
         .type = TypeText(item),
         .icon = IconIndex(item)},
        GetAncestor(hwnd_, GA_ROOT));
    dialog.ShowModal(GetAncestor(hwnd_, GA_ROOT));
}

}  // namespace varnelo
