#include "ui/win32/progress_dialog.h"

#include <algorithm>

#include "platform/win/wide_text.h"
#include "ui/win32/message_box.h"

namespace varnelo {

namespace {

// Room around the controls and between them, in layout units.
constexpr int kBorder = 11;
constexpr int kGap = 8;
constexpr int kLeastTextWidth = 280;
constexpr int kLeastButtonWidth = 75;

// Walks under way; the program's windows all live on one thread.
int walks = 0;

BOOL CALLBACK CollectEnabled(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

}  // namespace

ProgressDialog::ProgressDialog(HWND owner, WorkKind kind, WalkView* walked)
    : owner_(owner), kind_(kind), walked_(walked), pacing_(ProgressPacing::Clock::now()) {
    ++walks;
    if (walked_ != nullptr) walked_->WalkStarted();
}

ProgressDialog::~ProgressDialog() {
    if (walked_ != nullptr) walked_->WalkEnded();
    --walks;
    if (hwnd() != nullptr) {
        // Enabled before the dialog goes, so that the activation returns to the owner.
        for (const HWND window : disabled_) EnableWindow(window, TRUE);
        DestroyWindow(hwnd());
        if (IsWindow(focus_)) SetFocus(focus_);
    }
    if (quit_) PostQuitMessage(*quit_);
}

bool ProgressDialog::WalkRunning() { return walks > 0; }

bool ProgressDialog::Continue(std::size_t done, std::size_t total) {
    done_ = done;
    total_ = total;
    const ProgressPacing::Turn turn = pacing_.Next(ProgressPacing::Clock::now());
    if (turn != ProgressPacing::Turn::Work && walked_ != nullptr) walked_->ShowWalk();
    switch (turn) {
        case ProgressPacing::Turn::Work:
            break;
        case ProgressPacing::Turn::ServeQuiet: {
            // Painting, timers and what other threads send. Input waits in its queue, and so
            // do posted messages: a click posted to a button would start other work.
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0,
                                PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE | (QS_TIMER << 16))) {
                if (message.message == WM_QUIT) {
                    quit_ = static_cast<int>(message.wParam);
                    continue;
                }
                DispatchMessageW(&message);
            }
            break;
        }
        case ProgressPacing::Turn::Show:
            Show();
            Serve();
            break;
        case ProgressPacing::Turn::Serve:
            Update();
            Serve();
            break;
    }
    return !cancelled_;
}

void ProgressDialog::KeepServing() { (void)Continue(done_, total_); }

void ProgressDialog::Show() {
    CreateDialogWindow(L"VarneloProgress", ApplicationTitle(), owner_);
    Text.Create({.parent = hwnd(), .className = WC_STATICW, .style = SS_LEFT | SS_NOPREFIX});
    Bar.Create({.parent = hwnd(), .className = PROGRESS_CLASSW, .style = PBS_SMOOTH});
    BtnCancel.Create({.parent = hwnd(),
                      .className = WC_BUTTONW,
                      .style = BS_DEFPUSHBUTTON | WS_TABSTOP,
                      .text = L"取消",
                      .id = IDCANCEL});
    Update();
    Relayout();
    CentreOver(owner_);
    focus_ = GetFocus();
    // Every window of the program but this dialog takes no input while the walk runs: the
    // owner, and a modeless dialog such as the search's.
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled_));
    if (IsWindowEnabled(owner_) &&
        std::find(disabled_.begin(), disabled_.end(), owner_) == disabled_.end())
        disabled_.push_back(owner_);
    ShowWindow(hwnd(), SW_SHOW);
    SetForegroundWindow(hwnd());
    for (const HWND window : disabled_) EnableWindow(window, FALSE);
    SetFocus(BtnCancel.hwnd());
}

void ProgressDialog::Update() {
    const std::wstring text =
        Widen(WorkCaption(kind_)) + L"\r\n" + Widen(WorkCountText(done_, total_));
    if (WindowText(Text.hwnd()) != text) Text.SetText(text);
    SendMessageW(Bar.hwnd(), PBM_SETRANGE32, 0,
                 static_cast<LPARAM>(std::max<std::size_t>(total_, 1)));
    SendMessageW(Bar.hwnd(), PBM_SETPOS, done_, 0);
}

void ProgressDialog::Serve() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = static_cast<int>(message.wParam);
            continue;
        }
        if (IsDialogMessageW(hwnd(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void ProgressDialog::Relayout() {
    const UINT dpi = Dpi();
    font_ = MessageFont(dpi);
    for (const Control* control : {&Text, &Bar, &BtnCancel}) control->SetFont(font_.get());
    const HFONT font = font_.get();
    const int line = TextExtent(font, L"国").cy;
    const int border = Scale(kBorder, dpi);
    const int gap = Scale(kGap, dpi);
    // The count at its widest: as many digits done as there are in the total.
    const int width =
        std::max({Scale(kLeastTextWidth, dpi), TextExtent(font, Widen(WorkCaption(kind_))).cx,
                  TextExtent(font, Widen(WorkCountText(total_, total_))).cx});
    int y = border;
    SetWindowPos(Text.hwnd(), nullptr, border, y, width, 2 * line, SWP_NOZORDER);
    y += 2 * line + gap;
    SetWindowPos(Bar.hwnd(), nullptr, border, y, width, line, SWP_NOZORDER);
    y += line + gap + Scale(4, dpi);
    const int buttonWidth =
        std::max(Scale(kLeastButtonWidth, dpi), TextExtent(font, L"取消").cx + Scale(16, dpi));
    const int buttonHeight = line + Scale(8, dpi);
    SetWindowPos(BtnCancel.hwnd(), nullptr, border + width - buttonWidth, y, buttonWidth,
                 buttonHeight, SWP_NOZORDER);
    y += buttonHeight + border;
    SetClientSize(width + 2 * border, y);
}

LRESULT ProgressDialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // 取消, Esc and the close box stop the walk; it ends the dialog itself.
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
        cancelled_ = true;
        EnableWindow(BtnCancel.hwnd(), FALSE);
        return 0;
    }
    return DialogWindow::WndProc(message, wParam, lParam);
}

}  // namespace varnelo
