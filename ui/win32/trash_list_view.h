#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/date_text.h"
#include "core/progress.h"
#include "core/trash_browser.h"
#include "core/trash_item.h"
#include "core/trash_rows.h"
#include "ui/win32/window.h"

namespace varnelo {

// The trash list of the main window: a virtual report view (texts are made when a row is
// drawn, so 100,000 rows cost nothing to show), whole-row single selection shown also without
// the focus, no automatic refresh. Its own commands: open and navigate (Enter, double click,
// Backspace), read again (F5), and on a trash item restore, delete for good and properties
// (context menu by right click, the menu key or Shift+F10; Alt+Enter). A walk's rows are shown
// as its progress says (WalkView).
class TrashListView : public Control, public TrashRows, public WalkView {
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

    TrashListView();

    // Makes the list and fills it.
    void Create(HWND parent);
    // Column widths for the font and DPI in use.
    void FitColumns(HFONT font, UINT dpi);

    // Reads the trash again and shows its rows; every filling ends with onFilled. A reading
    // the user cancels keeps the rows on view, and the totals with them.
    void ReloadList();
    std::function<void()> onFilled;

    const std::vector<TrashDirRef>& TrashDirs() const { return browser_.Contents().trashDirs; }
    const DateTextFormat& Format() const { return browser_.Format(); }

    // The rows on view.
    int ItemCount() const override;
    std::string ItemName(int row) const override;
    std::string ItemDeletedText(int row) const override;
    std::string ItemSizeText(int row) const override;
    void SelectRow(int row) override;
    std::string SelectedStorePath() const override;
    // Empty while a folder is on view: only trash items are ever removed.
    EntryStamp SelectedStamp() const override;
    std::optional<Moment> SelectedDeletedAt() const override;

    // The row a walk stands on, or else the row selected on view.
    int SelectedRowIndex() const;
    void ScrollToTop() const;
    // Scrolls the row to the top of the view, as far as the list can scroll.
    void ShowAtTop(int row) const;

    bool ShowsTrashRoot() const { return !browser_.ShowsFolder(); }
    // Back to the trash's rows as they were last read; nothing is read again.
    void ShowTrashRoot();
    // A folder is shown in the list; anything else is opened by the shell.
    void OpenRow(int row);
    // One folder up; nothing in the trash's root.
    void GoUp();
    // The trash, or the folder on view, read again.
    void RefreshView();
    // Commands on a row of the trash's root; each reads the trash again when done.
    void RestoreRow(int row);
    void DeleteRow(int row);
    void ShowProperties(int row);

    LRESULT OnNotify(const NMHDR& header) override;

  private:
    static LRESULT CALLBACK KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    // False when the user cancelled the reading: nothing changed.
    bool Fill();
    // Shows the browser's rows, with row selected and in view (-1: none).
    void ShowRows(int row);
    std::wstring CellText(int row, int column) const;
    std::wstring TypeText(int row) const;
    int IconIndex(int row) const;
    void ShowContextMenu(POINT screen);
    POINT KeyboardMenuPosition() const;
    void SelectAndShow(int row);
    // Leaves no row selected or focused.
    void ClearSelection();
    // Makes row the only one selected on view; -1 leaves the selection as it is.
    void SelectOnView(int row) override;
    int SelectedOnView() const;

    TrashBrowser browser_;
    // The row SelectOnView selected last: the selected row unless the user has chosen another.
    int lastSelected_ = -1;
    // The shell's type names and icons, by extension: asked once each.
    mutable std::unordered_map<std::wstring, std::wstring> typeNames_;
    mutable std::unordered_map<std::wstring, int> icons_;
};

}  // namespace varnelo
