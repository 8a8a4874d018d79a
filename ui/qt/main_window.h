#pragma once

#include <QWidget>

#include <vector>

#include "core/handlers.h"
#include "core/moment.h"
#include "core/old_items_scan.h"
#include "ui/qt/fixed_layout.h"
#include "ui/qt/progress_dialog.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace varnelo {

class ClearSession;
class DatePicker;
class FindDialog;
class LinkLabel;
class TfrmAbout;
class TfrmAnalyze;
class TrashListView;

// The main window: the trash list with its info panel, and the controls that analyse,
// clear and search it.
class TForm1 : public QWidget, private MessageSink {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The dialogs are created after the main window; they live as long as it does.
    void SetDialogs(TfrmAbout* about, TfrmAnalyze* analyze);

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QPushButton* BtnAnalyse;
    QPushButton* BtnDelete;
    QRadioButton* RbDate;
    DatePicker* DtCeil;
    QLabel* Label1;
    QRadioButton* RbDays;
    QComboBox* CmbDays;
    QLabel* Label2;
    TrashListView* ShellListView1;
    QFrame* Panel1;
    QLabel* Image1;
    LinkLabel* lblAbout;
    QLabel* Label3;
    QLabel* lblTotal;
    QLabel* Label4;
    QLabel* lblTotalSpace;
    FindDialog* FindDialog1;
    QPushButton* BtnSeek;

    ActionResult KillItem(ClearSession& session, Moment cutoff);
    void BtnDeleteClick();
    void FormCreate();
    void BtnAnalyseClick();
    void lblAboutClick();
    void FormShow();
    void RefreshSum();
    void BtnSeekClick();
    void FindDialog1Find();

    // A later start asked for this window: restore it when minimised and bring it forward.
    void BringToFront();

    int SearchPos() const { return searchPos_; }

    // The time the long walks' progress is paced by, the list's fill's included.
    void SetProgressClock(const ProgressClock& clock);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Places the fixed controls for the font in use: the layout's places and sizes, grown
    // where a text needs more.
    void Relayout();
    CutoffControls CutoffInput() const;
    LocaleTexts Texts() const;
    void Inform(const std::string& text) override;
    void Warn(const std::string& text) override;

    TfrmAbout* frmAbout_ = nullptr;
    TfrmAnalyze* frmAnalyze_ = nullptr;
    ProgressClock clock_ = ProgressPacing::Clock::now;
    int searchPos_ = 0;  // where the next find starts; kept for the life of the program
    std::vector<LayoutSlot> dateRow_;
    std::vector<LayoutSlot> daysRow_;
    std::vector<LayoutSlot> panelColumn_;
};

}  // namespace varnelo
