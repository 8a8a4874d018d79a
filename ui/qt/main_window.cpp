#include "ui/qt/main_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "core/clear_session.h"
#include "core/handlers.h"
#include "core/progress.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/posix_file_system.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/date_picker.h"
#include "ui/qt/find_dialog.h"
#include "ui/qt/fixed_layout.h"
#include "ui/qt/handler_guard.h"
#include "ui/qt/link_label.h"
#include "ui/qt/trash_list_view.h"

namespace varnelo {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    resize(kMainWindowLayout.clientWidth, kMainWindowLayout.clientHeight);

    GroupBox1 = new QGroupBox(QString::fromUtf8("安全清理回收站"), this);
    GroupBox2 = new QGroupBox(QString::fromUtf8("回收站"), this);
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    windowLayout->addWidget(GroupBox2, 1);
    windowLayout->addWidget(GroupBox1);

    // The clearing group keeps its controls at fixed places when the window is resized;
    // Relayout() places them.
    BtnAnalyse = new QPushButton(QString::fromUtf8("分析"), GroupBox1);
    BtnDelete = new QPushButton(QString::fromUtf8("清除"), GroupBox1);
    RbDate = new QRadioButton(QString::fromUtf8("按日期：清除"), GroupBox1);
    RbDate->setChecked(true);
    DtCeil = new DatePicker(GroupBox1);
    DtCeil->setAccessibleName(QString::fromUtf8("之前删除到回收站的文件"));
    Label1 = new QLabel(QString::fromUtf8("之前删除到回收站的文件"), GroupBox1);
    Label1->setBuddy(DtCeil);
    RbDays = new QRadioButton(QString::fromUtf8("按天数：清除"), GroupBox1);
    CmbDays = new QComboBox(GroupBox1);
    CmbDays->setEditable(true);
    // What is typed is the days text, not a new choice.
    CmbDays->setInsertPolicy(QComboBox::NoInsert);
    CmbDays->addItems({"10", "15", "30", "60", "180"});
    CmbDays->setCurrentText("60");
    // Wide enough for four digits, "3650" days among them, whatever the font.
    CmbDays->setMinimumContentsLength(4);
    CmbDays->setAccessibleName(QString::fromUtf8("天之前删除到回收站中的文件"));
    Label2 = new QLabel(QString::fromUtf8("天之前删除到回收站中的文件"), GroupBox1);
    Label2->setBuddy(CmbDays);
    BtnSeek = new QPushButton(QString::fromUtf8("搜索"), GroupBox1);
    // Enter presses the focused button, as in a dialog, not only Space.
    for (QPushButton* button : {BtnAnalyse, BtnDelete, BtnSeek}) button->setAutoDefault(true);
    lblAbout = new LinkLabel(QString::fromUtf8("关于\"Varnelo\""), GroupBox1);
    lblAbout->setAlignment(Qt::AlignCenter);
    QPalette linkPalette = lblAbout->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    lblAbout->setPalette(linkPalette);

    ShellListView1 = new TrashListView(GroupBox2);
    ShellListView1->setAccessibleName(QString::fromUtf8("回收站"));
    Panel1 = new QFrame(GroupBox2);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    auto* listLayout = new QHBoxLayout(GroupBox2);
    listLayout->setContentsMargins(4, 4, 4, 4);
    listLayout->setSpacing(0);
    listLayout->addWidget(Panel1);
    listLayout->addWidget(ShellListView1, 1);

    Image1 = new QLabel(Panel1);
    Image1->setPixmap(QPixmap(":/icon/varnelo-32.png"));
    Image1->setAccessibleName(QString::fromUtf8("回收站图标"));
    Label3 = new QLabel(QString::fromUtf8("回收站中已删除文件、文件夹共："), Panel1);
    Label3->setWordWrap(true);
    lblTotal = new QLabel("lblTotal", Panel1);
    Label4 = new QLabel(QString::fromUtf8("合计占用空间："), Panel1);
    lblTotalSpace = new QLabel("lblTotalSpace", Panel1);
    lblTotal->setAccessibleDescription(Label3->text());
    lblTotalSpace->setAccessibleDescription(Label4->text());

    // The layout's places, in the order each row or column is read.
    const MainWindowLayout& layout = kMainWindowLayout;
    dateRow_ = {{RbDate, layout.RbDate},       {DtCeil, layout.DtCeil},
                {Label1, layout.Label1},       {BtnAnalyse, layout.BtnAnalyse},
                {BtnDelete, layout.BtnDelete}, {BtnSeek, layout.BtnSeek}};
    daysRow_ = {{RbDays, layout.RbDays},
                {CmbDays, layout.CmbDays},
                {Label2, layout.Label2},
                {lblAbout, layout.lblAbout}};
    panelColumn_ = {{Image1, layout.Image1},
                    {Label3, layout.Label3},
                    {lblTotal, layout.lblTotal},
                    {Label4, layout.Label4},
                    {lblTotalSpace, layout.lblTotalSpace}};

    Relayout();

    FindDialog1 = new FindDialog(this);

    setTabOrder(BtnAnalyse, BtnDelete);
    setTabOrder(BtnDelete, RbDate);
    setTabOrder(RbDate, DtCeil);
    setTabOrder(DtCeil, RbDays);
    setTabOrder(RbDays, CmbDays);
    setTabOrder(CmbDays, BtnSeek);
    setTabOrder(BtnSeek, lblAbout);
    setTabOrder(lblAbout, ShellListView1);

