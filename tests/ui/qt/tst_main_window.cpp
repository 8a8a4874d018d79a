// The main window over a sandboxed trash filled by the real trash tools.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <chrono>
#include <memory>

#include "tests/support/sandbox.h"
#include "tests/ui/qt/modal_answerer.h"
#include "tests/ui/qt/program_fixture.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/date_picker.h"
#include "ui/qt/find_dialog.h"
#include "ui/qt/link_label.h"
#include "ui/qt/main_window.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/startup.h"
#include "ui/qt/trash_list_view.h"

using namespace varnelo;
using varnelo::test::BackDate;
using varnelo::test::ModalAnswerer;
using varnelo::test::Program;
using varnelo::test::RunPeer;
using varnelo::test::Sandbox;

namespace {

// Reads the display text of one cell of the window's list.
QString Cell(const TForm1& form, int row, int column) {
    const auto* model = form.ShellListView1->Model();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// Uses the point size when one is given and the pixel size otherwise. Font(f, 0, 10) is 10 pt,
// while Font(f, 12) is 12 px.
QFont Font(const char* family, int pixels, int points = 0) {
    QFont font(family);
    if (points > 0)
        font.setPointSize(points);
    else
        font.setPixelSize(pixels);
    return font;
}

// Qt's own measure of what a control needs to show its text whole.
QSize Needed(QWidget* w) {
    // A word-wrapped label is measured at its current width, and its height is what that width
    // needs. Other labels are measured by their text with & treated as a mnemonic marker, so the
    // marker adds no width.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->wordWrap()) return {w->width(), label->heightForWidth(w->width())};
        return label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
    }
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->fontMetrics().size(Qt::TextShowMnemonic, button->text()) + QSize(8, 4);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->minimumSizeHint();
    return w->sizeHint();
}

// Every control with a text shows it whole; no two overlap; all lie inside their parent.
void ExpectTextsFit(QWidget* container) {
    // Only direct children are checked. Controls nested deeper are checked by calling this on
    // their own container.
    const QList<QWidget*> controls = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : controls) {
        // Controls hidden in the container are left out of every check, including the overlap
        // checks against others.
        if (!w->isVisibleTo(container)) continue;
        // The accessible name, or the text property when there is none, labels the failure
        // messages.
        const QString name =
            w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
        const QSize need = Needed(w);
        QVERIFY2(need.width() <= w->width() && need.height() <= w->height(),
                 qPrintable(QString("%1 needs %2x%3, has %4x%5")
                                .arg(name)
                                .arg(need.width())
                                .arg(need.height())
                                .arg(w->width())
                                .arg(w->height())));
        QVERIFY2(container->rect().contains(w->geometry()), qPrintable(name + " sticks out"));
        // Every pair of visible controls is compared, so each overlap is reported from both sides.
        for (QWidget* other : controls)
            if (other != w && other->isVisibleTo(container)) {
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(name + " overlaps " + other->property("text").toString()));
            }
    }
}

// The fonts and locales the layout is checked at.
void AddFontRows() {
    // Ten rows: two locales times five fonts, tagged for example "zh_CN, WenQuanYi 12px".
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QFont>("font");
    const std::pair<const char*, QFont> fonts[] = {
        {"WenQuanYi 12px", Font("WenQuanYi Micro Hei", 12)},
        {"WenQuanYi 10pt", Font("WenQuanYi Micro Hei", 0, 10)},
        {"Noto CJK 10pt", Font("Noto Sans CJK SC", 0, 10)},
        {"Noto CJK 16px", Font("Noto Sans CJK SC", 16)},
        {"DejaVu 10pt", Font("DejaVu Sans", 0, 10)},
    };
    for (const char* locale : {"zh_CN", "en_US"})
        for (const auto& [name, font] : fonts)
            QTest::newRow(qPrintable(QString("%1, %2").arg(locale, name))) << locale << font;
}

// A clock that moves `step` on at each reading. A second a reading shows the progress
// dialog at the first item and serves the window at every one; a tenth of a second serves
// it quietly for the first few items.
ProgressClock SteppingClock(std::chrono::milliseconds step, int* readings = nullptr) {
    // The time is held in a shared_ptr, so every copy of the returned clock advances the same time
    // point.
    auto now = std::make_shared<ProgressPacing::Clock::time_point>(ProgressPacing::Clock::now());
    return [now, step, readings] {
        if (readings) ++*readings;
        // Each reading moves the time on before returning it. With a 1 s step, three readings give
        // start+1 s, +2 s and +3 s.
        return *now += step;
    };
}

// Counts the progress dialogs shown, and presses 取消 in one when it shows `cancelAt`
// items done: the press reaches it when the walk next serves the window, before that item.
class ProgressWatch : public QObject {
  public:
    // Watches the whole application, so dialogs that open inside a running walk are seen as well.
    explicit ProgressWatch(int cancelAt = -1) : cancelAt_(cancelAt) {
        qApp->installEventFilter(this);
    }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<ProgressDialog*>(watched);
        // Only the Show event of a ProgressDialog is counted. The event is passed on either way.
        if (!dialog || event->type() != QEvent::Show) return false;
        ++shown;
        const auto pressAt = [this, dialog](int done) {
            if (done != cancelAt_) return;
            // Queued, so the click is not made inside the signal that reported the count.
            QMetaObject::invokeMethod(
                dialog, [dialog] { QTest::mouseClick(dialog->cancelButton, Qt::LeftButton); },
                Qt::QueuedConnection);
        };
        // Also checks the count the dialog shows when it opens, so a cancel at that count, such as
        // 0, is not missed.
        pressAt(dialog->bar->value());
        // The dialog is the context of the connection, so the connection ends when the dialog is
        // destroyed.
        connect(dialog->bar, &QProgressBar::valueChanged, dialog, pressAt);
        return false;
    }

  private:
    // With the default -1, a cancel is pressed only if the dialog's count is ever -1.
    int cancelAt_;
};

// Calls `shown` with each progress dialog as it shows.
class DialogWatch : public QObject {
  public:
    // Watches the whole application. shown runs for every ProgressDialog that receives a Show
    // event.
    explicit DialogWatch(std::function<void(ProgressDialog*)> shown) : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* dialog = qobject_cast<ProgressDialog*>(watched);
            dialog && event->type() == QEvent::Show)
            shown_(dialog);
        return false;
    }

  private:
    std::function<void(ProgressDialog*)> shown_;
};

}  // namespace

