#include "support/testmain.h"
#include "support/testenv.h"

#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/endprogram.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"
#include "platform/ui/printer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace mirvotest {
namespace {
struct Registered {
    const char* name;
    TestFactory factory;
};
std::vector<Registered>& registry()
{
    static std::vector<Registered> list;
    return list;
}
// The folder every program folder of this run goes in: the first test process makes it and
// removes it at its end; the processes it starts (MIRVO_TEST_ROOT) put theirs inside, so that
// a child killed in the middle leaves nothing behind once the run ends.
QString testRoot()
{
    static const QString root = [] {
        QString path = qEnvironmentVariable("MIRVO_TEST_ROOT");
        return path.isEmpty() || !QFileInfo(path).isDir() ? QDir::tempPath() : path;
    }();
    return root;
}

std::unique_ptr<QTemporaryDir>& currentDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
ScriptedBoxes& scriptedBoxes()
{
    static ScriptedBoxes b;
    return b;
}
ScriptedWindows& scriptedWindows()
{
    static ScriptedWindows w;
    return w;
}
} // namespace

int registerTestClass(const char* name, TestFactory factory)
{
    registry().push_back({name, std::move(factory)});
    return int(registry().size());
}

ScriptedBoxes& boxes() { return scriptedBoxes(); }
ScriptedWindows& windows() { return scriptedWindows(); }

QString sharedDir() { return QDir::cleanPath(QString::fromUtf8(MIRVO_SHARED_DIR)); }

QString sharedFolder(const QString& sub)
{
    const QString path = QDir::cleanPath(sharedDir() + '/' + sub);
    return QFileInfo(path).isDir() ? path : QString();
}

QString missingSharedFolder(const QString& sub)
{
    return QStringLiteral("No shared sample folder %1 (MIRVO_REQUIRE_SHARED=1 fails instead of skipping)")
        .arg(QDir::cleanPath(sharedDir() + '/' + sub));
}

bool sharedFolderRequired() { return qEnvironmentVariableIntValue("MIRVO_REQUIRE_SHARED") != 0; }

QString freshProgramFolder()
{
    auto& dir = currentDir();
    dir = std::make_unique<QTemporaryDir>(testRoot() + QStringLiteral("/MIRVO-XXXXXX"));
    const QString root = dir->path();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("settings"));
    QDir(root).mkpath(QStringLiteral("documents"));
    qputenv("MIRVO_HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("MIRVO_DOCUMENTS", (root + QStringLiteral("/documents")).toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + QStringLiteral("/settings"));
    ResetAppFolder();
    SetClockForTests(QDateTime());
    ResetProgramEnded();
    scriptedBoxes().reset();
    scriptedWindows().reset();
    // Nothing reaches a real printer or the desktop's programs; tests that look install their own.
    SetPrinterRouteForTests(PrinterRoute::Absent);
    SetDesktopOpener([](const QUrl&) { return true; });
    return AppFolder();
}
} // namespace mirvotest

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    std::unique_ptr<QTemporaryDir> runRoot;
    if (qEnvironmentVariableIsEmpty("MIRVO_TEST_ROOT")) {
        runRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/MIRVO-run-XXXXXX"));
        qputenv("MIRVO_TEST_ROOT", QFile::encodeName(runRoot->path()));
    }
    QApplication app(argc, argv);
    // The programs' own set-up: names, Spanish texts and the keys every window shares.
    SetUpSpanishApplication();
    SetDefaultBoxTitle(QStringLiteral("Mirvo"));
    SetBoxHost(&mirvotest::boxes());
    SetWindowRunner(&mirvotest::windows());
    SetEndProgramHandler([] {});

    // Arguments after the executable name select test classes by name (e.g. tst_x ClassName);
    // arguments of QtTest itself follow "--".
    QStringList args = app.arguments();
    QStringList only;
    QStringList qtArgs{args.value(0)};
    bool passThrough = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--")
            passThrough = true;
        else if (passThrough || args[i].startsWith('-'))
            qtArgs << args[i];
        else
            only << args[i];
    }

    int failures = 0;
    for (const auto& entry : mirvotest::registry()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(entry.name))) continue;
        mirvotest::freshProgramFolder();
        std::unique_ptr<QObject> test = entry.factory();
        failures += QTest::qExec(test.get(), qtArgs);
        // Expected boxes and windows that never came fail the class: those still expected when
        // it ends, and those that a reset between test functions dropped (an init() that takes
        // a fresh program folder), named with the function. MIRVO_STRICT_SCRIPTS=0 only warns
        // of the dropped ones (while debugging a test).
        const QStringList dropped = mirvotest::boxes().takeDropped() + mirvotest::windows().takeDropped();
        const QStringList left = mirvotest::boxes().pending() + mirvotest::windows().pending();
        mirvotest::boxes().reset();
        mirvotest::windows().reset();
        mirvotest::boxes().takeDropped();
        mirvotest::windows().takeDropped();
        if (!left.isEmpty()) {
            std::fprintf(stderr, "FAIL: %s left expected boxes/windows unshown: %s\n", entry.name,
                         qPrintable(left.join(QStringLiteral("; "))));
            ++failures;
        }
        if (!dropped.isEmpty()) {
            const bool strict = !qEnvironmentVariableIsSet("MIRVO_STRICT_SCRIPTS") ||
                                qEnvironmentVariableIntValue("MIRVO_STRICT_SCRIPTS") != 0;
            std::fprintf(stderr, "%s: %s expected boxes/windows that never came: %s\n", strict ? "FAIL" : "WARNING",
                         entry.name, qPrintable(dropped.join(QStringLiteral("; "))));
            if (strict) ++failures;
        }
    }
    mirvotest::currentDir().reset();
    return failures == 0 ? 0 : 1;
}
