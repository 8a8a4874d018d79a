#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/progress.h"
#include "ui/win32/window.h"

namespace varnelo {

// A long walk's progress, shown over owner: nothing for the first half second, in which the
// windows are repainted but take no input; then a dialog, modal to the program's windows,
// with what is being done, how far it has come and 取消 (Esc and the close box too), which
// stops the walk before its next item. Made around one walk; its end closes the dialog. A walk
// that selects rows of a list shows in walked where it stands each time the windows are served,
// and where it ended.
class ProgressDialog final : public Progress, private DialogWindow {
  public:
    ProgressDialog(HWND owner, WorkKind kind, WalkView* walked = nullptr);
    ~ProgressDialog() override;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    bool Continue(std::size_t done, std::size_t total) override;
    void KeepServing() override;

    // True while a walk of the program runs, its dialog shown or not yet.
    static bool WalkRunning();

  private:
    void Show();
    void Update();
    void Serve();
    void Relayout() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND owner_;
    WorkKind kind_;
    WalkView* walked_;
    ProgressPacing pacing_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    bool cancelled_ = false;
    // A quit asked for meanwhile, passed on when the walk is over.
    std::optional<int> quit_;
    // The windows this dialog disabled, enabled again when it goes.
    std::vector<HWND> disabled_;
    HWND focus_ = nullptr;
    UniqueFont font_;
    Control Text;
    Control Bar;
    Control BtnCancel;
};

}  // namespace varnelo
