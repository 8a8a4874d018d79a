// The list's own commands over a sandboxed trash filled by the real trash tools: open,
// navigate, read again, restore, delete one item, properties.
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "tests/support/sandbox.h"
#include "tests/ui/qt/modal_answerer.h"
#include "tests/ui/qt/program_fixture.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/find_dialog.h"
#include "ui/qt/main_window.h"
#include "ui/qt/properties_dialog.h"
#include "ui/qt/startup.h"
#include "ui/qt/trash_list_view.h"

using namespace varnelo;
using varnelo::test::BackDate;
using varnelo::test::Program;
using varnelo::test::RunPeer;
using varnelo::test::Sandbox;

namespace {

// Collects the name of every row, top to bottom, as the list reports it. The tests compare this
// against the expected order and look rows up in it.
QStringList Names(TrashListView& list) {
    QStringList names;
    for (int row = 0; row < list.ItemCount(); ++row)
        names << QString::fromStdString(list.ItemName(row));
    return names;
}

// Gives -1 when no row carries the name, because QStringList::indexOf returns -1 for a miss.
int RowOf(TrashListView& list, const QString& name) { return Names(list).indexOf(name); }

// Reads the display text of one cell through the view's model. A cell with no display data reads
// as an empty QString, which several checks rely on.
QString Cell(TrashListView& list, int row, int column) {
    return list.Model()->data(list.Model()->index(row, column), Qt::DisplayRole).toString();
}

// Reads the entries of a menu through its accessibility interface, the way a screen reader would
// see them. Entries with an empty name are skipped. With no interface the result is empty.
QStringList AccessibleNames(QMenu* menu) {
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; face && i < face->childCount(); ++i) {
        const QString name = face->child(i)->text(QAccessible::Name);
        if (!name.isEmpty()) names << name;
    }
    return names;
}

// Answers what a command opens: picks a menu entry (or closes the menu), answers a
// question with `answer`, records every message box by its icon, hands any other dialog
// to onDialog before closing it.
class Answerer : public QObject {
  public:
    // Polls every 10 ms. A menu or modal dialog opened by a command runs its own event loop, and
    // this timer keeps firing inside it, so each one is answered while the command is still
    // running. The Answerer must therefore exist before the command is triggered.
    Answerer() {
        connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
        timer_.start(10);
    }

    // Matched against each action's text with the '&' mnemonic markers removed. A pick that
    // matches nothing closes the menu the same way an empty pick does.
    QString pick;  // the accessible name of the menu entry to choose; empty: close the menu
    // The button pressed in any message box, whatever its icon. A box without this button is
    // simply accepted.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Called with each modal dialog that is not a message box, while it is still shown, so the
    // test can read its fields before it is accepted.
    std::function<void(QWidget*)> onDialog;
    // Called with the popup before an entry is chosen, while the menu is still open and visible.
    std::function<void(QMenu*)> onMenu;

    // Overwritten each time a menu is seen, so after several menus it holds only the latest one.
    QStringList menu;  // accessible names of the entries of the last menu shown
    // Texts of every message box seen, sorted by icon: Question, Warning and Critical have their
    // own lists, and every other icon goes to infos.
    QStringList infos, warnings, errors, questions;

  private:
    // Handles at most one thing per tick. An open popup menu takes precedence over a modal dialog,
    // so a menu opened from inside a dialog is handled first.
    void Answer() {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // A popup that is not yet visible is left for a later tick, so its entries are read
            // only once they are shown.
            if (!popup->isVisible()) return;
            menu = AccessibleNames(popup);
            if (onMenu) onMenu(popup);
            // When several actions match the pick, the last match is the one chosen.
            QAction* chosen = nullptr;
            for (QAction* action : popup->actions())
                if (!pick.isEmpty() && QString(action->text()).remove('&') == pick) chosen = action;
            if (chosen) {
                // Makes the chosen action current and then presses Return, which triggers it the
                // way a keyboard user would.
                popup->setActiveAction(chosen);
                QTest::keyClick(popup, Qt::Key_Return);
            } else {
                QTest::keyClick(popup, Qt::Key_Escape);
            }
            // Returns here so that a dialog opened by the chosen entry is handled on a later tick,
            // not in this one.
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        // With neither a popup nor a modal widget there is nothing to answer, which is the normal
        // state between commands.
        if (!modal) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            switch (box->icon()) {
                case QMessageBox::Question:
                    questions << box->text();
                    break;
                case QMessageBox::Warning:
                    warnings << box->text();
                    break;
                case QMessageBox::Critical:
                    errors << box->text();
                    break;
                default:
                    infos << box->text();
                    break;
            }
            // Prefers the requested button so that the dialog's own reaction to it runs, for
            // example No declining a delete. Accepting is the fallback when the box has no such
            // button.
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // onDialog runs before accept so it still sees the dialog's contents as they were
            // shown.
            if (onDialog) onDialog(dialog);
            dialog->accept();
        }
    }

    // A member of the Answerer, so polling stops when the Answerer goes out of scope at the end of
    // a test.
    QTimer timer_;
};

}  // namespace

