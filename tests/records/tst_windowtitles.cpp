// The titles a desktop shows are the windows' own texts, with nothing added to them (no
// " — Mirvo" after each). Run on a real X server: a virtual one (Xvfb) that the test starts,
// with this executable run again as a child (WindowTitlesChild) on the X platform after the
// program's own application settings; xdotool reads the titles the desktop was given.
#include "records/programrun.h"
#include "support/testmain.h"

#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <cstdio>

namespace {
const char* kChild = "MIRVO_TITLES_CHILD";

// The title the desktop has for an X window ("" when it cannot be read).
QString desktopTitle(WId window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)});
    if (!xdotool.waitForFinished(10000)) return QString();
    return QString::fromUtf8(xdotool.readAllStandardOutput()).chopped(1);
}
} // namespace

class WindowTitlesTest : public QObject {
    Q_OBJECT
private slots:
    void titlesReachTheDesktopUnchanged()
    {
        const QString xvfbProgram = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfbProgram.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs Xvfb and xdotool (scripts/install-deps installs them)");
        QProcess xvfb;
        xvfb.start(xvfbProgram, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp")});
        QVERIFY(xvfb.waitForStarted(10000));
        const auto stopXvfb = qScopeGuard([&] {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) xvfb.kill();
        });
        QString display;
        for (int i = 0; i < 100 && display.isEmpty(); ++i) {
            xvfb.waitForReadyRead(100);
            display = QString::fromLatin1(xvfb.readAllStandardOutput()).trimmed();
        }
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display number");

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QLatin1String(kChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("WindowTitlesChild")});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        for (const char* title : {"Mirvo programada por Ventoral", "+ Convención +"})
            QVERIFY2(output.contains(QStringLiteral("title=[%1]").arg(QString::fromUtf8(title))), qPrintable(output));
    }
};

// The child side: runs only inside the process that WindowTitlesTest starts.
class WindowTitlesChild : public QObject {
    Q_OBJECT
private slots:
    void showTitles()
    {
        if (!qEnvironmentVariableIsSet(kChild)) QSKIP("runs only as the child of WindowTitlesTest");
        ConfigureProgramApplication();
        QWidget window;
        window.setWindowTitle(QStringLiteral("Mirvo programada por Ventoral"));
        window.show();
        QMessageBox box(QMessageBox::Information, QStringLiteral("+ Convención +"), QStringLiteral("Escriba solo números."));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&box)})
            std::printf("title=[%s]\n", desktopTitle(w->winId()).toUtf8().constData());
        std::fflush(stdout);
    }
};

MIRVO_TEST_CLASS(WindowTitlesTest)
MIRVO_TEST_CLASS(WindowTitlesChild)
#include "tst_windowtitles.moc"
