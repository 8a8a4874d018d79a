#include "ui/qt/analyze_dialog.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QShowEvent>

#include "core/chart_texts.h"
#include "core/fixed_layout.h"
#include "core/line_wrap.h"
#include "platform/posix/locale_text.h"

namespace varnelo {

namespace {

constexpr const AnalysisDialogLayout& kLayout = kAnalysisDialogLayout;

QColor ToQColor(PieColor color) { return QColor(color.red, color.green, color.blue); }

QRect ToQRect(const LayoutBox& box) { return QRect(box.left, box.top, box.width, box.height); }

MeasureText MeasureIn(const QFont& font) {
    return [metrics = QFontMetrics(font)](std::string_view text) {
        const QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return TextSize{metrics.horizontalAdvance(shown), metrics.height()};
    };
}

QPolygonF ToPolygon(const std::vector<PiePoint>& points) {
    QPolygonF polygon;
    for (const PiePoint p : points) polygon << QPointF(p.x, p.y);
    return polygon;
}

}  // namespace

PieChart::PieChart(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("占用空间饼图"));
}

void PieChart::SetSlices(std::vector<PieSlice> slices) {
    slices_ = std::move(slices);
    setAccessibleDescription(QString::fromUtf8(PieDescription(Geometry())));
    update();
}

PieChartGeometry PieChart::Geometry() const {
    // Qt scales logical pixels to the screen itself.
    return LayOutPie({.slices = slices_,
                      .width = width(),
                      .height = height(),
                      .scale = 1,
                      .decimalPoint = QLocale().decimalPoint().toStdString(),
                      .groupSeparator = GroupSeparator()},
                     MeasureIn(font()));
}

void PieChart::paintEvent(QPaintEvent*) {
    const PieChartGeometry chart = Geometry();
    QPainter painter(this);
    const QPen edge(ToQColor(kPieEdgeColor), 0);
    const QColor text = palette().color(QPalette::WindowText);
    const auto write = [&](const PieText& t) {
        painter.setPen(text);
        painter.drawText(ToQRect(t.box), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromUtf8(t.text));
    };

    for (const PieLegendLine& line : chart.legend) {
        painter.setPen(edge);
        painter.setBrush(ToQColor(line.color));
        painter.drawRect(ToQRect(line.swatch).adjusted(0, 0, -1, -1));
        for (const PieText& row : line.rows) write(row);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(edge);
    for (const auto* shapes : {&chart.rim, &chart.faces}) {
        for (const PieShape& shape : *shapes) {
            painter.setBrush(ToQColor(shape.fill));
            painter.drawPolygon(ToPolygon(shape.outline));
        }
    }
    for (const PieMark& mark : chart.marks) {
        if (mark.hasArrow) {
            painter.setPen(edge);
            painter.drawLine(QPointF(mark.arrowFrom.x, mark.arrowFrom.y),
                             QPointF(mark.arrowTo.x, mark.arrowTo.y));
        }
        write(mark.text);
    }
}

TfrmAnalyze::TfrmAnalyze(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Chart1 = new PieChart(this);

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
    // Broken into lines here, so that a count keeps its "项".
    QStringList lines;
    for (const std::string& line :
         WrapLines(InfoText.toStdString(), kLayout.Label1.width, MeasureIn(Label1->font())))
        lines << QString::fromStdString(line);
    Label1->setText(lines.join(QLatin1Char('\n')));
    Chart1->SetSlices(
        {{SelectedSize, std::string(kOldSliceLabel), kOldSliceColor},
         {TotalSize - SelectedSize, std::string(kOtherSliceLabel), kOtherSliceColor}});
    Relayout();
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
