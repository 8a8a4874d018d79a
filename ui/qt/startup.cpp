#include "ui/qt/startup.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/single_instance.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/main_window.h"

namespace varnelo {

namespace {

QtMessageHandler qtsOwnHandler = nullptr;

// Qt ends a program it can give no window system with an abort, a core dump, and a message
// that suggests reinstalling; while the application is made, that is the one fatal message
// it has. Nothing is broken: there is no graphical session to open the window in.
void WithoutWindowSystem(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (type != QtFatalMsg) {
        qtsOwnHandler(type, context, message);
        return;
    }
    std::fputs(
        "varnelo: 需要图形会话才能打开窗口：无法连接到显示"
        "（DISPLAY、WAYLAND_DISPLAY 或 QT_QPA_PLATFORM 未给出可用的显示）。\n",
        stderr);
    std::_Exit(1);
}

}  // namespace

void SetUpApplication() {
    // Qt's own texts (standard buttons, shortcuts in menus) in the program's language.
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // The name, not the display name: Qt would append a display name to every caption.
    QCoreApplication::setApplicationName("Varnelo");
    // Names the installed desktop entry, so that a desktop ties the window to it.
    QGuiApplication::setDesktopFileName("org.varnelo.Varnelo");
    QApplication::setWindowIcon(QIcon(":/icon/varnelo-32.png"));
    QFont font = QApplication::font();
    font.setPixelSize(12);  // CJK glyphs need this much to stay legible
    QApplication::setFont(font);
}

int Varnelo() {
    // The command line is not read, not even by Qt (-reverse, -platform, -name, ...): Qt takes
    // its settings from its environment variables alone. A fixed name, not argv[0], keeps the
    // window's X11 class ("varnelo", "Varnelo") the same however the program was started.
    int qtArgc = 1;
    char programName[] = "varnelo";
    char* qtArgv[] = {programName, nullptr};
    qtsOwnHandler = qInstallMessageHandler(WithoutWindowSystem);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(qtsOwnHandler);
    if (IsAlreadyRunning()) {
        ActivatePreviousInstance();
        return 0;
    }
    SetUpApplication();

    TForm1 form1;
    TfrmAbout frmAbout(QStringLiteral(VARNELO_SUPPORT_URL), &form1);
    TfrmAnalyze frmAnalyze(&form1);
    form1.SetDialogs(&frmAbout, &frmAnalyze);

    InstanceMark mark;
    QObject::connect(&mark, &InstanceMark::ActivationRequested, &form1, &TForm1::BringToFront);
    mark.Listen();

    if (const QScreen* screen = form1.screen())
        form1.move(screen->availableGeometry().center() - form1.rect().center());
    form1.show();
    app.exec();
    return 0;
}

}  // namespace varnelo