// Each test gets a fresh sandboxed trash that is filled through the real trash tools. The window
// is built over it, and the list is driven by keys, mouse and menu while an Answerer handles what
// opens.
class TestListCommands : public QObject {
    Q_OBJECT

  public slots:
    // The desktop's handler for file: addresses while a test runs.
    void openUrl(const QUrl& url) { opened_ << url; }

  private:
    // Created in init and destroyed in cleanup, so no test sees another test's files.
    std::unique_ptr<Sandbox> sandbox_;
    // Every URL the program asked the desktop to open during the current test, in order.
    QList<QUrl> opened_;

    // Originals are made under <sandbox root>/data. That is the original location the trash
    // records and restores to.
    QString Data() const { return QString::fromStdString(sandbox_->root().string()) + "/data"; }
    QString Trash() const { return QString::fromStdString(sandbox_->homeTrash().string()); }
    // Creates any missing parent folders first. If the file cannot be opened, nothing is written,
    // but the path is still returned.
    QString Make(const QString& relative, const QByteArray& content = "x") {
        const QString path = Data() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(content);
        return path;
    }
    // An unreadable or missing file reads as an empty array. A check against expected contents
    // therefore also fails when the file is gone.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The trash keeps each item under files/<entry>, with its record at info/<entry>.trashinfo.
    QString FilesPath(const QString& entry) const { return Trash() + "/files/" + entry; }
    QString InfoPath(const QString& entry) const {
        return Trash() + "/info/" + entry + ".trashinfo";
    }
    // QFileInfo::exists follows links, so a dangling symlink would count as absent. The isSymLink
    // check counts it as present.
    static bool Exists(const QString& path) {
        return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    }

    // Every object below the sandbox, links not followed: equal listings mean nothing
    // changed.
    QStringList Everything() const {
        // Each line holds a path, its size and, for regular files, their contents. Sorting makes
        // the listing independent of the directory iteration order.
        QStringList all;
        QDirIterator it(QString::fromStdString(sandbox_->root().string()),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // Symlinks are listed but their targets are not read, so a link's line does not depend
            // on the file it points to.
            all << path + " " + QString::number(info.size()) + " " +
                       (info.isFile() && !info.isSymLink() ? QString::fromUtf8(Read(path)) : "");
        }
        all.sort();
        return all;
    }

