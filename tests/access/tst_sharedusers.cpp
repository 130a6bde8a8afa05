// Two workstations on one user list: another program changes the stored list while this user
// window is open; "Salir" stores this window's own additions and removals over it.
#include "access/credentials.h"
#include "access/frmkeys.h"
#include "access/usermerge.h"
#include "core/globals.h"
#include "loginhelpers.h"
#include "platform/sys/appfolder.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QTest>

using namespace logintest;

namespace {
// The child process compares the master password it reads with this same constant, so it shows
// both processes work on one set of settings.
const QString kMaster = QStringLiteral("ABCDEFGH");
// These two environment variables carry the settings folder and the steps to the child process.
// Without the first one OtherUserWindow skips itself.
const char* kOtherSettings = "MIRVO_OTHER_USERS_SETTINGS";
const char* kOtherSteps = "MIRVO_OTHER_USERS_STEPS";


// Steps on an open user window, separated by ";": "add:Name:level:PASSWORD" or "remove:Name".
// The password dialogs of the additions are scripted first.
void scriptPasswords(const QString& steps)
{
    // The password is the fourth field: "add:Eva:1:EVAPASS1" queues a dialog answered with
    // EVAPASS1, while a "remove" step queues nothing. A ":" or ";" inside a name or password would
    // shift the fields.
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (step.startsWith(QLatin1String("add:")))
            mirvotest::windows().expect("frmPsWord", confirmPassword(step.section(QLatin1Char(':'), 3, 3)));
}
// Acts on the window through its own controls, so each step passes through the same handlers as a
// user's click. The steps change only the open window's list; storing waits until the window is
// left.
void runSteps(QDialog* d, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = step.section(QLatin1Char(':'), 1, 1);
        if (step.startsWith(QLatin1String("add:"))) {
            auto* box = child<QLineEdit>(d, "txtUsersAndKeys");
            box->clear();
            type(box, name);
            // Level 1 presses cmdNivel1; another number, or a text that toInt reads as 0, presses
            // cmdNivel2.
            const int level = step.section(QLatin1Char(':'), 2, 2).toInt();
            QTest::mouseClick(child<QWidget>(d, level == 1 ? "cmdNivel1" : "cmdNivel2"), Qt::LeftButton);
            // Opens the password dialog, which takes the next answer queued by scriptPasswords.
            // Both functions walk the steps in the same order, so each name gets its own password.
            QTest::mouseClick(child<QWidget>(d, "cmdSetPassword"), Qt::LeftButton);
        } else {
            // The match is on the whole name. If it is missing, the check leaves this function
            // only, and the caller goes on with the test already marked as failed.
            const QList<QListWidgetItem*> found = list(d)->findItems(name, Qt::MatchExactly);
            QVERIFY2(!found.isEmpty(), qPrintable(name));
            list(d)->setCurrentItem(found.first());
            QTest::mouseClick(child<QWidget>(d, "cmdDeleteUser"), Qt::LeftButton);
        }
    }
}

// Another workstation (this executable, class OtherUserWindow) on the same settings: it opens
// the user window, runs its steps and leaves with "Salir".
void otherWorkstationRuns(const QString& steps)
{
    // A separate process is used because the program's state, Prog() included, is global: a second
    // window in this process would share it instead of meeting the other's changes through the
    // settings.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kOtherSettings), QDir::cleanPath(AppFolder() + QStringLiteral("/../settings")));
    env.insert(QLatin1String(kOtherSteps), steps);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    // Both output channels are merged so that the child's failed checks appear in this test's own
    // failure text.
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("OtherUserWindow")});
    // Blocks for up to 60 seconds. The user window of this process stays open with its earlier
    // list meanwhile, which is the situation under test.
    QVERIFY(other.waitForFinished(60000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, other.readAll().constData());
}

// Cuts each record at its first "-": "Pedro-PEDROPW1*1" becomes "Pedro", the form the window's
// list shows. A name holding a hyphen would be cut short.
QStringList names(const QStringList& records)
{
    QStringList out;
    for (const QString& record : records)
        out << record.section(QLatin1Char('-'), 0, 0);
    return out;
}
} // namespace