// Each test builds the main window over a fresh sandbox. It checks the defaults, the layout, the
// keyboard handling, the cutoff checks, and the analyse, clear, refresh and search walks with
// their progress dialogs.
class TestMainWindow : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<Sandbox> sandbox_;

    // Writes `bytes` bytes of 'x' under <sandbox root>/data, creating parent folders first, and
    // returns the path.
    QString Make(const QString& relative, int bytes) {
        const QString path =
            QString::fromStdString(sandbox_->root().string()) + "/data/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(bytes, 'x'));
        return path;
    }
    QString InfoPath(const QString& entryName) const {
        return QString::fromStdString(sandbox_->homeTrash().string()) + "/info/" + entryName +
               ".trashinfo";
    }
    QString FilesPath(const QString& entryName) const {
        return QString::fromStdString(sandbox_->homeTrash().string()) + "/files/" + entryName;
    }

  private slots:
    void initTestCase() { SetUpApplication(); }
    // A fresh sandbox for each test, removed again in cleanup.
    void init() { sandbox_ = std::make_unique<Sandbox>(); }
    void cleanup() { sandbox_.reset(); }

    void startsWithTheLayoutsDefaults() {
        Program p;
        QCOMPARE(p.form.windowTitle(), QString("Varnelo"));
        QVERIFY(p.form.RbDate->isChecked());
        QVERIFY(!p.form.RbDays->isChecked());
        // By default the cutoff date is 60 days before today.
        QCOMPARE(p.form.DtCeil->date(), QDate::currentDate().addDays(-60));
        QVERIFY(p.form.DtCeil->calendarPopup());
        QCOMPARE(p.form.CmbDays->currentText(), QString("60"));
        QStringList items;
        for (int i = 0; i < p.form.CmbDays->count(); ++i) items << p.form.CmbDays->itemText(i);
        // The fixed day choices, in this order.
        QCOMPARE(items, (QStringList{"10", "15", "30", "60", "180"}));
        QCOMPARE(p.form.GroupBox1->title(), QString("安全清理回收站"));
        QCOMPARE(p.form.GroupBox2->title(), QString("回收站"));
        QCOMPARE(p.form.lblAbout->text(), QString("关于\"Varnelo\""));
        QCOMPARE(p.form.lblTotal->text(), QString("0个"));
        QCOMPARE(p.form.lblTotalSpace->text(), QString("0KB"));
        // Header texts of columns 0 to 5, left to right.
        const QStringList headers{"名称", "原位置", "删除日期", "大小", "项目类型", "修改日期"};
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(p.form.ShellListView1->Model()
                         ->headerData(c, Qt::Horizontal, Qt::DisplayRole)
                         .toString(),
                     headers[c]);
    }

    void resizingKeepsTheBottomGroupAndThePanel() {
        Program p;
        // Covers the layout's own size, a larger one and a smaller one.
        for (const QSize size : {QSize(692, 502), QSize(1000, 700), QSize(640, 420)}) {
            p.form.resize(size);
            // Waiting and processing events lets the layout run after each resize before
            // geometries are read.
            QTest::qWait(1);
            QCoreApplication::processEvents();
            // The bottom group keeps its height of 105 and the full window width, with its last
            // row on the window's bottom edge.
            QCOMPARE(p.form.GroupBox1->height(), 105);
            QCOMPARE(p.form.GroupBox1->width(), p.form.width());
            QCOMPARE(p.form.GroupBox1->geometry().bottom(), p.form.height() - 1);
            QCOMPARE(p.form.Panel1->width(), 119);
            QVERIFY(p.form.ShellListView1->geometry().left() >= p.form.Panel1->geometry().right());
            // The Analyse button's geometry is the same at every window size.
            QCOMPARE(p.form.BtnAnalyse->geometry(), QRect(389, 22, 65, 25));
        }
    }

    void everyControlIsReachableByTabAndNamed() {
        Program p;
        const QList<QWidget*> expected{p.form.BtnAnalyse, p.form.BtnDelete, p.form.RbDate,
                                       p.form.DtCeil,     p.form.RbDays,    p.form.CmbDays,
                                       p.form.BtnSeek,    p.form.lblAbout,  p.form.ShellListView1};
        QList<QWidget*> chain;
        // Follows nextInFocusChain from BtnAnalyse and keeps only the expected controls, in the
        // order met. The walk ends when the chain comes round to BtnAnalyse again, or when 20
        // controls have been collected.
        QWidget* w = p.form.BtnAnalyse;
        do {
            if (expected.contains(w)) chain << w;
            w = w->nextInFocusChain();
        } while (w != p.form.BtnAnalyse && chain.size() < 20);
        QCOMPARE(chain, expected);
        for (QWidget* control : expected) {
            // Each control must accept focus from Tab, not only from clicks.
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
            const QString name = control->accessibleName().isEmpty()
                                     ? control->property("text").toString()
                                     : control->accessibleName();
            QVERIFY2(!name.isEmpty(), control->metaObject()->className());
        }
    }

    // At the layout's font nothing moves; with another font, size or locale every text
    // still shows whole, in the window and in the list's cells.
    void textsFitAtAnyFontAndLocale_data() { AddFontRows(); }
    // For each locale and font row, the window's texts and the list's date and size cells must
    // show whole.
    void textsFitAtAnyFontAndLocale() {
        QFETCH(QString, locale);
        QFETCH(QFont, font);
        // Installed, not replaced by another: fontconfig names some families in Chinese.
        const QString resolved = QFontInfo(font).family();
        QVERIFY2(resolved == font.family() ||
                     (font.family() == "WenQuanYi Micro Hei" && resolved == "文泉驿微米黑"),
                 qPrintable(font.family() + " resolves to " + resolved));
        // Both originals are trashed in one trash-put call.
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        // A 123456789-byte file, so the size column has a long number to show.
        RunPeer("trash-put", {Make("季度报告.docx", 35000), Make("notes.txt", 123456789)});
        QLocale::setDefault(QLocale(locale));
        // The previous application font is kept so it can be restored after the window is gone.
        const QFont before = QApplication::font();
        QApplication::setFont(font);
        {
            // Built after the locale and font are set, so the window is laid out with them. The
            // block ends the window before both are restored.
            Program p;
            QTest::qWait(1);
            ExpectTextsFit(p.form.GroupBox1);
            ExpectTextsFit(p.form.Panel1);
            QVERIFY(p.form.width() >= p.form.minimumWidth());
            for (const int column : {TrashListModel::DeletedColumn, TrashListModel::SizeColumn,
                                     TrashListModel::ModifiedColumn}) {
                for (int row = 0; row < 2; ++row) {
                    TrashListView& list = *p.form.ShellListView1;
                    const QModelIndex index = list.Model()->index(row, column);
                    // The style option is set up the way the view uses it, so the delegate
                    // measures with the list's own font.
                    QStyleOptionViewItem option;
                    option.initFrom(&list);
                    option.font = list.font();
                    option.fontMetrics = list.fontMetrics();
                    // The width the delegate asks for must fit the column as it is laid out.
                    const int need =
                        list.itemDelegateForIndex(index)->sizeHint(option, index).width();
                    QVERIFY2(need <= list.columnWidth(column),
                             qPrintable(Cell(p.form, row, column)));
                }
            }
            const QByteArray dir = qgetenv("VARNELO_SCREENSHOT_DIR");
            // Pictures are kept only when a directory is given, one per data row.
            if (!dir.isEmpty())
                p.form.grab().save(QString::fromLocal8Bit(dir) + "/main_window " +
                                   QTest::currentDataTag() + ".png");
        }
        QApplication::setFont(before);
        // Restores the Chinese (China) default locale for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    // Made as small as it goes, the window still shows every control whole.
    void everyControlStaysWholeAtTheSmallestSize_data() { AddFontRows(); }
    void everyControlStaysWholeAtTheSmallestSize() {
        QFETCH(QString, locale);
        QFETCH(QFont, font);
        RunPeer("trash-put", {Make("季度报告.docx", 35000), Make("notes.txt", 123456789)});
        QLocale::setDefault(QLocale(locale));
        const QFont before = QApplication::font();
        QApplication::setFont(font);
        {
            Program p;
            // A resize to 1x1 is held at the window's minimum size, and the check after it proves
            // that.
            p.form.resize(1, 1);
            QTest::qWait(1);
            QCOMPARE(p.form.size(), p.form.minimumSize());
            // Four digits of days show whole: with the cursor after them, nothing scrolled
            // out at the left.
            QLineEdit* days = p.form.CmbDays->lineEdit();
            // Four digits, with the cursor put after the last one.
            days->setText("3650");
            days->end(false);
            days->grab();  // the field scrolls to its cursor when it is painted
            // A character position of 0 at x = 1 means the first digit starts at the left edge and
            // nothing has scrolled out.
            QCOMPARE(days->cursorPositionAt(QPoint(1, days->height() / 2)), 0);
            ExpectTextsFit(p.form.GroupBox1);
            ExpectTextsFit(p.form.Panel1);
            // The bottom group lies inside the window and the panel inside the group, and the list
            // keeps some height.
            QVERIFY(p.form.rect().contains(p.form.GroupBox1->geometry()));
            QVERIFY(p.form.GroupBox2->contentsRect().contains(p.form.Panel1->geometry()));
            QVERIFY(p.form.ShellListView1->height() > 0);
            const QByteArray dir = qgetenv("VARNELO_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                p.form.grab().save(QString::fromLocal8Bit(dir) + "/main_window smallest " +
                                   QTest::currentDataTag() + ".png");
        }
        QApplication::setFont(before);
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    // In locales whose short date has a two-digit year, "99" would mean 2099 and a clear
    // would take everything: the picker shows and takes four digits in every locale.
    void thePickerShowsAndTakesFourDigitYears_data() {
        QTest::addColumn<QString>("locale");
        // Each row types the same day in that locale's short date order.
        QTest::addColumn<QString>("typed");  // 13 October 1999 as the user writes it
        QTest::newRow("en_US") << "en_US"
                               << "10/13/1999";
        QTest::newRow("de_DE") << "de_DE"
                               << "13.10.1999";
        QTest::newRow("en_GB, day first") << "en_GB"
                                          << "13/10/1999";
        QTest::newRow("ko_KR") << "ko_KR"
                               << "1999. 10. 13.";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "1999/10/13";
    }
    void thePickerShowsAndTakesFourDigitYears() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QLocale::setDefault(QLocale(locale));
        {
            Program p;
            // Setting a 2026 date shows whether the displayed text has all four digits.
            p.form.DtCeil->setDate(QDate(2026, 1, 9));
            QVERIFY2(p.form.DtCeil->text().contains("2026"), qPrintable(p.form.DtCeil->text()));
            // The picker's own line edit, where typed text goes.
            auto* edit = p.form.DtCeil->findChild<QLineEdit*>();
            // Sets the whole text and presses Enter, which makes the picker take it.
            const auto type = [&](const QString& text) {
                edit->setText(text);
                QTest::keyClick(edit, Qt::Key_Enter);
            };
            type(typed);
            QCOMPARE(p.form.DtCeil->date(), QDate(1999, 10, 13));
            // A two-digit year is no year of this century.
            type(QString(typed).replace("1999", "99"));
            QVERIFY(p.form.DtCeil->date().year() != 2099);
        }
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    // Return, Enter and Space each press the focused button once. That holds for Analyse, Clear
    // and Search.
    void enterOrSpacePressesTheFocusedButton() {
        Program p;
        // The window has to be active for setFocus to give a control real focus.
        QApplication::setActiveWindow(&p.form);
        // Answers the boxes the presses raise: the reports of the clear and anything Analyse shows
        // on an empty trash.
        ModalAnswerer answerer;
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(p.form.BtnAnalyse),
                                        static_cast<QAbstractButton*>(p.form.BtnDelete),
                                        static_cast<QAbstractButton*>(p.form.BtnSeek)}) {
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
                QApplication::setActiveWindow(&p.form);
                button->setFocus();
                // Waits until the focus has really arrived before sending the key.
                QVERIFY(QTest::qWaitFor([&] { return button->hasFocus(); }));
                QTest::keyClick(button, key);
            }
            // Three keys, three clicks of this button.
            QCOMPARE(pressed.count(), 3);
        }
        QVERIFY(answerer.errors.isEmpty());
        // Each press of 清除 on the empty trash reported, and 搜索 opened the find dialog.
        QCOMPARE(answerer.messages.count("删除文件或文件夹：0项"), 3);
        // The find dialog is not modal and stays open after the presses.
        QVERIFY(p.form.FindDialog1->isVisible());
    }

    void oneTabLeavesThePicker() {
        Program p;
        QApplication::setActiveWindow(&p.form);
        p.form.DtCeil->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return p.form.DtCeil->hasFocus(); }));
        // Sends Tab to whichever widget has focus inside the picker.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A single Tab moves on to the days radio button.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.form.RbDays));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(p.form.DtCeil->hasFocus());
    }

    // What is typed is the days text; the choices stay the layout's.
    void enterInTheDaysBoxAddsNoChoice() {
        Program p;
        QApplication::setActiveWindow(&p.form);
        for (const char* typed : {"7", "abc", "60"}) {
            p.form.CmbDays->lineEdit()->setFocus();
            // Selecting everything first makes the typed text replace the current text.
            p.form.CmbDays->lineEdit()->selectAll();
            QTest::keyClicks(p.form.CmbDays->lineEdit(), typed);
            QTest::keyClick(p.form.CmbDays->lineEdit(), Qt::Key_Return);
            // Even "abc" stays as typed. Return does not reject it or change it.
            QCOMPARE(p.form.CmbDays->currentText(), QString(typed));
        }
        QStringList items;
        for (int i = 0; i < p.form.CmbDays->count(); ++i) items << p.form.CmbDays->itemText(i);
        // Return added none of the typed texts as a choice.
        QCOMPARE(items, (QStringList{"10", "15", "30", "60", "180"}));
    }

    // A cutoff after today's midnight would make everything old: neither Analyse nor
    // Clear reads the list, and the user is told why.
    void cutoffsAfterTodayAreRefusedBeforeTheList_data() {
        // true checks the date mode, false the days mode.
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("daysAhead");  // of the picker
        QTest::addColumn<QString>("message");
        // A negative number of days is refused, and the message quotes the text.
        QTest::newRow("-5 days") << false << "-5" << 0 << "天数不能为负数：'-5'";
        // This text is refused with the same negative-days message as -5.
        QTest::newRow("$FFFFFFFF days")
            << false << "$FFFFFFFF" << 0 << "天数不能为负数：'$FFFFFFFF'";
        QTest::newRow("tomorrow") << true << "60" << 1 << "截止日期不能晚于今天：'%1'";
        QTest::newRow("in 2099") << true << "60" << 26000 << "截止日期不能晚于今天：'%1'";
    }
    void cutoffsAfterTodayAreRefusedBeforeTheList() {
        QFETCH(bool, byDate);
        QFETCH(QString, days);
        QFETCH(int, daysAhead);
        QFETCH(QString, message);
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        Make("new.txt", 10);
        Make("old.txt", 10);
        RunPeer("trash-put", {data + "/new.txt", data + "/old.txt"});
        // old.txt is back-dated, so any cutoff that was let through would select it.
        BackDate(InfoPath("old.txt"), 90);
        Program p;
        // A walk over the list leaves a row selected, so no selection afterwards shows the list
        // was never read.
        p.form.ShellListView1->clearSelection();
        (byDate ? p.form.RbDate : p.form.RbDays)->setChecked(true);
        p.form.CmbDays->setCurrentText(days);
        p.form.DtCeil->setDate(QDate::currentDate().addDays(daysAhead));
        // The date message quotes the picker's text as it is shown.
        const QString expected =
            message.contains("%1") ? message.arg(p.form.DtCeil->text()) : message;
        for (QPushButton* button : {p.form.BtnAnalyse, p.form.BtnDelete}) {
            bool dialogShown = false;
            // A fresh answerer for each button, so its lists hold only that button's boxes. The
            // callback notes any other dialog.
            ModalAnswerer answerer([&](QWidget*) { dialogShown = true; });
            QTest::mouseClick(button, Qt::LeftButton);
            // Exactly one error box, with the expected text, and no information box.
            QCOMPARE(answerer.errors, QStringList{expected});
            QVERIFY(answerer.messages.isEmpty());
            QVERIFY(!dialogShown);
            QCOMPARE(p.form.ShellListView1->SelectedRowIndex(), -1);
            // Neither file was removed.
            QVERIFY(QFile::exists(FilesPath("old.txt")) && QFile::exists(FilesPath("new.txt")));
        }
    }

    // Standard buttons and shortcuts read in the program's language.
    void qtsOwnTextsAreChinese() {
        // Qt's standard buttons use the Chinese translation.
        QMessageBox box(QMessageBox::Information, "Varnelo", "x", QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
        const QString shortcut =
            QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText);
        QVERIFY2(!shortcut.contains("Return"), qPrintable(shortcut));
    }

    // Items trashed by trash-put and by gio are all listed. Each shows its size rounded up to
    // whole KB, and the totals add up those per-item KB.
    void listsWhatThePeerToolsTrashed() {
        Make("report.txt", 1500);
        Make("album/a.jpg", 3000);
        Make("album/b.jpg", 3000);
        Make("photo 2.png", 10);
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        RunPeer("trash-put", {data + "/report.txt", data + "/album"});
        // photo 2.png goes through gio, so the records of both tools are read.
        RunPeer("gio", {"trash", data + "/photo 2.png"});

        Program p;
        QCOMPARE(p.form.ShellListView1->ItemCount(), 3);
        QCOMPARE(Cell(p.form, 0, TrashListModel::NameColumn), QString("album"));  // folders first
        // The album tree is 6000 bytes, shown as 6 KB.
        QCOMPARE(Cell(p.form, 0, TrashListModel::SizeColumn), QString("6 KB"));
        QCOMPARE(Cell(p.form, 1, TrashListModel::NameColumn), QString("photo 2.png"));
        // 10 bytes still shows as 1 KB.
        QCOMPARE(Cell(p.form, 1, TrashListModel::SizeColumn), QString("1 KB"));
        QCOMPARE(Cell(p.form, 2, TrashListModel::NameColumn), QString("report.txt"));
        QCOMPARE(Cell(p.form, 2, TrashListModel::SizeColumn), QString("2 KB"));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(Cell(p.form, row, TrashListModel::OriginalFolderColumn), data);
            QVERIFY(!Cell(p.form, row, TrashListModel::DeletedColumn).isEmpty());
        }
        QCOMPARE(p.form.lblTotal->text(), QString("3个"));
        // The total is 6 + 1 + 2 = 9 KB, the sum of the items' KB. The bytes, 7510, would give 8.
        QCOMPARE(p.form.lblTotalSpace->text(), QString("9KB"));
        // The analysis dialog holds the same total, in KB.
        QCOMPARE(p.analyze.TotalSize, qint64(9));
        // The totals walk leaves the last row selected.
        QCOMPARE(p.form.ShellListView1->SelectedRowIndex(), 2);
    }

    // Analyse counts the items older than the cutoff and their size. It shows this as text and as
    // a two-slice chart, and does so for days mode and for date mode.
    void analyseReportsTheOldItemsAndTheirShare() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        Make("old1.txt", 2048);
        Make("old2.txt", 1024);
        Make("new.txt", 4096);
        RunPeer("trash-put", {data + "/old1.txt", data + "/old2.txt", data + "/new.txt"});
        // At 90 and 61 days both are older than 60. new.txt keeps its current date.
        BackDate(InfoPath("old1.txt"), 90);
        BackDate(InfoPath("old2.txt"), 61);

        Program p;
        p.form.RbDays->setChecked(true);
        // The leading space is kept: the report quotes the days text as typed, hence the double
        // space before 60.
        p.form.CmbDays->setCurrentText(" 60");
        QList<QPair<qreal, QString>> slices;
        QString shownText;
        // Reads the report and the chart slices while the analysis dialog is still shown.
        ModalAnswerer answerer([&](QWidget* dialog) {
            if (dialog != &p.analyze) return;
            shownText = p.analyze.InfoText;
            for (const PieSlice& s : p.analyze.Chart1->Slices())
                slices << qMakePair(qreal(s.valueKb),
                                    QColor(s.color.red, s.color.green, s.color.blue).name());
        });
        QTest::mouseClick(p.form.BtnAnalyse, Qt::LeftButton);
        // Two old items, 2048 + 1024 bytes, reported as 3KB.
        QCOMPARE(shownText, QString("回收站中有  60 天前删除文件或文件夹：2项\r合计占用空间：3KB"));
        QCOMPARE(slices.size(), 2);
        // The slices hold the old items' 3 KB in red and the remaining 4 KB of new.txt in green.
        QCOMPARE(slices[0], qMakePair(qreal(3), QString("#ff0000")));
        QCOMPARE(slices[1], qMakePair(qreal(4), QString("#008000")));
        QVERIFY(answerer.errors.isEmpty());

        // By date: the picker's day is the cutoff, shown in the locale's short date format.
        p.form.RbDate->setChecked(true);
        // Seventy days back: only the 90-day item is older, 2 KB.
        p.form.DtCeil->setDate(QDate::currentDate().addDays(-70));
        QTest::mouseClick(p.form.BtnAnalyse, Qt::LeftButton);
        QCOMPARE(shownText, "回收站中有 " +
                                QLocale().toString(p.form.DtCeil->date(), QLocale::ShortFormat) +
                                " 前删除文件或文件夹：1项\r合计占用空间：2KB");
    }

    // A days text that is not a number stops Clear with an error before the list is read, and
    // nothing is removed.
    void aDaysTextThatIsNotANumberStopsBeforeTheList() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        Make("old.txt", 10);
        RunPeer("trash-put", {data + "/old.txt"});
        BackDate(InfoPath("old.txt"), 90);
        Program p;
        p.form.ShellListView1->clearSelection();
        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("abc");
        bool dialogShown = false;
        ModalAnswerer answerer([&](QWidget*) { dialogShown = true; });
        QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
        // The error text is the conversion's message, quoting the text.
        QCOMPARE(answerer.errors, QStringList{"'abc' is not a valid integer value."});
        QVERIFY(answerer.messages.isEmpty());
        QVERIFY(!dialogShown);
        QVERIFY(QFile::exists(FilesPath("old.txt")));
        QCOMPARE(p.form.ShellListView1->SelectedRowIndex(), -1);
    }

    // With the progress dialog up the clear removes exactly what it removes without it.
    void clearRemovesOnlyTheOldItemsForEveryTool_data() {
        QTest::addColumn<bool>("withDialog");
        QTest::newRow("no dialog") << false;
        QTest::newRow("dialog shown") << true;
    }
    // Both rows must remove the two old items, the file and the folder tree, with their records,
    // and must keep keep.txt. The real trash-list then agrees.
    void clearRemovesOnlyTheOldItemsForEveryTool() {
        QFETCH(bool, withDialog);
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        Make("old.txt", 3000);
        Make("oldtree/sub/deep.txt", 5000);
        Make("keep.txt", 100);
        RunPeer("trash-put", {data + "/old.txt", data + "/oldtree", data + "/keep.txt"});
        // Both old items are back-dated 100 days; keep.txt keeps its current date.
        BackDate(InfoPath("old.txt"), 100);
        BackDate(InfoPath("oldtree"), 100);
        sandbox_->RequireInside(FilesPath("old.txt").toStdString());

        Program p;
        // With a one-second clock the progress dialog shows. Without it the clear runs quietly.
        if (withDialog) p.form.SetProgressClock(SteppingClock(std::chrono::seconds(1)));
        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("30");
        ModalAnswerer answerer;
        // Counts every progress dialog shown during the clear.
        ProgressWatch watch;
        QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
        QCOMPARE(watch.shown > 0, withDialog);
        // 3000 bytes gives 3 KB and the 5000-byte tree gives 5 KB, 8KB freed in all.
        QCOMPARE(answerer.messages, (QStringList{"删除文件或文件夹：2项", "释放空间：8KB"}));
        QVERIFY(!QFile::exists(FilesPath("old.txt")));
        QVERIFY(!QFile::exists(InfoPath("old.txt")));
        // QFileInfo::exists is used because FilesPath("oldtree") is a directory.
        QVERIFY(!QFileInfo::exists(FilesPath("oldtree")));
        QVERIFY(!QFile::exists(InfoPath("oldtree")));
        QVERIFY(QFile::exists(FilesPath("keep.txt")));
        QVERIFY(QFile::exists(InfoPath("keep.txt")));
        // The list was read again and recounted.
        QCOMPARE(p.form.ShellListView1->ItemCount(), 1);
        QCOMPARE(p.form.lblTotal->text(), QString("1个"));
        // keep.txt is 100 bytes, shown as 1KB.
        QCOMPARE(p.form.lblTotalSpace->text(), QString("1KB"));

        QProcess list;
        // Asks the real trash-list tool for its view of the trash.
        list.start("trash-list", {});
        // Waits up to 30 seconds for the tool to finish.
        QVERIFY(list.waitForFinished(30000));
        // trash-list reads every mounted volume's trash too: only the test's own lines count.
        const QString listed = QString::fromUtf8(list.readAllStandardOutput())
                                   .split('\n')
                                   .filter(data + "/")
                                   .join('\n');
        QVERIFY2(listed.contains("keep.txt"), qPrintable(listed));
        QVERIFY2(!listed.contains("old.txt") && !listed.contains("oldtree"), qPrintable(listed));
    }

    // What the clear did not remove follows its two reports in one box, a warning when an old
    // item stayed in the trash.
    void aClearSaysInOneWarningWhatItLeft() {
        // Four 2048-byte files, each trashed by its own trash-put call.
        for (const char* name : {"changed.txt", "gone.txt", "old.txt", "new.txt"})
            RunPeer("trash-put", {Make(name, 2048)});
        for (const char* name : {"changed.txt", "gone.txt", "old.txt"})
            BackDate(InfoPath(name), 100);
        sandbox_->RequireInside(FilesPath("changed.txt").toStdString());
        Program p;
        // All four are listed before the changes below are made.
        QCOMPARE(p.form.ShellListView1->ItemCount(), 4);
        // After the list was read: one item is trashed anew under the same name, another is
        // taken away by another program.
        QVERIFY(QFile::rename(FilesPath("changed.txt"),
                              QString::fromStdString(sandbox_->root().string()) + "/aside"));
        // Creates an empty file where changed.txt was, while its record stays.
        QVERIFY(QFile(FilesPath("changed.txt")).open(QIODevice::WriteOnly));
        // gone.txt loses its files entry and its record.
        QVERIFY(QFile::remove(FilesPath("gone.txt")) && QFile::remove(InfoPath("gone.txt")));

        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("30");
        ModalAnswerer answerer;
        QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
        // Only old.txt was removed: one item, 2KB.
        QCOMPARE(answerer.messages, (QStringList{"删除文件或文件夹：1项", "释放空间：2KB"}));
        // One warning with two lines: the item taken away by another program, then the item that
        // could not be deleted.
        QCOMPARE(answerer.warnings,
                 QStringList{"已被其他程序移出回收站：1项\n未能删除文件或文件夹：1项"});
        QVERIFY(QFile::exists(FilesPath("changed.txt")) && QFile::exists(InfoPath("changed.txt")));
        QVERIFY(!QFile::exists(FilesPath("old.txt")));
        // What remains is changed.txt, with its record, and new.txt.
        QCOMPARE(p.form.ShellListView1->ItemCount(), 2);
    }

    // Cancelled before an item, the clear has removed exactly the old items before it in
    // list order, says so with the numbers of what is gone, and the list is read again.
    void aCancelledClearReportsWhatIsGone_data() {
        QTest::addColumn<int>("cancelAt");  // the row the cancel comes before
        QTest::addColumn<QStringList>("gone");
        // A cancel before the first item removes nothing.
        QTest::newRow("at the first item") << 0 << QStringList{};
        // Cancelled before row 3, a4, so the old items a1 and a3 are gone. a2 is not old.
        QTest::newRow("in the middle") << 3 << QStringList{"a1.txt", "a3.txt"};
        // Cancelled before a5, which is not old, so all three old items are gone.
        QTest::newRow("after the last old item") << 4 << QStringList{"a1.txt", "a3.txt", "a4.txt"};
    }
    void aCancelledClearReportsWhatIsGone() {
        QFETCH(int, cancelAt);
        QFETCH(QStringList, gone);
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        const QStringList names{"a1.txt", "a2.txt", "a3.txt", "a4.txt", "a5.txt"};
        // Sizes in KB of a1 to a5. The sizes of the gone items add up to the freed space in the
        // report.
        const QList<int> kilobytes{3, 1, 5, 7, 2};
        const QList<bool> old{true, false, true, true, false};
        for (int i = 0; i < names.size(); ++i)
            RunPeer("trash-put", {Make(names[i], kilobytes[i] * 1024)});
        for (int i = 0; i < names.size(); ++i)
            if (old[i]) BackDate(InfoPath(names[i]), 100);
        sandbox_->RequireInside(FilesPath("a1.txt").toStdString());

        Program p;
        // The rows must be in this order, because cancelAt counts rows.
        for (int row = 0; row < names.size(); ++row)
            QCOMPARE(QString::fromStdString(p.form.ShellListView1->ItemName(row)), names[row]);
        // One second per reading brings up the dialog at the first item and serves the window at
        // every item, so the dialog's count steps through the rows.
        p.form.SetProgressClock(SteppingClock(std::chrono::seconds(1)));
        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("30");
        ModalAnswerer answerer;
        {
            ProgressWatch watch(cancelAt);
            QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
            QVERIFY(watch.shown > 0);
        }

        QStringList reallyGone;
        int goneKb = 0;
        for (int i = 0; i < names.size(); ++i) {
            // An item's files entry and its record go together or stay together.
            QCOMPARE(QFile::exists(FilesPath(names[i])), QFile::exists(InfoPath(names[i])));
            if (QFile::exists(FilesPath(names[i]))) continue;
            reallyGone << names[i];
            // For the middle row this gives 3 + 5 = 8 KB.
            goneKb += kilobytes[i];
        }
        QCOMPARE(reallyGone, gone);
        // The two usual reports quote what really went. A third box says the clear was cancelled.
        QCOMPARE(answerer.messages,
                 (QStringList{QString("删除文件或文件夹：%1项").arg(reallyGone.size()),
                              QString("释放空间：%1KB").arg(goneKb),
                              "清除已取消，其余项目仍在回收站中"}));
        QVERIFY(answerer.errors.isEmpty());
        const int left = int(names.size() - gone.size());
        // The list was read again, so only the remaining items are shown.
        QCOMPARE(p.form.ShellListView1->ItemCount(), left);
        QCOMPARE(p.form.lblTotal->text(), QString("%1个").arg(left));
    }

    // A cancel after one item of the analysis walk shows no analysis and no message. Nothing is
    // removed.
    void aCancelledAnalysisShowsNothing() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        RunPeer("trash-put", {Make("old1.txt", 10), Make("old2.txt", 10)});
        BackDate(InfoPath("old1.txt"), 90);
        BackDate(InfoPath("old2.txt"), 90);
        Program p;
        p.form.SetProgressClock(SteppingClock(std::chrono::seconds(1)));
        bool analysisShown = false;
        ModalAnswerer answerer([&](QWidget*) { analysisShown = true; });
        // Cancels when the dialog shows one item done.
        ProgressWatch watch(1);
        QTest::mouseClick(p.form.BtnAnalyse, Qt::LeftButton);
        QCOMPARE(watch.shown, 1);
        // The analysis dialog would be the only dialog here, so the flag stays false.
        QVERIFY(!analysisShown);
        QVERIFY(answerer.messages.isEmpty() && answerer.errors.isEmpty());
        QVERIFY(QFile::exists(FilesPath("old1.txt")) && QFile::exists(FilesPath("old2.txt")));
    }

    // The list shows the previous filling, with its totals, never a part of the new one.
    void aCancelledFillKeepsThePreviousRows() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        RunPeer("trash-put", {Make("first.txt", 1024), Make("second.txt", 1024)});
        Program p;
        QCOMPARE(p.form.ShellListView1->ItemCount(), 2);
        // Trashed after the first fill, so only a completed F5 can show it.
        RunPeer("trash-put", {Make("third.txt", 5000)});
        p.form.SetProgressClock(SteppingClock(std::chrono::seconds(1)));
        {
            // The refill is cancelled once its dialog shows one item done.
            ProgressWatch watch(1);
            QTest::keyClick(p.form.ShellListView1, Qt::Key_F5);
            QCOMPARE(watch.shown, 1);  // the fill's: no RefreshSum followed
        }
        QCOMPARE(p.form.ShellListView1->ItemCount(), 2);
        // The second row is still the previous filling's.
        QCOMPARE(QString::fromStdString(p.form.ShellListView1->ItemName(1)), QString("second.txt"));
        QCOMPARE(p.form.lblTotal->text(), QString("2个"));
        // The two 1024-byte items total 2KB, as before the cancelled fill.
        QCOMPARE(p.form.lblTotalSpace->text(), QString("2KB"));
        // The watch is gone, so this F5 is not cancelled and shows all three items.
        QTest::keyClick(p.form.ShellListView1, Qt::Key_F5);
        QCOMPARE(p.form.ShellListView1->ItemCount(), 3);
        QCOMPARE(p.form.lblTotal->text(), QString("3个"));
    }

    // A walk shows the row it stands on each time it serves the window, and where it ends; in
    // between the list is not told of every row.
    void aWalkShowsItsRowWhenServedAndWhereItEnds() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        QStringList trashed;
        for (int i = 0; i < 6; ++i) trashed << Make(QString("item%1.txt").arg(i), 10);
        RunPeer("trash-put", trashed);
        Program p;
        QItemSelectionModel* selection = p.list().selectionModel();
        // -1 unless exactly one row is selected.
        const auto shownRow = [selection] {
            const QModelIndexList rows = selection->selectedRows();
            return rows.size() == 1 ? rows.front().row() : -1;
        };
        int changes = 0;
        // Counts every selection change made during a walk.
        connect(selection, &QItemSelectionModel::selectionChanged, [&] { ++changes; });

        // Served only at its start, a short walk tells the list once: of its last row.
        p.form.SetProgressClock(SteppingClock(std::chrono::milliseconds(1)));
        // The selection is set and the counter reset, so only the walk's own changes are counted.
        p.list().SelectRow(0);
        changes = 0;
        p.form.RefreshSum();
        // The quiet walk changes the selection once, to the last of the six rows.
        QCOMPARE(changes, 1);
        QCOMPARE(shownRow(), 5);

        // With its dialog up the window is served before every row: the row on view is the one
        // the walk did last.
        p.form.SetProgressClock(SteppingClock(std::chrono::seconds(1)));
        p.list().SelectRow(0);
        // Recorded at each count the dialog shows.
        QList<QPair<int, int>> served;  // items done, row on view
        DialogWatch watch([&](ProgressDialog* dialog) {
            const auto note = [&](int done) { served << qMakePair(done, shownRow()); };
            note(dialog->bar->value());
            connect(dialog->bar, &QProgressBar::valueChanged, dialog, note);
        });
        p.form.RefreshSum();
        // Six servings, at counts 0 to 5.
        QCOMPARE(served.size(), 6);
        // At count 0 the row selected before the walk is still shown. After that the row shown is
        // the one just done, so at count 3 it is row 2.
        for (const auto& [done, row] : served) QCOMPARE(row, done == 0 ? 0 : done - 1);
        QCOMPARE(shownRow(), 5);
        // The walk ends on the last row, and the list also reports that row as selected.
        QCOMPARE(p.list().SelectedRowIndex(), 5);
    }

    // Closed while a clear runs, quietly or with its dialog up, the window stays, and the
    // clear goes on to its end.
    void closingTheWindowDuringAWalkIsRefused_data() {
        // A 10 ms step keeps the dialog away and a 1000 ms step brings it up.
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<bool>("withDialog");
        QTest::newRow("before the dialog") << 10 << false;
        QTest::newRow("with the dialog") << 1000 << true;
    }
    void closingTheWindowDuringAWalkIsRefused() {
        QFETCH(int, stepMs);
        QFETCH(bool, withDialog);
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        RunPeer("trash-put", {Make("old1.txt", 10), Make("old2.txt", 10), Make("new.txt", 10)});
        BackDate(InfoPath("old1.txt"), 90);
        BackDate(InfoPath("old2.txt"), 90);
        sandbox_->RequireInside(FilesPath("old1.txt").toStdString());
        Program p;
        int readings = 0;
        // The clock counts its readings, so the test can tell when the close request arrived.
        p.form.SetProgressClock(SteppingClock(std::chrono::milliseconds(stepMs), &readings));
        p.form.RbDays->setChecked(true);
        p.form.CmbDays->setCurrentText("30");
        ModalAnswerer answerer;
        ProgressWatch watch;
        bool closed = true;
        int readingsAtClose = 0;
        // Queued, so the close request runs once the clear's walk next lets events through.
        QMetaObject::invokeMethod(
            &p.form,
            [&] {
                readingsAtClose = readings;
                // Closing through the window handle goes the way a close from the window manager
                // does. The return value says whether the window closed.
                closed = p.form.windowHandle()->close();  // as the window manager asks
            },
            Qt::QueuedConnection);
        QTest::mouseClick(p.form.BtnDelete, Qt::LeftButton);
        // At least two clock readings before the close show the request arrived while the clear
        // was running.
        QVERIFY2(readingsAtClose >= 2, "the close came before the clear's first item");
        QVERIFY(!closed);
        QVERIFY(p.form.isVisible());
        QCOMPARE(watch.shown > 0, withDialog);
        // The two old 10-byte items, 1 KB each, were removed, so the clear went on to its end.
        QCOMPARE(answerer.messages, (QStringList{"删除文件或文件夹：2项", "释放空间：2KB"}));
        QVERIFY(!QFile::exists(FilesPath("old1.txt")) && !QFile::exists(FilesPath("old2.txt")));
        // new.txt is left.
        QCOMPARE(p.form.ShellListView1->ItemCount(), 1);
        // Once the walks are over, the window closes as always.
        QVERIFY(p.form.close());
    }

    // The dialog keyboard users meet: the focus on 取消, Tab staying there, Esc cancelling,
    // and every control named; the count fits at its widest.
    void theProgressDialogIsReachableByKeyboardAndNamed() {
        Program p;
        ProgressDialog dialog(WorkKind::Clear, &p.form);
        // Done and total both at 100000, the widest count the label is checked with.
        dialog.SetCount(100000, 100000);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("Varnelo"));
        // The dialog blocks only its parent window.
        QVERIFY(dialog.isModal() && dialog.windowModality() == Qt::WindowModal);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.cancelButton));
        // Tab stays on 取消, the only control that takes focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.cancelButton));
        const auto name = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        // The label's accessible name holds both of its lines, including the count.
        QCOMPARE(name(dialog.label), QString("正在清除…\n100000 / 100000 项"));
        QCOMPARE(name(dialog.bar), QString("正在清除…"));
        QCOMPARE(name(dialog.cancelButton), QString("取消"));
        // The label must show its two lines whole at this widest count.
        const QSize need = dialog.label->fontMetrics().size(0, dialog.label->text());
        QVERIFY(need.width() <= dialog.label->width() && need.height() <= dialog.label->height());
        QVERIFY(!dialog.Cancelled());
        // Escape sets the cancelled state.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog.Cancelled());
    }

    void refreshKeyReadsTheTrashAgainAndRecounts() {
        Program p;
        QCOMPARE(p.form.lblTotal->text(), QString("0个"));
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        Make("late.txt", 2000);
        RunPeer("trash-put", {data + "/late.txt"});
        // F5 reads the trash again and recounts it.
        QTest::keyClick(p.form.ShellListView1, Qt::Key_F5);
        QCOMPARE(p.form.ShellListView1->ItemCount(), 1);
        QCOMPARE(p.form.lblTotal->text(), QString("1个"));
        // The 2000-byte file is shown as 2KB.
        QCOMPARE(p.form.lblTotalSpace->text(), QString("2KB"));
        QCOMPARE(p.analyze.TotalSize, qint64(2));
    }

    // A line feed or a tab in a name would break or hide part of it: the list, a find and
    // the properties show such characters as replacement marks, and the item stays itself.
    void namesWithControlCharactersShowTheirMarks() {
        RunPeer("trash-put", {Make("two\nlines\t.txt", 10), Make("plain.txt", 10)});
        Program p;
        // The line feed and the tab each show as U+FFFD.
        const QString shown = QString::fromUtf8("two\uFFFDlines\uFFFD.txt");
        // Finds the row of the marked name without assuming the sort order.
        const int row = Cell(p.form, 0, TrashListModel::NameColumn) == shown ? 0 : 1;
        QCOMPARE(Cell(p.form, row, TrashListModel::NameColumn), shown);
        QVERIFY(!Cell(p.form, row, TrashListModel::OriginalFolderColumn).contains('\n'));
        // The properties show the same marks.
        QCOMPARE(p.form.ShellListView1->PropertiesOf(row).name, shown);

        // The other row is selected, so the search has to move to the hit.
        p.form.ShellListView1->SelectRow(1 - row);
        QTest::mouseClick(p.form.BtnSeek, Qt::LeftButton);
        // A search text containing the mark finds the name.
        p.form.FindDialog1->findEdit->setText(QString::fromUtf8("lines\uFFFD"));
        ModalAnswerer answerer;
        emit p.form.FindDialog1->Find();
        QCOMPARE(p.form.ShellListView1->SelectedRowIndex(), row);
        QVERIFY(answerer.messages.isEmpty());
        // The stored path still holds the real line feed and tab.
        QVERIFY(p.form.ShellListView1->SelectedStorePath().ends_with("two\nlines\t.txt"));
    }

    // The search selects the hit and scrolls it into view. A search with no match reports that the
    // search has ended.
    void searchSelectsTheHitAndSaysWhenItEnds() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        QStringList paths;
        // Sixty files plus needle.txt, 61 rows, more than the list can show at this size.
        for (int i = 0; i < 60; ++i) paths << Make(QString("file%1.txt").arg(i), 1);
        paths << Make("needle.txt", 1);
        RunPeer("trash-put", paths);
        Program p;
        // The layout's own size, so the list has to scroll to show the hit.
        p.form.resize(692, 502);
        QTest::mouseClick(p.form.BtnSeek, Qt::LeftButton);
        QVERIFY(p.form.FindDialog1->isVisible());
        p.form.FindDialog1->findEdit->setText("needle");
        ModalAnswerer answerer;
        emit p.form.FindDialog1->Find();
        const int hit = p.form.ShellListView1->SelectedRowIndex();
        QCOMPARE(p.form.ShellListView1->ItemName(hit), std::string("needle.txt"));
        const QRect shown =
            p.form.ShellListView1->visualRect(p.form.ShellListView1->Model()->index(hit, 0));
        // The hit's rectangle lies inside the visible viewport.
        QVERIFY(p.form.ShellListView1->viewport()->rect().contains(shown));
        QVERIFY(answerer.messages.isEmpty());
        // The hit was the last row; walking up from past the end starts at the last row.
        p.form.FindDialog1->upButton->setChecked(true);
        p.form.FindDialog1->findEdit->setText("absent");
        emit p.form.FindDialog1->Find();
        QCOMPARE(answerer.messages, QStringList{"搜索结束！"});
        QVERIFY(answerer.errors.isEmpty());
    }

    void screenshot() {
        const QString data = QString::fromStdString(sandbox_->root().string()) + "/data";
        RunPeer("trash-put", {Make("季度报告.docx", 35000), Make("notes.txt", 900)});
        Program p;
        QTest::qWait(50);
        const QByteArray dir = qgetenv("VARNELO_SCREENSHOT_DIR");
        // The check comes after the window is built, so the pictures show a trash that has been
        // read.
        if (dir.isEmpty()) QSKIP("set VARNELO_SCREENSHOT_DIR to keep a picture of the window");
        QVERIFY(p.form.grab().save(QString::fromLocal8Bit(dir) + "/main_window.png"));
        // The progress dialog, alone and over the window as a clear shows it.
        ProgressDialog dialog(WorkKind::Clear, &p.form);
        // A count partway through, for the picture.
        dialog.SetCount(48213, 100000);
        dialog.show();
        QTest::qWait(50);
        const QPixmap alone = dialog.grab();
        QVERIFY(alone.save(QString::fromLocal8Bit(dir) + "/progress_dialog.png"));
        QPixmap over = p.form.grab();
        // Draws the dialog's picture onto the window's picture at the dialog's offset from the
        // window, giving the combined view.
        QPainter(&over).drawPixmap(dialog.geometry().topLeft() - p.form.geometry().topLeft(),
                                   alone);
        QVERIFY(over.save(QString::fromLocal8Bit(dir) + "/progress_over_main_window.png"));
    }
};

// Creates the application and runs every private slot of the class as a test.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
