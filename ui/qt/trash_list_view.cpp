#include "ui/qt/trash_list_view.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <chrono>

#include "core/clear_session.h"
#include "core/errors.h"
#include "core/list_commands.h"
#include "core/progress.h"
#include "core/size_text.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_restore.h"
#include "ui/qt/handler_guard.h"

namespace varnelo {

namespace {

QString TypeTextFor(std::string_view name, bool isDirectory, bool isSymlink) {
    static const QMimeDatabase mimeDatabase;
    if (isDirectory) return mimeDatabase.mimeTypeForName("inode/directory").comment();
    if (isSymlink) return mimeDatabase.mimeTypeForName("inode/symlink").comment();
    return mimeDatabase
        .mimeTypeForFile(QString::fromUtf8(name.data(), qsizetype(name.size())),
                         QMimeDatabase::MatchExtension)
        .comment();
}

QString FromPath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

// A file: address that holds the path's exact bytes, so that a name that is not UTF-8
// does not open its look-alike.
QUrl LocalFileUrl(std::string_view path) {
    const QByteArray bytes(path.data(), qsizetype(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString SizeWithBytes(std::uint64_t bytes) {
    return QString::fromUtf8(SizeWithBytesText(bytes, GroupSeparator()));
}

// A failed command: the title as caption, the warning icon, OK.
void ShowWarning(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

TrashListModel::TrashListModel(QObject* parent)
    : QAbstractTableModel(parent), browser_(kPathSeparator, ListFolder) {}

void TrashListModel::SetContents(TrashContents contents, DateTextFormat format) {
    Reset([&] {
        browser_.SetContents(std::move(contents), std::move(format));
        return true;
    });
}

std::optional<int> TrashListModel::Enter(int row) {
    // A folder that cannot be entered leaves the view, its selection included, as it was;
    // one that can is announced once the browser stands in it, nothing having read the model
    // in between.
    const std::optional<int> shown = browser_.Enter(row);
    if (shown) Reset([] { return true; });
    return shown;
}

std::optional<int> TrashListModel::Up() {
    if (!browser_.ShowsFolder()) return std::nullopt;
    return Reset([&] { return browser_.Up(); });
}

std::optional<int> TrashListModel::RelistFolder(const std::string& selected) {
    return Reset([&] { return browser_.RelistFolder(selected); });
}

void TrashListModel::ShowRoot() {
    if (!browser_.ShowsFolder()) return;
    Reset([&] {
        browser_.ShowRoot();
        return true;
    });
}

QString TrashListModel::TypeText(int row) const {
    const std::string name = browser_.NameText(row);
    return TypeTextFor(name, browser_.IsFolder(row), browser_.IsSymlink(row));
}

int TrashListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : browser_.RowCount();
}

int TrashListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrashListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case NameColumn:
                return QString::fromUtf8(browser_.NameText(row));
            case OriginalFolderColumn:
                return QString::fromUtf8(browser_.OriginalFolderText(row));
            case DeletedColumn:
                return QString::fromUtf8(browser_.DeletedText(row));
            case SizeColumn:
                return QString::fromUtf8(browser_.SizeText(row));
            case TypeColumn:
                return TypeText(row);
            case ModifiedColumn:
                return QString::fromUtf8(FormatDateText(
                    ToMoment(QDateTime::fromSecsSinceEpoch(browser_.ModifiedSeconds(row))),
                    browser_.Format()));
        }
    } else if (role == Qt::DecorationRole && index.column() == NameColumn) {
        static const QFileIconProvider icons;
        return icons.icon(browser_.IsFolder(row) ? QFileIconProvider::Folder
                                                 : QFileIconProvider::File);
    } else if (role == Qt::TextAlignmentRole && index.column() == SizeColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TrashListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const captions[ColumnCount] = {"名称", "原位置",   "删除日期",
                                                      "大小", "项目类型", "修改日期"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section])
                                                 : QVariant();
}

TrashListView::TrashListView(QWidget* parent)
    : QTreeView(parent), model_(new TrashListModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // keeps 100,000 rows cheap to lay out
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // The selection stays as visible without the focus: the search selects rows while
    // its dialog has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    if (!Fill()) FitColumns();  // cancelled at start: an empty list at the layout's widths
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { RunHandler(this, [&] { OpenRow(index.row()); }); });
}

void TrashListView::FitColumns() {
    // Columns are as wide as the layout has them, or as their texts need in this locale
    // and font: every date text has its widest form, and the largest size the widest.
    using namespace std::chrono;
    const DateTextFormat& format = model_->Format();
    // Two-digit hours in the morning and in the afternoon: the two day-half markers need not
    // be equally wide ("AM" is wider than "PM" in some fonts).
    const local_days widestDay = local_days{year{2000} / December / 28};
    QStringList dates;
    for (const hours hour : {hours{10}, hours{22}})
        dates << QString::fromUtf8(FormatDateText(widestDay + hour + minutes{58}, format));
    std::uint64_t largest = 0;
    for (const TrashItem& item : model_->Browser().Contents().items)
        largest = std::max(largest, item.sizeBytes);
    QStringList samples[TrashListModel::ColumnCount];
    samples[TrashListModel::DeletedColumn] = dates;
    samples[TrashListModel::ModifiedColumn] = dates;
    samples[TrashListModel::SizeColumn] = {QString::fromUtf8(SizeTextFromBytes(largest))};
    const int layoutWidths[TrashListModel::ColumnCount] = {160, 160, 120, 80, 100, 120};
    for (int c = 0; c < TrashListModel::ColumnCount; ++c) {
        int cell = 0;
        for (const QString& sample : samples[c]) {
            // Measured as the item delegate measures a cell, margins included.
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.text = sample;
            option.features |= QStyleOptionViewItem::HasDisplay;
            cell = std::max(
                cell,
                style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this).width());
        }
        setColumnWidth(c, std::max({layoutWidths[c], cell, header()->sectionSizeHint(c)}));
    }
}

