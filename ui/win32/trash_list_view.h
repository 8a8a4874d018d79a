#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/date_text.h"
#include "core/trash_item.h"
#include "core/trash_rows.h"
#include "ui/win32/window.h"

namespace varnelo {

// The trash list of the main window: a virtual report view (texts are made when a row is
// drawn, so 100,000 rows cost nothing to show), whole-row single selection shown also without
// the focus, no automatic refresh. Its own commands: open (Enter, double click), read again
// (F5), and on a row restore, delete for good and properties (context menu by right click,
// the menu key or Shift+F10; Alt+Enter).
class TrashListView : public Control, public TrashRows {
  public:
    enum Column {
        NameColumn,
        OriginalFolderColumn,
        DeletedColumn,
        SizeColumn,
        TypeColumn,
        ModifiedColumn,
        ColumnCount
    };

    // Makes the list and fills it.
    void Create(HWND parent);
    // Column widths for the font and DPI in use.
    void FitColumns(HFONT font, UINT dpi);

    // Reads the trash again and shows its rows; every filling ends with onFilled.
    void ReloadList();
    std::function<void()> onFilled;

    const std::vector<TrashDirRef>& TrashDirs() const { return contents_.trashDirs; }
    const DateTextFormat& Format() const { return format_; }

    int ItemCount() const override;
    std::string ItemName(int row) const override;
    std::string ItemDeletedText(int row) const override;
    std::string ItemSizeText(int row) const override;
    void SelectRow(int row) override;
    std::string SelectedStorePath() const override;
    EntryStamp SelectedStamp() const override;

    int SelectedRowIndex() const;
    void ScrollToTop() const;
    // Scrolls the row to the top of the view, as far as the list can scroll.
    void ShowAtTop(int row) const;

    // The commands on a row.
    void OpenRow(int row);
    void ShowProperties(int row);

    LRESULT OnNotify(const NMHDR& header) override;

  private:
    static LRESULT CALLBACK KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    void Fill();
    std::wstring CellText(int row, int column) const;
    std::wstring TypeText(const TrashItem& item) const;
    int IconIndex(const TrashItem& item) const;
    void ShowContextMenu(POINT screen);
    POINT KeyboardMenuPosition() const;
    void SelectAndShow(int row) const;

    TrashContents contents_;
    DateTextFormat format_;
    // The shell's type names and icons, by extension: asked once each.
    mutable std::unordered_map<std::wstring, std::wstring> typeNames_;
    mutable std::unordered_map<std::wstring, int> icons_;
};

}  // namespace varnelo
