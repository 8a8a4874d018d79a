#include "ui/qt/progress_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "ui/qt/handler_guard.h"

namespace varnelo {

namespace {

int BarValue(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

ProgressDialog::ProgressDialog(WorkKind kind, QWidget* window) : QDialog(window), kind_(kind) {
    setWindowTitle(ApplicationTitle());
    setWindowModality(Qt::WindowModal);
    label = new QLabel(this);
    bar = new QProgressBar(this);
    bar->setTextVisible(false);
    bar->setAccessibleName(QString::fromUtf8(WorkCaption(kind)));
    cancelButton = new QPushButton(QString::fromUtf8("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    // The dialog keeps one size while the count grows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    label->setMinimumWidth(std::max(300, label->fontMetrics().horizontalAdvance(
                                             QString::fromUtf8(WorkCountText(INT_MAX, INT_MAX)))));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The work has no end but its own: any end of the dialog is a cancel.
    connect(this, &QDialog::finished, this, [this] { cancelled_ = true; });
}

void ProgressDialog::SetCount(std::size_t done, std::size_t total) {
    label->setText(QString::fromUtf8(WorkCaption(kind_) + "\n" + WorkCountText(done, total)));
    bar->setRange(0, BarValue(total));
    bar->setValue(BarValue(done));
}

WindowProgress::WindowProgress(QWidget* window, WorkKind kind, ProgressClock clock,
                               WalkView* walked)
    : window_(window->window()),
      kind_(kind),
      clock_(std::move(clock)),
      walked_(walked),
      pacing_(clock_()) {
    window_->installEventFilter(this);
    if (walked_ != nullptr) walked_->WalkStarted();
}

WindowProgress::~WindowProgress() {
    if (walked_ != nullptr) walked_->WalkEnded();
}

bool WindowProgress::Continue(std::size_t done, std::size_t total) {
    done_ = done;
    total_ = total;
    const ProgressPacing::Turn turn = pacing_.Next(clock_());
    if (turn != ProgressPacing::Turn::Work && walked_ != nullptr) walked_->ShowWalk();
    switch (turn) {
        case ProgressPacing::Turn::Work:
            break;
        case ProgressPacing::Turn::ServeQuiet:
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            break;
        case ProgressPacing::Turn::Show:
            dialog_ = std::make_unique<ProgressDialog>(kind_, window_);
            dialog_->SetCount(done, total);
            dialog_->show();
            QCoreApplication::processEvents();
            break;
        case ProgressPacing::Turn::Serve:
            dialog_->SetCount(done, total);
            QCoreApplication::processEvents();
            break;
    }
    return !(dialog_ && dialog_->Cancelled());
}

void WindowProgress::KeepServing() { (void)Continue(done_, total_); }

bool WindowProgress::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    event->ignore();
    return true;
}

}  // namespace varnelo