    // As a mouse gives it: the first click's press and release, then the double click.
    static void DoubleClick(TrashListView& list, QPoint at) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }

    // The list needs focus so that the Menu key reaches it. The tests check results straight after
    // this call, so a running Answerer must handle the menu, and whatever it opens, during the key
    // press.
    static void OpenMenu(TrashListView& list) {
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Menu);
    }

  private slots:
    // Application-wide setup, done once for all tests in this class.
    void initTestCase() { SetUpApplication(); }
    // Routing file: URLs to openUrl means opening an item records its URL instead of starting a
    // real application.
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        opened_.clear();
        QDesktopServices::setUrlHandler("file", this, "openUrl");
    }
    // The handler is removed before the sandbox goes, so no URL is sent to this object after the
    // test ends.
    void cleanup() {
        QDesktopServices::unsetUrlHandler("file");
        sandbox_.reset();
    }

    // Restoring one of two items puts its contents back at the original path. It removes both its
    // files entry and its record, leaves the other item alone, and updates the count label.
    void restorePutsTheItemBackAndRecounts() {
        Make("report.txt", "quarterly");
        Make("keep.txt", "k");
        RunPeer("trash-put", {Data() + "/report.txt", Data() + "/keep.txt"});
        Program p;
        // The count label shows the number of trash items followed by 个.
        QCOMPARE(p.form.lblTotal->text(), QString("2个"));
        // The context menu acts on the selected row, so the row is selected before the menu is
        // opened.
        p.list().SelectRow(RowOf(p.list(), "report.txt"));

        Answerer answerer;
        answerer.pick = "还原(E)";
        OpenMenu(p.list());

        // At the trash's root the menu offers restore, delete and properties, in that order.
        QCOMPARE(answerer.menu, (QStringList{"还原(E)", "删除(D)", "属性(R)"}));
        QCOMPARE(Read(Data() + "/report.txt"), QByteArray("quarterly"));
        QVERIFY(!Exists(FilesPath("report.txt")));
        QVERIFY(!Exists(InfoPath("report.txt")));
        // The item that was not restored keeps its record.
        QVERIFY(Exists(InfoPath("keep.txt")));
        QCOMPARE(Names(p.list()), QStringList{"keep.txt"});
        QCOMPARE(p.form.lblTotal->text(), QString("1个"));
        // A successful restore raises no message box of any kind.
        QVERIFY(answerer.warnings.isEmpty() && answerer.errors.isEmpty() &&
                answerer.infos.isEmpty());
    }

    // The original path is taken again after trashing. Restore must then warn and leave every file
    // in the sandbox exactly as it was.
    void restoreRefusesAnOccupiedPlaceAndChangesNothing() {
        Make("draft.txt", "old");
        RunPeer("trash-put", {Data() + "/draft.txt"});
        // Runs after trash-put, so this is a new file sitting at the place the trashed item would
        // go back to.
        Make("draft.txt", "rewritten since");
        Program p;
        p.list().SelectRow(0);
        // Snapshot of the whole sandbox: names, sizes and contents. After the refused restore it
        // is compared with a fresh one.
        const QStringList before = Everything();

        Answerer answerer;
        answerer.pick = "还原(E)";
        OpenMenu(p.list());

        QCOMPARE(answerer.warnings.size(), 1);
        // The warning names the item and explains that the place is taken. The full text goes into
        // the failure message for diagnosis.
        QVERIFY2(answerer.warnings[0].startsWith("无法还原“draft.txt”。\n原位置已有同名"),
                 qPrintable(answerer.warnings[0]));
        // The occupied path ends the warning.
        QVERIFY(answerer.warnings[0].endsWith(Data() + "/draft.txt"));
        QCOMPARE(Everything(), before);
        QCOMPARE(p.list().ItemCount(), 1);  // read again all the same
    }

    // The original's parent folders no longer exist. Restore creates both projects and
    // projects/2024 and puts the file back with its contents.
    void restoreRecreatesAMissingFolder() {
        Make("projects/2024/plan.txt", "plan");
        RunPeer("trash-put", {Data() + "/projects/2024/plan.txt"});
        sandbox_->RequireInside((Data() + "/projects").toStdString());
        // Removes the whole projects tree, so both levels of the original path are missing when
        // the restore runs.
        QVERIFY(QDir(Data() + "/projects").removeRecursively());
        Program p;
        p.list().SelectRow(0);

        Answerer answerer;
        answerer.pick = "还原(E)";
        OpenMenu(p.list());

        QCOMPARE(Read(Data() + "/projects/2024/plan.txt"), QByteArray("plan"));
        QVERIFY(!Exists(InfoPath("plan.txt")));
        // The restored item was the only one, so the list is left empty.
        QCOMPARE(p.list().ItemCount(), 0);
        QVERIFY(answerer.warnings.isEmpty());
    }

    // Delete asks first. A No changes nothing. A Yes removes the item's files entry and its
    // record, for a folder tree and for an entry that has no record.
    void deleteRemovesThatItemOnlyOnceConfirmed() {
        Make("tree/sub/deep.txt", QByteArray(3000, 'd'));
        Make("other.txt", "o");
        // Trashes through gio instead of trash-put, so records written by a second tool are read
        // as well.
        RunPeer("gio", {"trash", Data() + "/tree", Data() + "/other.txt"});
        // An entry without a .trashinfo, as a crashed tool may leave it.
        Sandbox::WriteFile(sandbox_->homeTrash() / "files" / "orphan", "o");
        // Program is built after the orphan is written, so the list reads it together with the two
        // trashed items.
        Program p;
        // The folder comes first, then the files in name order, with the recordless orphan listed
        // like any other item.
        QCOMPARE(Names(p.list()), (QStringList{"tree", "orphan", "other.txt"}));
        sandbox_->RequireInside(FilesPath("tree").toStdString());
        sandbox_->RequireInside(FilesPath("orphan").toStdString());

        // Declined: nothing at all happens.
        p.list().SelectRow(0);
        const QStringList before = Everything();
        Answerer answerer;
        answerer.pick = "删除(D)";
        // The question is answered with No, so the delete is declined.
        answerer.answer = QMessageBox::No;
        OpenMenu(p.list());
        // Exactly one question was asked, and it names the selected item.
        QCOMPARE(answerer.questions, QStringList{"确实要永久删除“tree”吗？\n删除后无法恢复。"});
        QCOMPARE(Everything(), before);
        QCOMPARE(p.list().ItemCount(), 3);

        // Confirmed, for a folder deleted just now and for an entry without a record.
        answerer.answer = QMessageBox::Yes;
        // The selection is still on tree, so this second menu deletes it, answering Yes.
        OpenMenu(p.list());
        QVERIFY(!Exists(FilesPath("tree")));
        QVERIFY(!Exists(InfoPath("tree")));
        QCOMPARE(Names(p.list()), (QStringList{"orphan", "other.txt"}));
        QCOMPARE(p.form.lblTotal->text(), QString("2个"));
        // Delete also works for an entry that has only a files entry and no .trashinfo.
        p.list().SelectRow(RowOf(p.list(), "orphan"));
        OpenMenu(p.list());
        QVERIFY(!Exists(FilesPath("orphan")));
        QCOMPARE(Names(p.list()), QStringList{"other.txt"});
        QVERIFY(Exists(FilesPath("other.txt")) && Exists(InfoPath("other.txt")));
        // One question for each delete attempt: the declined one, tree and orphan.
        QCOMPARE(answerer.questions.size(), 3);
        QVERIFY(answerer.warnings.isEmpty() && answerer.infos.isEmpty());
    }

    // The entry under the name the list read is replaced by a different file before the delete.
    // The delete must report failure and leave both the new file and the record in place.
    void deleteSaysSoWhenTheItemChangedMeanwhile() {
        Make("note.txt", "first");
        RunPeer("trash-put", {Data() + "/note.txt"});
        Program p;
        p.list().SelectRow(0);
        // Replaced behind the list's back; the old one moved aside keeps its inode busy.
        sandbox_->RequireInside(FilesPath("note.txt").toStdString());
        // Moved into data, outside the trash. The old file therefore still exists under another
        // name while its place in files is taken.
        QVERIFY(QFile::rename(FilesPath("note.txt"), Data() + "/aside"));
        // Same name, different contents: the file the list read is no longer the one at this path.
        Sandbox::WriteFile(FilesPath("note.txt").toStdString(), "second");

        Answerer answerer;
        answerer.pick = "删除(D)";
        OpenMenu(p.list());
        QCOMPARE(answerer.warnings.size(), 1);
        // The warning starts by naming the item that could not be deleted.
        QVERIFY(answerer.warnings[0].startsWith("未能删除“note.txt”"));
        QCOMPARE(Read(FilesPath("note.txt")), QByteArray("second"));
        QVERIFY(Exists(InfoPath("note.txt")));
    }

    // Enter and double click go into a trashed folder and Backspace comes back out. Inside a
    // folder the columns that belong only to trash items stay empty, and a symlink is opened
    // instead of entered.
    void navigatesIntoATrashedFolderAndBack() {
        Make("album/sub/c.txt", "c");
        Make("album/a.jpg", QByteArray(2048, 'a'));
        Make("album/b10.jpg", "b");
        Make("album/b2.jpg", "b");
        Make("elsewhere/secret", "s");
        // A link from inside the trashed folder to a folder outside it.
        QFile::link(Data() + "/elsewhere", Data() + "/album/link");
        Make("loose.txt", "l");
        RunPeer("trash-put", {Data() + "/album", Data() + "/loose.txt"});
        Program p;
        TrashListView& list = p.list();
        // The list has no edit triggers, so no editor can open on its cells.
        QCOMPARE(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        list.setFocus();
        list.SelectRow(0);

        // Return on a selected folder row opens that folder in the list.
        QTest::keyClick(&list, Qt::Key_Return);
        QVERIFY(!list.ShowsTrashRoot());
        // Folders come first. Files follow in natural order, so b2 sorts before b10. The link is
        // listed as a file.
        QCOMPARE(Names(list), (QStringList{"sub", "a.jpg", "b2.jpg", "b10.jpg", "link"}));
        // The 2048-byte a.jpg shows as 2 KB.
        QCOMPARE(Cell(list, 1, TrashListModel::SizeColumn), QString("2 KB"));
        // Row 0 is the folder sub, and inside a trashed folder it gets no size text.
        QCOMPARE(Cell(list, 0, TrashListModel::SizeColumn), QString());
        QCOMPARE(Cell(list, 1, TrashListModel::OriginalFolderColumn), QString());
        QCOMPARE(Cell(list, 1, TrashListModel::DeletedColumn), QString());
        QVERIFY(!Cell(list, 1, TrashListModel::ModifiedColumn).isEmpty());
        // Entering a folder selects its first row.
        QCOMPARE(list.SelectedRowIndex(), 0);
        QCOMPARE(list.SelectedStorePath(), std::string());  // nothing here is a trash item
        // The count stays 2 because it counts the trash's items, not the rows shown inside the
        // folder.
        QCOMPARE(p.form.lblTotal->text(), QString("2个"));  // the totals stay the trash's

        // A link is shown, not entered: the desktop gets it like a file.
        list.SelectRow(RowOf(list, "link"));
        // Keypad Enter on the link opens it through the desktop and does not enter it, so the five
        // rows stay.
        QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Names(list).size(), 5);
        QCOMPARE(opened_.size(), 1);

        // Row 0 is sub. A double click at its centre enters it.
        const QRect sub = list.visualRect(list.Model()->index(0, 0));
        DoubleClick(list, sub.center());
        QCOMPARE(Names(list), QStringList{"c.txt"});
        // F2, often used to rename, opens no line editor in the viewport.
        QTest::keyClick(&list, Qt::Key_F2);  // names are not edited in place
        QVERIFY(!list.viewport()->findChild<QLineEdit*>());

        // Backspace goes up one level and selects the folder it came out of.
        QTest::keyClick(&list, Qt::Key_Backspace);
        QCOMPARE(Names(list).size(), 5);
        QCOMPARE(list.SelectedRowIndex(), RowOf(list, "sub"));
        // A second Backspace reaches the trash root and selects the top item it came from, album
        // at row 0.
        QTest::keyClick(&list, Qt::Key_Backspace);
        QVERIFY(list.ShowsTrashRoot());
        QCOMPARE(Names(list), (QStringList{"album", "loose.txt"}));
        QCOMPARE(list.SelectedRowIndex(), 0);

        // In the root Backspace does nothing.
        list.SelectRow(1);
        // Created before the key press, so any message box Backspace might raise at the root would
        // be answered and recorded.
        Answerer answerer;
        QTest::keyClick(&list, Qt::Key_Backspace);
        QVERIFY(list.ShowsTrashRoot());
        QCOMPARE(Names(list), (QStringList{"album", "loose.txt"}));
        QCOMPARE(list.SelectedRowIndex(), 1);
        // Gives the 10 ms timer a few ticks, so a box opened after the key press would still be
        // caught before the check.
        QTest::qWait(30);
        QVERIFY(answerer.infos.isEmpty() && answerer.warnings.isEmpty());
    }

    // F5 inside a folder reads that folder again. When the folder has gone, F5 reads the whole
    // trash instead.
    void refreshInAFolderReadsThatFolderAgain() {
        Make("album/a.jpg", "a");
        RunPeer("trash-put", {Data() + "/album"});
        Program p;
        TrashListView& list = p.list();
        list.SelectRow(0);
        // OpenRow enters the folder directly, without keys or mouse.
        list.OpenRow(0);
        QCOMPARE(Names(list), QStringList{"a.jpg"});
        // Written straight into the trashed folder after it was listed, so only a fresh read can
        // show it.
        Sandbox::WriteFile(sandbox_->homeTrash() / "files/album/late.txt", "l");

        // The view stays inside album, and the new file now appears in it.
        QTest::keyClick(&list, Qt::Key_F5);
        QVERIFY(!list.ShowsTrashRoot());
        QCOMPARE(Names(list), (QStringList{"a.jpg", "late.txt"}));
        // The count is still the number of trash items, one folder.
        QCOMPARE(p.form.lblTotal->text(), QString("1个"));

        // A folder that went away meanwhile: F5 falls back to reading the trash.
        sandbox_->RequireInside(FilesPath("album").toStdString());
        // The folder the view is showing is removed from the trash.
        QVERIFY(QDir(FilesPath("album")).removeRecursively());
        QTest::keyClick(&list, Qt::Key_F5);
        // The fallback lands at the root, which is now empty, and the count label drops to 0.
        QVERIFY(list.ShowsTrashRoot());
        QCOMPARE(list.ItemCount(), 0);
        QCOMPARE(p.form.lblTotal->text(), QString("0个"));
    }

    // Analyse, clear and search started while a folder is shown all work on the trash's root
    // items, and each one returns the view to the root first.
    void analyseClearAndSearchFromAFolderWorkOnTheTrash() {
        Make("old.txt", QByteArray(3000, 'o'));
        Make("album/a.jpg", QByteArray(1000, 'a'));
        RunPeer("trash-put", {Data() + "/old.txt", Data() + "/album"});
        // Only the record's deletion date is moved 90 days back, so old.txt falls before the
        // 30-day cutoff and album does not.
        BackDate(InfoPath("old.txt"), 90);
        sandbox_->RequireInside(FilesPath("old.txt").toStdString());
        Program p;
        TrashListView& list = p.list();
        // Days mode with 30 selects items deleted more than 30 days ago.
        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("30");

        list.OpenRow(RowOf(list, "album"));
        QVERIFY(!list.ShowsTrashRoot());
        QString report;
        Answerer answerer;
        // Only the analysis dialog's text is captured. Any other dialog is accepted without being
        // read.
        answerer.onDialog = [&](QWidget* dialog) {
            if (dialog == &p.analyze) report = p.analyze.InfoText;
        };
        QTest::mouseClick(p.form.BtnAnalyse, Qt::LeftButton);
        // One old item, the 3000-byte old.txt, reported as 3KB. Lines in the report are separated
        // by \r.
        QCOMPARE(report, QString("回收站中有 30 天前删除文件或文件夹：1项\r合计占用空间：3KB"));
        QVERIFY(list.ShowsTrashRoot());

        list.OpenRow(RowOf(list, "album"));
        // The search button also brings the view back to the root.
        QTest::mouseClick(p.form.BtnSeek, Qt::LeftButton);
        QVERIFY(list.ShowsTrashRoot());
        // The find dialog stays open after the search button, so it is hidden before the next
        // step.
        p.form.FindDialog1->hide();

        list.OpenRow(RowOf(list, "album"));
        // Clear removes only the old top item, and the album contents stay in the trash.
        QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
        // Two information boxes follow each other: the number of items removed, then the space
        // freed.
        QCOMPARE(answerer.infos, (QStringList{"删除文件或文件夹：1项", "释放空间：3KB"}));
        QVERIFY(!Exists(FilesPath("old.txt")));
        QVERIFY(Exists(FilesPath("album/a.jpg")));
        QCOMPARE(Names(list), QStringList{"album"});
        QVERIFY(answerer.errors.isEmpty());

        // The search's own step from a folder view.
        list.OpenRow(0);
        // Search text that matches the trash item album.
        p.form.FindDialog1->findEdit->setText("album");
        // Emitting Find directly runs the search step itself, without clicking in the dialog.
        emit p.form.FindDialog1->Find();
        QVERIFY(list.ShowsTrashRoot());
        // The hit is album at row 0 of the root.
        QCOMPARE(list.SelectedRowIndex(), 0);
    }

    // Opening a file sends its path inside the trash's files folder to the desktop as a file: URL,
    // whether the file is a root item or inside a trashed folder. The file itself is left
    // unchanged.
    void openingAFileHandsItToTheDesktop() {
        // A name with CJK characters and a space, which both have to survive the conversion to a
        // URL.
        Make("季度 报告.txt", "r");
        Make("album/photo.jpg", "p");
        RunPeer("trash-put", {Data() + "/季度 报告.txt", Data() + "/album"});
        Program p;
        TrashListView& list = p.list();
        const int file = RowOf(list, "季度 报告.txt");
        list.SelectRow(file);
        list.setFocus();

        // Return on a file row opens it; the view does not navigate.
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(FilesPath("季度 报告.txt"))});
        const QRect rect = list.visualRect(list.Model()->index(file, 0));
        // A double click on the same row opens it a second time, and the view stays at the root.
        DoubleClick(list, rect.center());
        QCOMPARE(opened_.size(), 2);
        QVERIFY(list.ShowsTrashRoot());

        list.OpenRow(RowOf(list, "album"));
        // The first row inside album is photo.jpg, so this second OpenRow opens the file.
        list.OpenRow(0);
        QCOMPARE(opened_.last(), QUrl::fromLocalFile(FilesPath("album/photo.jpg")));
        QCOMPARE(Read(FilesPath("album/photo.jpg")), QByteArray("p"));  // only handed over
    }

    // A name that is not UTF-8 has a look-alike whose text reads the same: the desktop
    // is handed the very bytes of the entry, never a conversion of them.
    void openingANameThatIsNotUtf8HandsOverItsExactBytes() {
        // Works in raw bytes, so the names are never converted to text on the way to disk.
        const QByteArray files = QFile::encodeName(Trash()) + "/files/";
        // The single byte \xE9 on its own is not valid UTF-8.
        const QByteArray latin1 = "caf\xE9.txt";
        const QByteArray twin = "caf\xEF\xBF\xBD.txt";  // what a lossy reading makes of it
        // Both entries go straight into files without a record, so the list reads them as items
        // that have no .trashinfo.
        for (const QByteArray& name : {latin1, twin}) {
            sandbox_->RequireInside((files + name).toStdString());
            Sandbox::WriteFile((files + name).toStdString(), name.toStdString());
        }
        Program p;
        TrashListView& list = p.list();
        // Opens every row. Two distinct URLs afterwards show that the two names were never merged
        // into one.
        for (int row = 0; row < list.ItemCount(); ++row) {
            list.SelectRow(row);
            list.OpenRow(row);
        }
        QCOMPARE(opened_.size(), 2);
        QList<QByteArray> paths;
        for (const QUrl& url : opened_)
            paths << QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        QVERIFY(paths.contains(files + latin1));
        QVERIFY(paths.contains(files + twin));
    }

    // The properties dialog shows the original name, the original folder, the deletion date, the
    // size and the type. Inside a trashed folder an entry takes its deletion date from the trash
    // item it lies in.
    void propertiesShowWhatTheItemWas() {
        Make("report.txt", QByteArray(1500, 'r'));
        // The album tree holds 4000 + 100 = 4100 bytes in all.
        Make("album/sub/deep.txt", QByteArray(4000, 'd'));
        Make("album/a.jpg", QByteArray(100, 'a'));
        RunPeer("trash-put", {Data() + "/report.txt", Data() + "/album"});
        Program p;
        TrashListView& list = p.list();

        // The dialog's shown values, copied while the dialog is still up.
        struct Shown {
            QString title, name, location, deleted, size, type;
        };
        Shown shown;
        Answerer answerer;
        // Dialogs other than PropertiesDialog are ignored and left to be accepted.
        answerer.onDialog = [&](QWidget* dialog) {
            auto* d = qobject_cast<PropertiesDialog*>(dialog);
            if (!d) return;
            shown = {d->windowTitle(),        d->nameValue->text(), d->locationValue->text(),
                     d->deletedValue->text(), d->sizeValue->text(), d->typeValue->text()};
        };

        // Alt+Enter on a file of the trash's root.
        const int report = RowOf(list, "report.txt");
        list.SelectRow(report);
        list.setFocus();
        // Alt+Return opens the properties of the selected row.
        QTest::keyClick(&list, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(shown.title, QString("Varnelo - report.txt 属性"));
        QCOMPARE(shown.name, QString("report.txt"));
        // For a root item the location is the folder the item was trashed from.
        QCOMPARE(shown.location, Data());
        QCOMPARE(shown.deleted, Cell(list, report, TrashListModel::DeletedColumn));
        QVERIFY(!shown.deleted.isEmpty());
        // 1,500 bytes is shown as 2 KB, so any part of a KB counts as a whole one. The exact byte
        // count follows, with digit grouping.
        QCOMPARE(shown.size, QString("2 KB（1,500 字节）"));
        QCOMPARE(shown.type, Cell(list, report, TrashListModel::TypeColumn));
        QVERIFY(!shown.type.isEmpty());

        // From the menu, on a folder: the size of its whole tree.
        const QString albumDeleted =
            Cell(list, RowOf(list, "album"), TrashListModel::DeletedColumn);
        list.SelectRow(RowOf(list, "album"));
        answerer.pick = "属性(R)";
        OpenMenu(list);
        // The size of the whole tree: 4,100 bytes, shown as 5 KB.
        QCOMPARE(shown.size, QString("5 KB（4,100 字节）"));

        // Inside the folder the menu offers properties only; a folder there is counted too.
        list.OpenRow(RowOf(list, "album"));
        // sub is a folder inside the trashed folder.
        list.SelectRow(RowOf(list, "sub"));
        OpenMenu(list);
        // Inside a trashed folder the menu offers properties only.
        QCOMPARE(answerer.menu, QStringList{"属性(R)"});
        QCOMPARE(shown.name, QString("sub"));
        // The location is the original path of the folder the entry lies in.
        QCOMPARE(shown.location, Data() + "/album");
        QCOMPARE(shown.deleted, albumDeleted);
        // sub holds only deep.txt, 4,000 bytes, shown as 4 KB.
        QCOMPARE(shown.size, QString("4 KB（4,000 字节）"));
        list.OpenRow(RowOf(list, "sub"));
        list.SelectRow(0);
        // Alt+Return works inside folders too.
        QTest::keyClick(&list, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(shown.name, QString("deep.txt"));
        QCOMPARE(shown.location, Data() + "/album/sub");
    }

    // The menu opens only when a row is selected. It opens from the Menu key, from Shift+F10 and
    // from a right click, and a right click first selects the row under the pointer.
    void theMenuOpensFromKeyboardAndMouse() {
        Make("a.txt", "a");
        Make("b.txt", "b");
        RunPeer("trash-put", {Data() + "/a.txt", Data() + "/b.txt"});
        Program p;
        TrashListView& list = p.list();
        Answerer answerer;

        list.clearSelection();
        OpenMenu(list);
        // Waits long enough for the 10 ms timer to see a menu if one had opened.
        QTest::qWait(30);
        QVERIFY(answerer.menu.isEmpty());  // no row, no menu

        list.SelectRow(0);
        list.setFocus();
        // Shift+F10 opens the context menu just as the Menu key does.
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(answerer.menu, (QStringList{"还原(E)", "删除(D)", "属性(R)"}));

        // A right click selects the row under the mouse first.
        answerer.menu.clear();
        const QRect second = list.visualRect(list.Model()->index(1, 0));
        // A context-menu event with the Mouse reason, delivered at the centre of row 1. It stands
        // in for a right click.
        QContextMenuEvent click(QContextMenuEvent::Mouse, second.center(),
                                list.viewport()->mapToGlobal(second.center()));
        QApplication::sendEvent(list.viewport(), &click);
        QCOMPARE(list.SelectedRowIndex(), 1);
        QCOMPARE(answerer.menu.size(), 3);
        // pick is empty, so every menu was closed with Escape and nothing was restored or deleted.
        QVERIFY(Exists(FilesPath("a.txt")) && Exists(FilesPath("b.txt")));  // closed unused
    }

    // Saves pictures of the context menu and the properties dialog only when a directory is given.
    void screenshots() {
        const QByteArray dir = qgetenv("VARNELO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set VARNELO_SCREENSHOT_DIR to keep pictures of the menu and dialog");
        Make("季度报告.docx", QByteArray(35000, 'q'));
        RunPeer("trash-put", {Data() + "/季度报告.docx"});
        Program p;
        // Lets the window show and paint before the menu is opened.
        QTest::qWait(50);
        p.list().SelectRow(0);
        bool menuSaved = false, dialogSaved = false;
        Answerer answerer;
        answerer.onMenu = [&](QMenu* menu) {
            // A short wait inside onMenu, so the menu is fully painted before it is grabbed.
            QTest::qWait(20);
            menuSaved = menu->grab().save(QString::fromLocal8Bit(dir) + "/context_menu.png");
        };
        answerer.onDialog = [&](QWidget* dialog) {
            dialogSaved = dialog->grab().save(QString::fromLocal8Bit(dir) + "/properties.png");
        };
        // pick is empty, so the menu is grabbed and then closed.
        OpenMenu(p.list());
        // Opens the properties of row 0 directly, and onDialog grabs the dialog before it is
        // accepted.
        p.list().ShowProperties(0);
        QVERIFY(menuSaved && dialogSaved);
    }
};

// Creates the application and runs every private slot of the class as a test.
QTEST_MAIN(TestListCommands)
#include "tst_list_commands.moc"
