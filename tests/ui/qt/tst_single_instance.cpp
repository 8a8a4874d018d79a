// Start-up with real processes of the program: one instance at a time, no command line.
#include <signal.h>
#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <memory>

#include "platform/posix/single_instance.h"
#include "tests/support/sandbox.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/analyze_dialog.h"
#include "ui/qt/main_window.h"
#include "ui/qt/startup.h"

using namespace varnelo;

namespace {

QString Binary() { return QString::fromLocal8Bit(qgetenv("VARNELO_BINARY")); }

QString MarkPath() { return InstanceDirectory() + "/VarneloMainWindow"; }

bool MarkAnswers() {
    QLocalSocket socket;
    socket.connectToServer(MarkPath());
    return socket.waitForConnected(200);
}

std::unique_ptr<QProcess> Start(bool debugLog = true, const QStringList& arguments = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (debugLog) env.insert("QT_LOGGING_RULES", "varnelo.instance.debug=true");
    process->setProcessEnvironment(env);
    process->start(Binary(), arguments);
    process->waitForStarted();
    return process;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::Sandbox> sandbox_;

  private slots:
    void init() { sandbox_ = std::make_unique<test::Sandbox>(); }
    void cleanup() { sandbox_.reset(); }

    void aSecondStartHandsOverAndExitsZero() {
        auto first = Start();
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers(), 20000);
        auto second = Start();
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!second->readAllStandardError().contains("activation requested"));
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first->readAllStandardError()).contains("activation requested"), 10000);
        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
    }

    // Debug lines are for whoever asks for them.
    void aHandOverPrintsNothingUnlessAsked() {
        auto first = Start(false);
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers(), 20000);
        auto second = Start(false);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QTest::qWait(300);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
        const QByteArray logs = first->readAllStandardError() + second->readAllStandardError();
        QVERIFY2(!logs.contains("varnelo") && !logs.contains("activation"), logs.constData());
    }

    // Another user's lock in a runtime directory that everyone may write must not keep the
    // program from starting: such a directory is not used.
    void aSharedRuntimeDirectoryIsNotUsed() {
        const QByteArray shared = QByteArray::fromStdString((sandbox_->root() / "shared").string());
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
        QFile lock(shared + "/VarneloMutex");
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QCOMPARE(flock(lock.handle(), LOCK_EX | LOCK_NB), 0);  // held as by another user
        qputenv("XDG_RUNTIME_DIR", shared);
        QVERIFY(InstanceDirectory() != QString::fromLocal8Bit(shared));

        auto first = Start();
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers(), 20000);
        QCOMPARE(first->state(), QProcess::Running);
        first->terminate();
        QVERIFY(first->waitForFinished(10000));
    }

    void aKilledFirstInstanceDoesNotBlockTheNextStart() {
        auto first = Start();
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers(), 20000);
        kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(10000));
        auto next = Start();
        // The next start becomes the first instance: it keeps running and answers.
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers(), 20000);
        QCOMPARE(next->state(), QProcess::Running);
        next->terminate();
        QVERIFY(next->waitForFinished(10000));
    }

    // Qt's own options on the command line would change the platform, the layout's direction
    // or the window's class; the program reads no command line and hands none to Qt.
    void theCommandLineIsIgnored() {
        auto program =
            Start(false, {"-platform", "nowhere", "-reverse", "-name", "other", "--help"});
        QTRY_VERIFY_WITH_TIMEOUT(MarkAnswers() || program->state() != QProcess::Running, 20000);
        QCOMPARE(program->state(), QProcess::Running);
        program->terminate();
        QVERIFY(program->waitForFinished(10000));
    }

    // Qt would abort (status 134, a core dump) and suggest reinstalling.
    void withoutADisplayItSaysSoAndExitsOne_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display");
        QTest::newRow("no display named") << ""
                                          << "";
        QTest::newRow("a display nobody serves") << "xcb"
                                                 << ":65530";
    }
    void withoutADisplayItSaysSoAndExitsOne() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(Binary(), {});
        QVERIFY(program.waitForFinished(20000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains("varnelo: 需要图形会话才能打开窗口"), qPrintable(err));
        QVERIFY2(!err.contains("Reinstalling"), qPrintable(err));
        QVERIFY(!MarkAnswers());
    }

    void aSecondStartRestoresAMinimisedWindow() {
        SetUpApplication();
        QVERIFY(!IsAlreadyRunning());  // this test process is the first instance
        TForm1 form;
        TfrmAbout about("https://varnelo.example.org/support", &form);
        TfrmAnalyze analyze(&form);
        form.SetDialogs(&about, &analyze);
        InstanceMark mark;
        connect(&mark, &InstanceMark::ActivationRequested, &form, &TForm1::BringToFront);
        QVERIFY(mark.Listen());
        form.showMinimized();
        QVERIFY(form.isMinimized());

        QProcess second;
        second.start(Binary(), {});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isMinimized(), 5000);
        QVERIFY(form.isVisible());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
