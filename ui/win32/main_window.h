#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/fixed_layout.h"
#include "core/handlers.h"
#include "core/old_items_scan.h"
#include "ui/win32/find_dialog.h"
#include "ui/win32/trash_list_view.h"
#include "ui/win32/window.h"

namespace varnelo {

class ClearSession;
class TfrmAbout;
class TfrmAnalyze;

// The main window: the trash list with its info panel, and the controls that analyse,
// clear and search it.
class TForm1 : public Wnd, private MessageSink {
  public:
    TForm1();

    // The dialogs are created after the main window; they live as long as it does.
    void SetDialogs(TfrmAbout* about, TfrmAnalyze* analyze);
    // FormShow, then the window becomes visible, centred on its monitor.
    void Show(int showCommand);
    // The modeless find dialog, while it is open: the message loop gives it its keyboard.
    HWND FindWindowHandle() const { return FindDialog1.hwnd(); }

    Control GroupBox1;
    Control GroupBox2;
    Control BtnAnalyse;
    Control BtnDelete;
    Control RbDate;
    Control DtCeil;
    Control Label1;
    Control RbDays;
    Control CmbDays;
    Control Label2;
    TrashListView ShellListView1;
    Control Panel1;
    Control Image1;
    Control lblAbout;
    Control Label3;
    Control lblTotal;
    Control Label4;
    Control lblTotalSpace;
    FindDialog FindDialog1;
    Control BtnSeek;

    ActionResult KillItem(ClearSession& session, Moment cutoff);
    void BtnDeleteClick();
    void FormCreate();
    void BtnAnalyseClick();
    void lblAboutClick();
    void FormShow();
    void RefreshSum();
    void BtnSeekClick();
    void FindDialog1Find();

  private:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Places every control for the window's size, font and DPI: the layout's places and
    // sizes, grown where a text needs more.
    void Relayout();
    void ApplyFont();
    std::vector<FixedSlot> Measure(const std::vector<std::pair<Control*, LayoutBox>>& slots) const;
    CutoffControls CutoffInput() const;
    LocaleTexts Texts() const;
    void Inform(const std::string& text) override;
    void Warn(const std::string& text) override;

    TfrmAbout* frmAbout_ = nullptr;
    TfrmAnalyze* frmAnalyze_ = nullptr;
    int searchPos_ = 0;  // where the next find starts; kept for the life of the program
    std::wstring pickerFormat_;
    UniqueFont font_;
    UniqueIcon icon_;
    int minimumClientWidth_ = 0;
    int minimumClientHeight_ = 0;
    std::vector<std::pair<Control*, LayoutBox>> dateRow_;
    std::vector<std::pair<Control*, LayoutBox>> daysRow_;
    std::vector<std::pair<Control*, LayoutBox>> panelColumn_;
};

}  // namespace varnelo
