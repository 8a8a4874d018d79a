#include <limits>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "tests/support/sandbox.h"
#include "ui/qt/analyze_dialog.h"

// Made before QApplication so that nothing Qt caches lands in the real home.
static varnelo::test::Sandbox sandbox;

using varnelo::TfrmAnalyze;

namespace {

const QString kTwoLines =
    QStringLiteral("回收站中有 30 天前删除文件或文件夹：3项\r合计占用空间：1,234KB");

QStringList LegendTexts(TfrmAnalyze& dialog) {
    QStringList texts;
    for (const varnelo::PieLegendLine& line : dialog.Chart1->Geometry().legend)
        texts << QString::fromStdString(line.text);
    return texts;
}

QStringList MarkTexts(TfrmAnalyze& dialog) {
    QStringList texts;
    for (const varnelo::PieMark& mark : dialog.Chart1->Geometry().marks)
        texts << QString::fromStdString(mark.text.text);
    return texts;
}

void ShowAndClose(TfrmAnalyze& dialog) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

}  // namespace

class AnalyzeDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnelo")); }

    void captionReadsTheTitle() {
        TfrmAnalyze dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Varnelo - 分析"));
        QApplication::setApplicationDisplayName(QStringLiteral("Other"));
        TfrmAnalyze other;
        QApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
        QCOMPARE(other.windowTitle(), QStringLiteral("Other - 分析"));
    }

    void showingBuildsTwoSlicesFromTheFields() {
        TfrmAnalyze dialog;
        dialog.InfoText = kTwoLines;
        dialog.TotalSize = 3702;
        dialog.SelectedSize = 1234;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const std::vector<varnelo::PieSlice>& slices = dialog.Chart1->Slices();
        QCOMPARE(slices.size(), 2u);
        QCOMPARE(slices[0].valueKb, 1234);
        QCOMPARE(slices[1].valueKb, 2468);
        QVERIFY(slices[0].color == (varnelo::PieColor{255, 0, 0}));
        QVERIFY(slices[1].color == (varnelo::PieColor{0, 128, 0}));
        QCOMPARE(MarkTexts(dialog), (QStringList{"33.33 %", "66.67 %"}));
        QCOMPARE(LegendTexts(dialog), (QStringList{"1,234KB  指定时间前删除文件占用空间",
                                                   "2,468KB  其它时间删除文件占用空间"}));
        QCOMPARE(LegendTexts(dialog).first(),
                 QStringLiteral("1,234KB  指定时间前删除文件占用空间"));
        QCOMPARE(LegendTexts(dialog).last(), QStringLiteral("2,468KB  其它时间删除文件占用空间"));
    }

    void everyShowingRebuildsTheChart() {
        struct Showing {
            qint64 total;
            qint64 selected;
            QStringList marks;
            QStringList legend;
        };
        const Showing showings[] = {
            {.total = 300,
             .selected = 100,
             .marks = {"33.33 %", "66.67 %"},
             .legend = {"100KB  指定时间前删除文件占用空间", "200KB  其它时间删除文件占用空间"}},
            // The same fields again must not add slices.
            {.total = 300,
             .selected = 100,
             .marks = {"33.33 %", "66.67 %"},
             .legend = {"100KB  指定时间前删除文件占用空间", "200KB  其它时间删除文件占用空间"}},
            {.total = 5000,
             .selected = 0,
             .marks = {"0 %", "100 %"},
             .legend = {"0KB  指定时间前删除文件占用空间", "5,000KB  其它时间删除文件占用空间"}},
            {.total = 0,
             .selected = 0,
             .marks = {"0 %", "0 %"},
             .legend = {"0KB  指定时间前删除文件占用空间", "0KB  其它时间删除文件占用空间"}},
            {.total = 4096,
             .selected = 4096,
             .marks = {"100 %", "0 %"},
             .legend = {"4,096KB  指定时间前删除文件占用空间", "0KB  其它时间删除文件占用空间"}},
        };
        TfrmAnalyze dialog;
        for (const Showing& s : showings) {
            dialog.TotalSize = s.total;
            dialog.SelectedSize = s.selected;
            ShowAndClose(dialog);
            QCOMPARE(dialog.Chart1->Slices().size(), 2u);
            QCOMPARE(MarkTexts(dialog), s.marks);
            QCOMPARE(LegendTexts(dialog), s.legend);
        }
    }

    void staleTotalIsNotClamped() {
        // The list shrank since the total was counted: the rest is negative, and the
        // legend says so. Slices are drawn by their size only.
        TfrmAnalyze dialog;
        dialog.TotalSize = 50;
        dialog.SelectedSize = 100;
        ShowAndClose(dialog);
        QCOMPARE(dialog.Chart1->Slices().size(), 2u);
        QCOMPARE(LegendTexts(dialog).last(), QStringLiteral("-50KB  其它时间删除文件占用空间"));
        QCOMPARE(MarkTexts(dialog), (QStringList{"66.67 %", "33.33 %"}));
    }

    void infoTextLinesAreShownOnePerLine() {
        TfrmAnalyze dialog;
        dialog.InfoText = kTwoLines;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.InfoText, kTwoLines);
        QCOMPARE(dialog.Label1->text().split(QLatin1Char('\n')),
                 (QStringList{"回收站中有 30 天前删除文件或文件夹：3项", "合计占用空间：1,234KB"}));
        QVERIFY(dialog.Label1->height() >= 2 * dialog.Label1->fontMetrics().lineSpacing());

        // A report that wraps pushes chart and button down and the dialog grows with it.
        const int twoLineHeight = dialog.height();
        dialog.hide();
        dialog.InfoText = kTwoLines + QStringLiteral("\r第三行\r第四行");
        dialog.show();
        QCOMPARE(dialog.Label1->text().count(QLatin1Char('\n')), 3);
        QVERIFY(dialog.height() > twoLineHeight);
        QCOMPARE(dialog.Chart1->y(), dialog.Label1->geometry().bottom() + 1);
        QVERIFY(dialog.rect().contains(dialog.BitBtn1->geometry()));

        // A line too wide for the label is broken where it fits, and a count keeps its "项".
        dialog.hide();
        dialog.InfoText = QStringLiteral(
            "回收站中有 2025/12/15 00:00:00 前删除文件或文件夹：5000000项\r合计占用空间：0KB");
        dialog.show();
        const QStringList lines = dialog.Label1->text().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() > 2, qPrintable(lines.join('|')));
        for (const QString& line : lines) {
            QVERIFY(dialog.Label1->fontMetrics().horizontalAdvance(line) <= 296);
            QVERIFY2(!line.contains("5000000") || line.contains("5000000项"),
                     qPrintable(lines.join('|')));
        }
        QCOMPARE(lines.join(QString()).remove(' '),
                 QString(dialog.InfoText).remove(' ').remove('\r'));
    }

    void layoutAndChartSettings() {
        TfrmAnalyze dialog;
        dialog.InfoText = kTwoLines;
        dialog.TotalSize = 3702;
        dialog.SelectedSize = 1234;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.width(), 296 + 20);
        QVERIFY(dialog.height() >= 258 + 20);

        QCOMPARE(dialog.Label1->geometry().topLeft(), QPoint(10, 10));
        QCOMPARE(dialog.Label1->width(), 296);
        QVERIFY(dialog.Label1->wordWrap());
        QCOMPARE(dialog.Chart1->geometry(),
                 QRect(10, dialog.Label1->geometry().bottom() + 1, 296, 209));
        QCOMPARE(dialog.BitBtn1->size(), QSize(75, 25));
        QCOMPARE(dialog.BitBtn1->x(), 10 + 115);
        QVERIFY(dialog.BitBtn1->y() >= 10 + 233);
        QCOMPARE(dialog.BitBtn1->text(), QStringLiteral("确定"));

        // One legend line per slice, every one above the pie, which takes most of the rest.
        const varnelo::PieChartGeometry chart = dialog.Chart1->Geometry();
        QCOMPARE(chart.legend.size(), 2u);
        for (const varnelo::PieLegendLine& line : chart.legend) {
            QVERIFY(!line.rows.empty());
            QVERIFY(line.rows.back().box.bottom() <= chart.pieArea.top);
        }
        QVERIFY(chart.pieArea.height > 100);
        QVERIFY(chart.radiusX > 50);
        QCOMPARE(chart.marks.size(), 2u);
    }

    void firstShowingIsCentredLaterOnesKeepTheirPlace() {
        QWidget owner;
        owner.setGeometry(100, 100, 700, 500);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        TfrmAnalyze dialog(&owner);
        dialog.InfoText = kTwoLines;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 30,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        // Moved the way a user drags it: through the window, not QWidget::move().
        const QPoint moved = owner.pos() + QPoint(20, 30);
        dialog.windowHandle()->setFramePosition(moved);
        QTRY_COMPARE(dialog.pos(), moved);
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.pos(), moved);
    }

    void closesWithOkAndIsReadable() {
        TfrmAnalyze dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dialog.BitBtn1->isDefault());
        QCOMPARE(QApplication::focusWidget(), dialog.BitBtn1);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        dialog.TotalSize = 300;
        dialog.SelectedSize = 100;
        ShowAndClose(dialog);
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(dialog.Chart1);
        QVERIFY(!chart->text(QAccessible::Name).isEmpty());
        const QString description = chart->text(QAccessible::Description);
        QVERIFY2(description.contains(QStringLiteral("100KB  指定时间前删除文件占用空间")) &&
                     description.contains(QStringLiteral("33.33 %")),
                 qPrintable(description));
    }

    void screenshots() {
        const QByteArray dir = qgetenv("VARNELO_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("set VARNELO_SCREENSHOT_DIR to keep pictures of the dialog");
        const QString report =
            QStringLiteral("回收站中有 30 天前删除文件或文件夹：%1项\r合计占用空间：%2");
        struct Shot {
            const char* name;
            qint64 total;
            qint64 selected;
            QString info;
        };
        const Shot shots[] = {
            {"analysis", 3348, 3322, report.arg(3).arg("3,322KB")},
            {"analysis 99.95", 2000, 1999, report.arg(2).arg("1,999KB")},
            {"analysis 0.05", 2000, 1, report.arg(1).arg("1KB")},
            {"analysis empty", 0, 0, report.arg(0).arg("0KB")},
            {"analysis largest", std::numeric_limits<qint64>::max(), 1, report.arg(1).arg("1KB")},
            {"analysis 50000", 150000, 100000, report.arg(50000).arg("100,000KB")},
            {"analysis long report", 150000, 100000,
             QStringLiteral(
                 "回收站中有 2025/12/15 前删除文件或文件夹：5000000项\r合计占用空间：100,000KB")},
        };
        TfrmAnalyze dialog;
        for (const Shot& s : shots) {
            dialog.TotalSize = s.total;
            dialog.SelectedSize = s.selected;
            dialog.InfoText = s.info;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(dir) + "/" + s.name + ".png"));
            dialog.hide();
        }
    }
};

QTEST_MAIN(AnalyzeDialogTest)
#include "tst_analyze_dialog.moc"
