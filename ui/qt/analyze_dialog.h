#pragma once

#include <vector>

#include <QDialog>
#include <QString>
#include <QWidget>

#include "core/pie_chart.h"

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
QT_END_NAMESPACE

namespace varnelo {

// The analysis pie, painted from the geometry core works out for the widget's size and font.
// A picture, not a control: its accessible description says what it shows.
class PieChart : public QWidget {
    Q_OBJECT
  public:
    explicit PieChart(QWidget* parent = nullptr);

    void SetSlices(std::vector<PieSlice> slices);
    const std::vector<PieSlice>& Slices() const { return slices_; }
    PieChartGeometry Geometry() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<PieSlice> slices_;
};

class TfrmAnalyze : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAnalyze(QWidget* parent = nullptr);

    // Lines are separated by "\r"; kept as given, shown one per line.
    QString InfoText;
    // Kilobytes.
    qint64 TotalSize = 0;
    qint64 SelectedSize = 0;

    QLabel* Label1;
    PieChart* Chart1;
    QPushButton* BitBtn1;

    void FormCreate();
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Relayout();
};

}  // namespace varnelo
