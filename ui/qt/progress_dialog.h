#pragma once

#include <QDialog>
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>

#include "core/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace varnelo {

// The time a window's long work is paced by.
using ProgressClock = std::function<ProgressPacing::Clock::time_point()>;

// What a long run shows once it has lasted a while: what it does, how far it has come, and
// a button that stops it. Cancelled however it is closed: the button, Esc, or its frame.
class ProgressDialog : public QDialog {
    Q_OBJECT
  public:
    ProgressDialog(WorkKind kind, QWidget* window);

    void SetCount(std::size_t done, std::size_t total);
    bool Cancelled() const { return cancelled_; }

    QLabel* label;
    QProgressBar* bar;
    QPushButton* cancelButton;

  private:
    WorkKind kind_;
    bool cancelled_ = false;
};

// Long work of a window, asked between two items: serves the window's events as the pacing
// says, shows the progress dialog modal to the window once the work has lasted a while, and
// stops the work when the dialog is cancelled. While it lives the window refuses to close,
// so that nothing it holds goes away under the work. A walk that selects rows of a list shows
// in walked where it stands each time the window is served, and where it ended.
class WindowProgress final : public QObject, public Progress {
  public:
    WindowProgress(QWidget* window, WorkKind kind, ProgressClock clock = ProgressPacing::Clock::now,
                   WalkView* walked = nullptr);
    ~WindowProgress() override;
    WindowProgress(const WindowProgress&) = delete;
    WindowProgress& operator=(const WindowProgress&) = delete;

    bool Continue(std::size_t done, std::size_t total) override;
    void KeepServing() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    WorkKind kind_;
    ProgressClock clock_;
    WalkView* walked_;
    ProgressPacing pacing_;
    std::unique_ptr<ProgressDialog> dialog_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
};

}  // namespace varnelo
