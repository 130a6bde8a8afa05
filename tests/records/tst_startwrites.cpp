// A start of the program and its unload write the settings file at most once, and not at all
// when nothing changed (each option was rewritten on its own, about 17 whole rewrites a start).
#include "tst_notefixture.h"

#include "core/options.h"
#include "platform/sys/settingsbackend.h"
#include "support/testmain.h"

#include <QFileInfo>
#include <QSettings>

using namespace notefixture;

class StartWritesTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    // Starts the program and unloads its window as the maintenance cycle does; the writes of
    // the settings file meanwhile.
    int writesOfAStart()
    {
        const int before = settings::WriteCount();
        if (!startProgram()) return -1;
        Prog().NormalExit = false;
        w->close();
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        return settings::WriteCount() - before;
    }

private slots:
    void aStartWritesTheSettingsAtMostOnce()
    {
        makeDatabases({QStringLiteral("Bruno")}, {});
        QVERIFY(writesOfAStart() <= 1);
        const QString file = QSettings().fileName();
        const QDateTime written = QFileInfo(file).lastModified();
        // Nothing changed: the file is not written at all.
        QCOMPARE(writesOfAStart(), 0);
        QCOMPARE(writesOfAStart(), 0);
        QCOMPARE(QFileInfo(file).lastModified(), written);
        // An option changed while the window was open: one write, with it.
        QVERIFY(startProgram());
        Prog().DirectPrint = !Prog().DirectPrint;
        const bool direct = Prog().DirectPrint;
        const int before = settings::WriteCount();
        Prog().NormalExit = false;
        w->close();
        DestroyMainWindow();
        w = nullptr;
        CloseAllDAO();
        QCOMPARE(settings::WriteCount() - before, 1);
        QCOMPARE(SettingToBool(GetSetting(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"))), direct);
    }
};

MIRVO_TEST_CLASS(StartWritesTest)
#include "tst_startwrites.moc"
