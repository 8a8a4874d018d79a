#include "ui/qt/analyze_dialog.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLegend>
#include <QLocale>
#include <QPainter>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QShowEvent>

#include "core/chart_texts.h"
#include "core/fixed_layout.h"
#include "platform/posix/locale_text.h"

namespace varnelo {

namespace {

constexpr const AnalysisDialogLayout& kLayout = kAnalysisDialogLayout;

}  // namespace

TfrmAnalyze::TfrmAnalyze(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Series1 = new QPieSeries;
    // Qt clips marks to the plot area, so the pie leaves them room: a mark straight
    // above or below the pie needs its arm and a line of text.
    Series1->setPieSize(0.62);
    auto* chart = new QChart;
    chart->addSeries(Series1);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(palette().window());
    chart->setBackgroundPen(Qt::NoPen);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Attached to the top, Qt puts the entries side by side and cuts them short; detached
    // and left-aligned it stacks them, one line per slice, and PlaceLegend() puts that
    // block above the pie.
    chart->legend()->setVisible(true);
    chart->legend()->detachFromChart();
    chart->legend()->setAlignment(Qt::AlignLeft);
    chart->legend()->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setFont(font());
    chart->legend()->setLabelColor(palette().color(QPalette::WindowText));

    Chart1 = new QChartView(chart, this);
    Chart1->setFrameShape(QFrame::NoFrame);
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setRubberBand(QChartView::NoRubberBand);
    Chart1->setInteractive(false);
    // A picture, not a control: read through its accessible description instead.
    Chart1->setFocusPolicy(Qt::NoFocus);
    Chart1->setAccessibleName(QStringLiteral("占用空间饼图"));

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    Relayout();
    FormCreate();
}

void TfrmAnalyze::FormCreate() {
    setWindowTitle(QGuiApplication::applicationDisplayName() + QStringLiteral(" - 分析"));
}

void TfrmAnalyze::FormShow() {
    QString shown = InfoText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Label1->setText(shown);

    Series1->clear();
    AddSlice(SelectedSize, QString::fromUtf8(kOldSliceLabel), QColor(255, 0, 0));
    AddSlice(TotalSize - SelectedSize, QString::fromUtf8(kOtherSliceLabel), QColor(0, 128, 0));

    // Marks are shares of the sum, known only once every slice is in. Qt keeps slice
    // values non-negative, so a negative rest (a total counted before the list shrank)
    // is drawn and measured by its size; its legend line still shows it signed.
    QStringList description;
    const double sum = Series1->sum();
    const auto markers = Chart1->chart()->legend()->markers(Series1);
    for (QLegendMarker* marker : markers) {
        QPieSlice* slice = static_cast<QPieLegendMarker*>(marker)->slice();
        slice->setLabel(QString::fromUtf8(
            PieMarkText(slice->value(), sum, QLocale().decimalPoint().toStdString())));
        description << marker->label() + QStringLiteral("：") + slice->label();
    }
    Chart1->setAccessibleDescription(description.join(QStringLiteral("；")));

    Relayout();
    PlaceLegend();
}

void TfrmAnalyze::PlaceLegend() {
    QChart* chart = Chart1->chart();
    QLegend* legend = chart->legend();
    const QFontMetrics metrics(legend->font());
    const auto markers = legend->markers(Series1);
    int textWidth = 0;
    for (const QLegendMarker* marker : markers)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(marker->label()));
    // An entry is a colour box, the text and a few pixels of padding around both. The
    // legend's own rectangle reaches to the bottom so that Qt never starts a second
    // column; only the entries are drawn, so the pie below stays visible.
    const int entryWidth = std::min(kLayout.clientWidth, textWidth + 30);
    const int entryHeight = metrics.height() + 9;
    legend->setGeometry(
        QRectF((kLayout.clientWidth - entryWidth) / 2.0, 4, entryWidth, kLayout.Chart1.height - 4));
    legend->update();
    chart->setMargins(QMargins(2, 4 + entryHeight * static_cast<int>(markers.size()) + 2, 2, 2));
}

void TfrmAnalyze::AddSlice(qint64 valueKb, const QString& label, const QColor& color) {
    QPieSlice* slice = Series1->append(label, static_cast<qreal>(valueKb));
    slice->setColor(color);
    slice->setLabelVisible(true);
    slice->setLabelPosition(QPieSlice::LabelOutside);
    slice->setLabelFont(font());
    slice->setLabelColor(palette().color(QPalette::WindowText));
    // The slice label is taken by the percentage; the legend carries value and label.
    const auto markers = Chart1->chart()->legend()->markers(Series1);
    for (QLegendMarker* marker : markers) {
        if (static_cast<QPieLegendMarker*>(marker)->slice() == slice)
            marker->setLabel(
                QString::fromUtf8(PieLegendText(valueKb, label.toStdString(), GroupSeparator())));
    }
}

void TfrmAnalyze::Relayout() {
    const LayoutBox& label = kLayout.Label1;
    const LayoutBox& chart = kLayout.Chart1;
    const LayoutBox& button = kLayout.BitBtn1;
    const int border = kLayout.border;
    int labelHeight = Label1->heightForWidth(label.width);
    if (labelHeight < 0) labelHeight = Label1->sizeHint().height();
    const int extra = std::max(0, labelHeight - label.height);
    Label1->setGeometry(border + label.left, border + label.top, label.width, labelHeight);
    Chart1->setGeometry(border + chart.left, border + chart.top + extra, chart.width, chart.height);
    BitBtn1->setGeometry(border + button.left, border + button.top + extra, button.width,
                         button.height);
    setFixedSize(kLayout.clientWidth + 2 * border, kLayout.clientHeight + extra + 2 * border);
}

void TfrmAnalyze::showEvent(QShowEvent* event) {
    // Before the base class places the dialog, so that it centres the final size.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TfrmAnalyze::hideEvent(QHideEvent* event) {
    // The base class centres the dialog on every showing unless it was moved
    // explicitly; after the first showing it should reopen where it was closed.
    if (!event->spontaneous()) setAttribute(Qt::WA_Moved, true);
    QDialog::hideEvent(event);
}

}  // namespace varnelo
