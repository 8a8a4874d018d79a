#pragma once

#include <QAbstractTableModel>
#include <QTreeView>

#include <optional>
#include <string>
#include <vector>

#include "core/date_text.h"
#include "core/list_commands.h"
#include "core/progress.h"
#include "core/trash_browser.h"
#include "core/trash_rows.h"
#include "platform/posix/folder_listing.h"
#include "platform/posix/trash_reader.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/properties_dialog.h"

namespace varnelo {

// The trash's rows with their column texts, or the entries of a folder inside one of
// its items, as core's TrashBrowser has them; every change of what is on view reaches the
// views as a reset.
class TrashListModel : public QAbstractTableModel {
    Q_OBJECT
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

    explicit TrashListModel(QObject* parent = nullptr);

    const TrashBrowser& Browser() const { return browser_; }
    const DateTextFormat& Format() const { return browser_.Format(); }

    // Shows the trash's rows.
    void SetContents(TrashContents contents, DateTextFormat format);
    // TrashBrowser's moves, each giving the row to select.
    std::optional<int> Enter(int row);
    std::optional<int> Up();
    std::optional<int> RelistFolder(const std::string& selected);
    void ShowRoot();

    QString TypeText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    template <class Move>
    auto Reset(Move move) {
        beginResetModel();
        auto result = move();
        endResetModel();
        return result;
    }

    TrashBrowser browser_;
};

// The trash list of the main window: report view, whole-row single selection shown also
// without the focus, no automatic refresh. Its own commands: open and navigate (Enter,
// double click, Backspace), read again (F5), and on a trash item restore, delete for
// good and properties (context menu, Alt+Enter). A walk's rows are shown as its progress says
// (WalkView).
class TrashListView : public QTreeView, public TrashRows, public WalkView {
    Q_OBJECT
  public:
    explicit TrashListView(QWidget* parent = nullptr);

    // Reads the trash again and shows its rows; every filling ends with Filled(). A reading
    // the user cancels leaves the rows as they were, and emits nothing.
    void ReloadList();
    // The time the fill's progress is paced by.
    void SetProgressClock(ProgressClock clock) { clock_ = std::move(clock); }
    const std::vector<TrashDirRef>& TrashDirs() const {
        return model_->Browser().Contents().trashDirs;
    }
    TrashListModel* Model() const { return model_; }

    // The rows on view.
    int ItemCount() const override;
    std::string ItemName(int row) const override;
    std::string ItemDeletedText(int row) const override;
    std::string ItemSizeText(int row) const override;
    void SelectRow(int row) override;
    // Empty while a folder is on view: only trash items are ever removed.
    std::string SelectedStorePath() const override;
    EntryStamp SelectedStamp() const override;
    std::optional<Moment> SelectedDeletedAt() const override;

    // The row a walk stands on, or else the row selected on view.
    int SelectedRowIndex() const;

    bool ShowsTrashRoot() const { return !model_->Browser().ShowsFolder(); }
    // Back to the trash's rows as they were last read; nothing is read again.
    void ShowTrashRoot();
    // A folder is shown in the list; anything else is opened by the desktop.
    void OpenRow(int row);
    // One folder up; nothing in the trash's root.
    void GoUp();
    // The trash, or the folder on view, read again.
    void RefreshView();
    // Commands on a row of the trash's root; each re-reads the trash when done.
    void RestoreRow(int row);
    void DeleteRow(int row);
    void ShowProperties(int row);
    ItemProperties PropertiesOf(int row) const;

  signals:
    void Filled();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The trash read and on view; false, the rows as they were, when the user cancelled.
    bool Fill();
    void FitColumns();
    // Shows what a command has to say, if anything.
    void Tell(const CommandMessage& message);
    // After a move of the browser: where the list stands, and the row to select.
    void Shown(int row);
    void ShowContextMenu(const QPoint& globalPos);
    QPoint KeyboardMenuPosition() const;
    void SelectAndShow(int row);

    // Makes row the only one selected on view; -1 leaves the selection as it is.
    void SelectOnView(int row) override;

    TrashListModel* model_;
    ProgressClock clock_ = ProgressPacing::Clock::now;
};

}  // namespace varnelo
