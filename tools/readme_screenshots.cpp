// Pictures of the main window and of the analysis dialog for the README, taken of the
// program's own forms, made as start-up makes them, over whatever trash the environment
// names. scripts/screenshots.sh runs it on a trash of its own, offscreen.
//   varnelo_readme_screenshots OUTPUT-DIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/main_window.h"
#include "ui/qt/startup.h"
#include "ui/qt/trash_list_view.h"

using namespace varnelo;

namespace {

bool Save(QWidget& window, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (window.grab().save(path)) {
        std::printf("%s\n", qPrintable(path));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    SetUpApplication();

    TForm1 form1;
    TfrmAbout frmAbout(QStringLiteral("https://varnelo.example.org/support"), &form1);
    TfrmAnalyze frmAnalyze(&form1);
    form1.SetDialogs(&frmAbout, &frmAnalyze);
    form1.show();
    // Clear by days, 30: what the analysis below reports.
    form1.RbDays->setChecked(true);
    form1.CmbDays->setCurrentText(QStringLiteral("30"));
    form1.ShellListView1->setFocus();
    QApplication::processEvents();

    bool saved = Save(form1, out, QStringLiteral("main-window.png"));
    // The analysis dialog is modal: it is taken, then closed, from inside its own loop.
    QTimer::singleShot(200, &frmAnalyze, [&] {
        saved = Save(frmAnalyze, out, QStringLiteral("analysis.png")) && saved;
        frmAnalyze.accept();
    });
    form1.BtnAnalyse->click();
    return saved ? 0 : 1;
}
