#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace varnelo {

// Long work reports between two items, so that a window can show how far it has come and
// the user can stop it there: never inside one item.
class Progress {
  public:
    virtual ~Progress() = default;
    // done of total items are finished. False asks the work to stop before the next one.
    [[nodiscard]] virtual bool Continue(std::size_t done, std::size_t total) = 0;
    // Asked often inside one item's long work (a folder of many files): the window may be
    // served, but the work goes on, since a cancel never leaves an item half done.
    virtual void KeepServing() {}
};

// What a window shows of a walk besides its progress: the list, whose rows the walk selects
// one by one. A list control told of every row costs the walk many times the walk itself, so
// while a walk runs the list only notes the row, and shows the one the walk stands on each time
// the window is served, and the one it ends on.
class WalkView {
  public:
    virtual ~WalkView() = default;
    // From now on rows the walk selects are only noted.
    void WalkStarted() {
        walking_ = true;
        walkRow_ = -1;
    }
    // Shows the row the walk stands on.
    void ShowWalk() {
        if (walkRow_ >= 0) SelectOnView(walkRow_);
    }
    // Shows the row the walk ended on; a row selected from now on is shown at once again.
    void WalkEnded() {
        ShowWalk();
        walking_ = false;
    }

  protected:
    // Selects row on view at once, or only notes it while a walk runs.
    void SelectForWalk(int row) {
        if (walking_)
            walkRow_ = row;
        else
            SelectOnView(row);
    }
    // The row a walk stands on; -1 when none runs or before its first row.
    int WalkRow() const { return walking_ ? walkRow_ : -1; }
    // Makes row the only one selected on view.
    virtual void SelectOnView(int row) = 0;

  private:
    bool walking_ = false;
    int walkRow_ = -1;  // the row the walk selected last
};

// For work that nobody watches and nobody stops.
class Unwatched final : public Progress {
  public:
    bool Continue(std::size_t, std::size_t) override { return true; }
};

// What a long run is doing, as its progress dialog says it.
enum class WorkKind { ReadTrash, CountTotals, Analyse, Clear };

std::string WorkCaption(WorkKind kind);
// "1234 / 100000 项"
std::string WorkCountText(std::size_t done, std::size_t total);

// When a window busy with long work serves its events and when it shows its progress
// dialog. A run shorter than showAfter shows no dialog; meanwhile the window is repainted
// but takes no input, as when nothing was served. Once the dialog is up, modal, every
// event is served.
class ProgressPacing {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kShowAfter{500};
    static constexpr std::chrono::milliseconds kServeEvery{40};

    // The first turn serves the window: the work before this run may have held it already.
    explicit ProgressPacing(Clock::time_point start)
        : start_(start), lastServed_(start - kServeEvery) {}

    enum class Turn {
        Work,        // too soon to serve the window again
        ServeQuiet,  // repaint and timers, no user input
        Show,        // show the dialog now, then serve everything
        Serve,       // the dialog is up: serve everything
    };
    Turn Next(Clock::time_point now);

  private:
    Clock::time_point start_;
    Clock::time_point lastServed_;
    bool shown_ = false;
};

}  // namespace varnelo