void TrashListView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitColumns();
}

bool TrashListView::Fill() {
    std::optional<TrashContents> contents;
    {
        WindowProgress progress(this, WorkKind::ReadTrash, clock_);
        contents = ReadTrash(DefaultTrashRoots(), progress);
    }
    if (!contents) return false;
    setAccessibleDescription({});
    model_->SetContents(std::move(*contents), DeletedTextFormat());
    FitColumns();
    return true;
}

void TrashListView::ReloadList() {
    if (Fill()) emit Filled();
}

int TrashListView::ItemCount() const { return model_->rowCount(); }

std::string TrashListView::ItemName(int row) const {
    if (row < 0 || row >= ItemCount()) throw ListIndexError(row);
    return model_->Browser().NameText(row);
}

std::string TrashListView::ItemDeletedText(int row) const {
    return model_->Browser().DeletedText(row);
}

std::string TrashListView::ItemSizeText(int row) const { return model_->Browser().SizeText(row); }

void TrashListView::SelectRow(int row) { SelectForWalk(row); }

void TrashListView::SelectOnView(int row) {
    if (row < 0) return;
    selectionModel()->select(model_->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TrashListView::SelectedRowIndex() const {
    if (const int walked = WalkRow(); walked >= 0) return walked;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

std::string TrashListView::SelectedStorePath() const {
    const int row = SelectedRowIndex();
    return row < 0 || !ShowsTrashRoot() ? std::string() : model_->Browser().Item(row).storePath;
}

EntryStamp TrashListView::SelectedStamp() const {
    const int row = SelectedRowIndex();
    return row < 0 || !ShowsTrashRoot() ? EntryStamp{} : model_->Browser().Item(row).stamp;
}

std::optional<Moment> TrashListView::SelectedDeletedAt() const {
    const int row = SelectedRowIndex();
    return row < 0 || !ShowsTrashRoot() ? std::nullopt : model_->Browser().Item(row).deletedAt;
}

void TrashListView::SelectAndShow(int row) {
    const QModelIndex index = model_->index(row, 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TrashListView::ShowTrashRoot() {
    if (ShowsTrashRoot()) return;
    setAccessibleDescription({});
    model_->ShowRoot();
}

void TrashListView::Shown(int row) {
    QString description;
    for (const std::string& name : model_->Browser().FolderNames())
        description += QStringLiteral(" › ") + QString::fromUtf8(name);
    setAccessibleDescription(description.isEmpty() ? QString()
                                                   : QStringLiteral("回收站") + description);
    if (row >= 0) SelectAndShow(row);
}

void TrashListView::OpenRow(int row) {
    if (row < 0 || row >= ItemCount()) return;
    const TrashBrowser& browser = model_->Browser();
    const std::string name = browser.NameText(row);
    if (browser.IsFolder(row)) {
        if (const std::optional<int> shown = model_->Enter(row))
            Shown(*shown);
        else
            ShowWarning(this, QString::fromUtf8(FolderNotOpenedText(name)));
        return;
    }
    if (!QDesktopServices::openUrl(LocalFileUrl(browser.PathOfRow(row))))
        ShowWarning(this, QString::fromUtf8(NoProgramText(name)));
}

void TrashListView::GoUp() {
    if (const std::optional<int> row = model_->Up()) Shown(*row);
}

void TrashListView::RefreshView() {
    if (ShowsTrashRoot()) {
        ReloadList();
        return;
    }
    const int row = SelectedRowIndex();
    const std::string selected = row >= 0 ? model_->Browser().NameText(row) : std::string();
    if (const std::optional<int> shown = model_->RelistFolder(selected))
        Shown(*shown);
    else
        ReloadList();
}

void TrashListView::RestoreRow(int row) {
    if (!ShowsTrashRoot() || row < 0 || row >= ItemCount()) return;
    const TrashItem item = model_->Browser().Item(row);  // a copy: the trash is read again below
    const RestoreOutcome outcome = RestoreItem(
        TrashDirs(),
        {.storePath = item.storePath, .listed = item.stamp, .originalPath = item.originalPath});
    Tell(RestoreMessage(outcome, DisplayName(item, kPathSeparator),
                        FromPath(item.originalPath).toStdString()));
    ReloadList();
}

void TrashListView::DeleteRow(int row) {
    if (!ShowsTrashRoot() || row < 0 || row >= ItemCount()) return;
    const TrashItem item = model_->Browser().Item(row);
    const std::string_view name = DisplayName(item, kPathSeparator);
    QMessageBox question(QMessageBox::Question, ApplicationTitle(),
                         QString::fromUtf8(DeleteQuestion(name)),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.button(QMessageBox::Yes)->setText(Text(kYesButton));
    question.button(QMessageBox::No)->setText(Text(kNoButton));
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes) return;

    const KillResult result = [&] {
        PosixFileSystem fileSystem;
        ClearSession session(fileSystem, kFreedesktopTrash, TrashDirs());
        return session.Kill(TargetOf(item), std::nullopt);
    }();
    Tell(DeleteMessage(result, name));
    ReloadList();
}

void TrashListView::Tell(const CommandMessage& message) {
    if (message.text.empty()) return;
    if (message.warning)
        ShowWarning(this, QString::fromUtf8(message.text));
    else
        ShowInfo(this, QString::fromUtf8(message.text));
}

ItemProperties TrashListView::PropertiesOf(int row) const {
    ItemProperties p;
    if (row < 0 || row >= ItemCount()) return p;
    const TrashBrowser& browser = model_->Browser();
    p.name = QString::fromUtf8(browser.NameText(row));
    p.type = model_->TypeText(row);
    p.isFolder = browser.IsFolder(row);
    // Inside a trashed folder: where the entry was before, and when it went with its item.
    p.location = FromPath(browser.LocationOfRow(row));
    p.deleted = QString::fromUtf8(browser.DeletedTextOfRow(row));
    std::optional<std::uint64_t> bytes;
    if (ShowsTrashRoot())
        bytes = browser.Item(row).sizeBytes;
    else if (browser.IsFolder(row))
        bytes = FolderTreeSize(browser.PlaceOfRow(row));
    else
        bytes = browser.Entry(row).sizeBytes;
    if (bytes) p.size = SizeWithBytes(*bytes);
    return p;
}

void TrashListView::ShowProperties(int row) {
    if (row < 0 || row >= ItemCount()) return;
    PropertiesDialog dialog(PropertiesOf(row), this);
    dialog.exec();
}

QPoint TrashListView::KeyboardMenuPosition() const {
    const int row = SelectedRowIndex();
    const QRect rect = row >= 0 ? visualRect(model_->index(row, 0)) : QRect();
    if (!rect.isValid() || !viewport()->rect().intersects(rect))
        return viewport()->mapToGlobal(viewport()->rect().center());
    return viewport()->mapToGlobal(rect.bottomLeft());
}

void TrashListView::ShowContextMenu(const QPoint& globalPos) {
    const int row = SelectedRowIndex();
    if (row < 0) return;
    QMenu menu(this);
    QAction* restore = nullptr;
    QAction* remove = nullptr;
    // Inside a trashed folder there is nothing to restore or delete on its own.
    if (ShowsTrashRoot()) {
        restore = menu.addAction(Text(kRestoreCommand));
        restore->setStatusTip(Text(kRestoreCommandTip));
        remove = menu.addAction(Text(kDeleteCommand));
        remove->setStatusTip(Text(kDeleteCommandTip));
        menu.addSeparator();
    }
    QAction* properties = menu.addAction(Text(kPropertiesCommand));
    properties->setStatusTip(Text(kPropertiesCommandTip));
    properties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    for (QAction* action : menu.actions()) action->setToolTip(action->statusTip());

    // Chosen by click, key or shortcut alike; acted on once the menu is gone.
    QAction* chosen = nullptr;
    connect(&menu, &QMenu::triggered, &menu, [&](QAction* action) {
        chosen = action;
        menu.close();
    });
    menu.exec(globalPos);
    if (chosen == nullptr) return;
    if (chosen == restore) RestoreRow(row);
    if (chosen == remove) DeleteRow(row);
    if (chosen == properties) ShowProperties(row);
}

void TrashListView::contextMenuEvent(QContextMenuEvent* event) {
    RunHandler(this, [&] {
        if (event->reason() != QContextMenuEvent::Mouse) {
            ShowContextMenu(KeyboardMenuPosition());
            return;
        }
        const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (!at.isValid()) return;
        SelectAndShow(at.row());
        ShowContextMenu(event->globalPos());
    });
}

void TrashListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_F5:
            RunHandler(this, [this] { RefreshView(); });
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers == Qt::AltModifier)
                RunHandler(this, [this] { ShowProperties(SelectedRowIndex()); });
            else
                RunHandler(this, [this] { OpenRow(SelectedRowIndex()); });
            return;
        case Qt::Key_Backspace:
            RunHandler(this, [this] { GoUp(); });
            return;
        case Qt::Key_Menu:
            RunHandler(this, [this] { ShowContextMenu(KeyboardMenuPosition()); });
            return;
        case Qt::Key_F10:
            if (modifiers == Qt::ShiftModifier) {
                RunHandler(this, [this] { ShowContextMenu(KeyboardMenuPosition()); });
                return;
            }
            break;
        default:
            break;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace varnelo