class SharedUserList : public LoginTest {
    Q_OBJECT
private slots:
    // Window X shows Pedro and Luis; X makes its changes, then another workstation Y stores its
    // own, then X leaves by one of its two exits. Nobody's account is lost without a word.
    void bothWindowsStore_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QStringList>("stored");
        // Names whose change in this window gives way to what the other workstation stored. An
        // empty list means no message is expected.
        QTest::addColumn<QStringList>("keptElsewhere");
        struct Case {
            const char* name;
            const char* mine;
            const char* other;
            QStringList stored;
            QStringList kept;
        };
        // The expected order is the list as the other workstation left it, followed by this
        // window's additions. In the first case Ana López is stored first, so Dr. Ibáñez comes
        // after her. In the sixth, Luis's record is no longer the one this window removed, so he
        // stays with NUEVOPW1 while Eva is still added.
        const Case cases[] = {
            {"each adds another user", "add:Dr. Ibáñez:1:IBANEZP1", "add:Ana López:2:ANALOPZ2",
             {"Pedro-PEDROPW1*1", "Luis-LUISPWD1*2", "Ana López-ANALOPZ2*2", "Dr. Ibáñez-IBANEZP1*1"},
             {}},
            {"the other removes another user", "add:Dr. Ibáñez:1:IBANEZP1", "remove:Luis",
             {"Pedro-PEDROPW1*1", "Dr. Ibáñez-IBANEZP1*1"},
             {}},
            {"both remove the same user", "remove:Luis", "remove:Luis", {"Pedro-PEDROPW1*1"}, {}},
            {"this removes, the other adds", "remove:Luis", "add:Ana López:2:ANALOPZ2",
             {"Pedro-PEDROPW1*1", "Ana López-ANALOPZ2*2"},
             {}},
            {"both add the same name", "add:Ana López:1:MIAPASS1", "add:Ana López:2:ANALOPZ2",
             {"Pedro-PEDROPW1*1", "Luis-LUISPWD1*2", "Ana López-ANALOPZ2*2"},
             {"Ana López"}},
            {"the other gives a removed user a new password", "remove:Luis;add:Eva:1:EVAPASS1",
             "remove:Luis;add:Luis:1:NUEVOPW1",
             {"Pedro-PEDROPW1*1", "Luis-NUEVOPW1*1", "Eva-EVAPASS1*1"},
             {"Luis"}},
            {"the other removes every user", "add:Eva:1:EVAPASS1", "remove:Pedro;remove:Luis",
             {"Eva-EVAPASS1*1"},
             {}},
        };
        // Seven cases with two exits give 14 rows. The test reads the exit from the end of the
        // row's name, so "Alt+R" must stay last in it.
        for (const Case& c : cases)
            for (const char* way : {"Alt+R", "Salir above"})
                QTest::addRow("%s, %s", c.name, way) << c.mine << c.other << c.stored << c.kept;
    }
    void bothWindowsStore()
    {
        QFETCH(QString, mine);
        QFETCH(QString, other);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, keptElsewhere);
        const bool byAccessKey = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("Alt+R"));
        storeMaster(kMaster);
        Prog().MasterKey = kMaster;
        storeUsers({"Pedro-PEDROPW1*1", "Luis-LUISPWD1*2"});
        if (!keptElsewhere.isEmpty())
            mirvotest::boxes().expectMessage(
                QStringLiteral("Otra estación de trabajo cambió la lista de usuarios mientras tanto.\r\n"
                               "Se guardaron sus cambios salvo los de ") +
                keptElsewhere.join(QStringLiteral(", ")) +
                QStringLiteral(", que quedan como los guardó la otra estación.\r\n"
                               "La ventana muestra ahora la lista guardada."));
        mirvotest::windows().expect("frmKeys", [&](QDialog* d) {
            // The order matters: this window's changes are made first, then the other list is
            // stored, so leaving has to join its changes to a list it has not read yet.
            runSteps(d, mine);
            otherWorkstationRuns(other);
            const auto leave = [&] {
                if (byAccessKey) {
                    QVERIFY(mirvotest::activate(d));
                    mirvotest::accessKey(d, Qt::Key_R);
                }
                else
                    QTest::mouseClick(child<QWidget>(d, "cmdExit_1"), Qt::LeftButton);
            };
            leave();
            // Without a conflict the first exit closes the window, and the checks below would look
            // at a window that has gone.
            if (keptElsewhere.isEmpty()) return;
            // Told, and kept open on the list as stored; leaving again writes nothing more.
            QVERIFY(d->isVisible());
            QCOMPARE(lines(d), names(stored));
            QCOMPARE(child<QLineEdit>(d, "txtNumOfUsers")->text(), QString::number(stored.size()));
            leave();
        });
        // Queued after frmKeys because that window opens first and the password dialogs open from
        // inside it.
        scriptPasswords(mine);
        ShowUserWindow();
        QCOMPARE(login::StoredUserRecords(), stored);
        // "*" stands in UserPassword while users are stored; betweenThemEveryUserGoes expects an
        // empty text once none is left.
        QCOMPARE(Prog().UserPassword, QStringLiteral("*"));
    }

    // This window removes one user, the other workstation the other: no user is left, the
    // section goes and the login is told so.
    void betweenThemEveryUserGoes()
    {
        storeMaster(kMaster);
        Prog().MasterKey = kMaster;
        storeUsers({"Pedro-PEDROPW1*1", "Luis-LUISPWD1*2"});
        mirvotest::windows().expect("frmKeys", [&](QDialog* d) {
            runSteps(d, QStringLiteral("remove:Luis"));
            otherWorkstationRuns(QStringLiteral("remove:Pedro"));
            mirvotest::accessKey(d, Qt::Key_R);
        });
        ShowUserWindow();
        QCOMPARE(login::StoredUserRecords(), QStringList());
        QCOMPARE(Prog().UserPassword, QString());
    }
};

// The other workstation of SharedUserList: its own user window on the same settings.
class OtherUserWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs in the child process started by otherWorkstationRuns. Its exit code is the only result
    // the parent sees, so a failed check here fails the parent's test too.
    void storeSteps()
    {
        const QString settingsFolder = qEnvironmentVariable(kOtherSettings);
        if (settingsFolder.isEmpty()) QSKIP("runs only as the other workstation of SharedUserList");
        // Must come before the first reading of the settings, because QSettings applies a new path
        // only to objects created afterwards.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
        const QString steps = qEnvironmentVariable(kOtherSteps);
        login::GetMainKey();
        // Proves that the parent's settings were found. With a wrong folder the steps would run on
        // an empty list.
        QCOMPARE(Prog().MasterKey, kMaster);
        mirvotest::windows().expect("frmKeys", [&](QDialog* d) {
            runSteps(d, steps);
            QTest::mouseClick(child<QWidget>(d, "cmdExit_0"), Qt::LeftButton);
        });
        scriptPasswords(steps);
        ShowUserWindow();
    }
};

// Both classes live in one executable, since the parent starts its own program file again and
// names the class to run.
MIRVO_TEST_CLASS(SharedUserList)
MIRVO_TEST_CLASS(OtherUserWindow)
#include "tst_sharedusers.moc"