    ConnectHandler(BtnAnalyse, &QPushButton::clicked, this, [this] { BtnAnalyseClick(); });
    ConnectHandler(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    ConnectHandler(BtnSeek, &QPushButton::clicked, this, [this] { BtnSeekClick(); });
    ConnectHandler(lblAbout, &LinkLabel::Clicked, this, [this] { lblAboutClick(); });
    ConnectHandler(FindDialog1, &FindDialog::Find, this, [this] { FindDialog1Find(); });
    // Every filling is recounted, so the totals always belong to the list on view.
    ConnectHandler(ShellListView1, &TrashListView::Filled, this, [this] { RefreshSum(); });

    FormCreate();
}

void TForm1::Relayout() {
    const MainWindowPlaces places =
        PlaceMainWindow(Measure(dateRow_), Measure(daysRow_), Measure(panelColumn_));
    Apply(dateRow_, places.dateRow);
    Apply(daysRow_, places.daysRow);
    Apply(panelColumn_, places.panelColumn);
    GroupBox1->setFixedHeight(places.clearingGroupHeight);
    // The window never becomes too narrow for the clearing group's controls.
    setMinimumWidth(places.minimumWidth);
    Panel1->setFixedWidth(places.panelWidth);
    // Nor too low for the panel's labels, which no layout of Qt's places.
    Panel1->setMinimumHeight(places.smallestPanelHeight);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) Relayout();
}

void TForm1::SetDialogs(TfrmAbout* about, TfrmAnalyze* analyze) {
    frmAbout_ = about;
    frmAnalyze_ = analyze;
}

void TForm1::FormCreate() {
    setWindowTitle(ApplicationTitle());
    DtCeil->setDate(QDate::currentDate().addDays(-60));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) RunHandler(this, [this] { FormShow(); });
}

void TForm1::FormShow() { RefreshSum(); }

void TForm1::SetProgressClock(const ProgressClock& clock) {
    clock_ = clock;
    ShellListView1->SetProgressClock(clock);
}

void TForm1::RefreshSum() {
    std::optional<Totals> totals;
    {
        WindowProgress progress(this, WorkKind::CountTotals, clock_, ShellListView1);
        totals = CountTotals(*ShellListView1, GroupSeparator(), progress);
    }
    if (!totals) return;
    lblTotal->setText(QString::fromUtf8(totals->countText));
    lblTotalSpace->setText(QString::fromUtf8(totals->sizeText));
    Relayout();
    if (frmAnalyze_) frmAnalyze_->TotalSize = totals->sizeKb;
}

CutoffControls TForm1::CutoffInput() const {
    return CutoffControls{.byDate = RbDate->isChecked(),
                          .pickerValue = ToDay(DtCeil->date()),
                          .pickerText = DtCeil->text().toStdString(),
                          .daysText = CmbDays->currentText().toStdString()};
}

LocaleTexts TForm1::Texts() const {
    return {.deletedFormat = ShellListView1->Model()->Format(),
            .thousandsSeparator = GroupSeparator()};
}

void TForm1::Inform(const std::string& text) { ShowInfo(this, QString::fromUtf8(text)); }

void TForm1::Warn(const std::string& text) { ShowAlert(this, QString::fromUtf8(text)); }

void TForm1::BtnAnalyseClick() {
    ShellListView1->ShowTrashRoot();  // the walks work on the trash, not on a folder inside it
    std::optional<Analysis> analysis;
    {
        WindowProgress progress(this, WorkKind::Analyse, clock_, ShellListView1);
        analysis = AnalyseOldItems(*ShellListView1, CutoffInput(), Today(), Texts(), progress);
    }
    if (!analysis) return;
    frmAnalyze_->InfoText = QString::fromUtf8(analysis->infoText);
    frmAnalyze_->SelectedSize = analysis->selectedSizeKb;
    frmAnalyze_->exec();
}

ActionResult TForm1::KillItem(ClearSession& session, Moment cutoff) {
    return KillSelected(*ShellListView1, session, cutoff);
}

void TForm1::BtnDeleteClick() {
    ShellListView1->ShowTrashRoot();
    HeldMessages report;
    {
        WindowProgress progress(this, WorkKind::Clear, clock_, ShellListView1);
        PosixFileSystem fileSystem;
        ClearSession session(fileSystem, kFreedesktopTrash, ShellListView1->TrashDirs());
        session.ServeDuringRemoval(progress);
        ClearOldItems(
            *ShellListView1, CutoffInput(), Today(), Texts(),
            [&](Moment cutoff) { return KillItem(session, cutoff); }, session, report, progress);
    }
    report.ShowThrough(*this);
    ShellListView1->ReloadList();  // followed by RefreshSum, cancelled or not
}

void TForm1::lblAboutClick() { frmAbout_->exec(); }

void TForm1::BtnSeekClick() {
    ShellListView1->ShowTrashRoot();
    searchPos_ = 0;
    ShellListView1->scrollToTop();
    FindDialog1->Execute();
}

void TForm1::FindDialog1Find() {
    ShellListView1->ShowTrashRoot();
    const FindDirection direction =
        FindDialog1->searchDown() ? FindDirection::Down : FindDirection::Up;
    if (const std::optional<int> row = FindNextRow(
            *ShellListView1, searchPos_, FindDialog1->findText().toStdString(), direction, *this))
        ShellListView1->scrollTo(ShellListView1->Model()->index(*row, 0),
                                 QAbstractItemView::PositionAtTop);
}

void TForm1::BringToFront() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

}  // namespace varnelo
