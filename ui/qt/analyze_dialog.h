#pragma once

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
class QChartView;
class QLabel;
class QPieSeries;
class QPushButton;
QT_END_NAMESPACE

namespace varnelo {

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
    QChartView* Chart1;
    QPieSeries* Series1;
    QPushButton* BitBtn1;

    void FormCreate();
    void FormShow();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void AddSlice(qint64 valueKb, const QString& label, const QColor& color);
    void Relayout();
    void PlaceLegend();
};

}  // namespace varnelo
