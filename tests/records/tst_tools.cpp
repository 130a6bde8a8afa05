// The tools window " Herramientas de Mirvo" and the maintenance cycle around it: the program
// goes down to no window and no open database, runs the tools, and comes back to its main
// window without a new login.
#include "records/frmhistoria.h"
#include "records/programrun.h"
#include "tst_notefixture.h"
#include "tst_petfixture.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/frmtools.h"
#include "datastore/toolshooks.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "platform/ui/richtextbox.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <sqlite3.h>

namespace {
const QString kPurgeQuestion =
    QStringLiteral("Esta opción le permitirá eliminar todos las mascotas y sus notas de consulta, que NO tengan la "
                   "marca  No depurable.*");
const QString kOpenElsewhere = QStringLiteral("MIRVOTEST_OPEN_EXCLUSIVE");

QString notFound(const char* file)
{
    return QStringLiteral("No se encuentra la base de datos. Verifique que las bases de datos [") +
           QLatin1String(file) + QStringLiteral("] se encuentre en el mismo folder que Mirvo");
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

QPushButton* toolsButton(QDialog* tools, const char* name)
{
    return tools->findChild<QPushButton*>(QLatin1String(name));
}

// Another process opening each file exclusively: its output names each file it could open.
QString openedElsewhere(const QStringList& paths)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kOpenElsewhere, paths.join(QLatin1Char('|')));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("ExclusiveOpener")});
    child.waitForFinished(30000);
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}
} // namespace

// Run as a child process only: opens each file it is given exclusively and says so.
class ExclusiveOpener : public QObject {
    Q_OBJECT
private slots:
    void open()
    {
        const QString paths = qEnvironmentVariable("MIRVOTEST_OPEN_EXCLUSIVE");
        if (paths.isEmpty()) QSKIP("only run as the other process");
        for (const QString& path : paths.split(QLatin1Char('|'))) {
            try {
                dao::OpenDatabase(path, true)->Close();
                std::printf("opened %s\n", qPrintable(QFileInfo(path).fileName()));
            } catch (...) {
                std::printf("refused %s\n", qPrintable(QFileInfo(path).fileName()));
            }
        }
        std::fflush(stdout);
    }
};

class ToolsWindowTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    FrmHistoria* window() const { return MainWindow(); }

    // Three pets; Luna has a note marked "No depurable", which the purge keeps with its pet.
    void startWithPets()
    {
        notefixture::makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Toby")},
                                   {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Vacuna"),
                                     QStringLiteral("Sano"), QStringLiteral("Nada")}});
        petfixture::executeElsewhere(QStringLiteral("UPDATE Historias SET NoDepurable = True"));
        QVERIFY(startProgram());
    }

    // Presses Tools; each step drives one showing of the tools window.
    void runTools(const QList<ScriptedWindows::Step>& showings)
    {
        for (const auto& step : showings)
            mirvotest::windows().expect(QStringLiteral("frmTools"), step);
        QTest::mouseClick(Inside(window()).toolbarWidget(QStringLiteral("Tools")), Qt::LeftButton);
    }

    static void leave(QDialog* tools) { QTest::mouseClick(toolsButton(tools, "cmdExitTools"), Qt::LeftButton); }

    // The main window is back as after a start, without a new login.
    void verifyBackInTheMainWindow(int pets)
    {
        FrmHistoria* w = window();
        QVERIFY(w->isVisible());
        QVERIFY(w->isLoaded());
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->lblNumPac->text(), QString::number(pets));
        QVERIFY(Prog().NormalExit);
        QCOMPARE(mirvotest::windows().shown().count(QStringLiteral("frmWellcome")), 1);
        QVERIFY(!ProgressWindow());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!ToolsWindow().close && !ToolsWindow().showModal);
    }

private slots:
    void cleanup()
    {
        MainWindowFixture::cleanup();
        UnloadProgressWindow();
        dao::SetLockTimeout(5000);
    }

    // The window as the receptionist meets it, its hints, and the way back: nothing holds the
    // databases while it is open, and the main window comes back without a login.
    void opensWithNothingOpenAndComesBack()
    {
        startWithPets();
        QVERIFY(Inside(window()).toolbarButton(QStringLiteral("Tools"))->isEnabled());
        // While the main window works, the files are its own.
        QVERIFY(openedElsewhere({Prog().MainDbPath}).contains(QStringLiteral("refused MIRVODAT.MDB")));
        QString elsewhere;
        runTools({[&](QDialog* tools) {
            QCOMPARE(tools->windowTitle(), QStringLiteral(" Herramientas de Mirvo"));
            QVERIFY(!window()->isVisible());
            QVERIFY(!QApplication::overrideCursor());
            QVERIFY(!Prog().NormalExit);
            QCOMPARE(toolsButton(tools, "cmdGlobalDelete")->text(), QStringLiteral("Proceder"));
            QCOMPARE(toolsButton(tools, "cmdDateTime")->text(), QStringLiteral("Ajustar"));
            auto* bar = tools->findChild<QStatusBar*>(QStringLiteral("StatusBar"));
            QCOMPARE(bar->currentMessage(), QString());
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(toolsButton(tools, "cmdGlobalDelete"), &enter);
            QCOMPARE(bar->currentMessage(),
                     QStringLiteral(" Le permite eliminar todas los historiales que NO tengan la marca  No depurable."));
            QApplication::sendEvent(tools->findChild<QWidget*>(QStringLiteral("fraDepuración")), &enter);
            QCOMPARE(bar->currentMessage(), QString());
            elsewhere = openedElsewhere({Prog().MainDbPath, Prog().FarmacosDbPath});
            leave(tools);
        }});
        QVERIFY2(elsewhere.contains(QStringLiteral("opened MIRVODAT.MDB\nopened FARMACOS.MDB\n")),
                 qPrintable(elsewhere));
        verifyBackInTheMainWindow(3);
        QCOMPARE(Inside(window())->txtAnimalName->text(), QStringLiteral("Bruno"));
        // The databases are open again: the pets can be walked and a note reached.
        QTest::mouseClick(Inside(window())->cmdNextID, Qt::LeftButton);
        QCOMPARE(Inside(window())->txtAnimalName->text(), QStringLiteral("Luna"));
        notefixture::exitProgram();
    }

    // A changed pet is asked about before the cycle drops the views: Yes stores it, and a
    // refused store keeps the user on it without the tools.
    void changedPetIsAskedAbout()
    {
        startWithPets();
        petfixture::retype(Inside(window())->txtColor, QStringLiteral("Gris"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.+"), vb::Yes);
        runTools({[](QDialog* tools) { leave(tools); }});
        QCOMPARE(petfixture::storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Color")).toString(),
                 QStringLiteral("Gris"));
        verifyBackInTheMainWindow(3);
        notefixture::exitProgram();
    }

    // A failure that escapes the maintenance window still brings the main window back, then
    // reaches the key's handler, which reports it.
    void escapedFailureStillComesBack()
    {
        startWithPets();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 7 en frmHistoria/Toolbar_ButtonClick.*"));
        runTools({[](QDialog*) { RaiseVbError(7, QStringLiteral("Memoria insuficiente")); }});
        verifyBackInTheMainWindow(3);
        notefixture::exitProgram();
    }

    // With a database file missing, its repair says so (MIRVODAT.MDB twice: before the
    // compaction and before the integrity check) and does nothing else.
    void missingDatabaseIsReported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("MIRVODAT.MDB") << "cmdRepairConsulta" << "MIRVODAT.MDB"
                                      << QStringList{notFound("MIRVODAT.MDB"), notFound("MIRVODAT.MDB")};
        QTest::newRow("FARMACOS.MDB") << "cmdRepairFarma" << "FARMACOS.MDB" << QStringList{notFound("FARMACOS.MDB")};
    }
    void missingDatabaseIsReported()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QStringList, messages);
        notefixture::makeDatabases({QStringLiteral("Bruno")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        QVERIFY(QFile::remove(AppFolder() + file));
        for (const QString& m : messages)
            mirvotest::boxes().expectMessage(m);
        FrmTools tools;
        tools.show();
        QTest::mouseClick(tools.findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(mirvotest::boxes().shown().size(), messages.size());
        for (const RecordedBox& box : mirvotest::boxes().shown()) {
            QCOMPARE(box.style, int(vb::Exclamation));
            QCOMPARE(box.title, QStringLiteral("Mirvo"));
        }
        QVERIFY(!QFile::exists(AppFolder() + file));
        QVERIFY(!QFile::exists(AppFolder() + QFileInfo(file).completeBaseName() + QStringLiteral(".BAK")));
        // The buttons are back for the next operation.
        for (QPushButton* b : tools.findChildren<QPushButton*>())
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    }

    // "Ajustar" opens the date and time window with the tools' buttons disabled meanwhile.
    void adjustOpensTheDateWindow()
    {
        FrmTools tools;
        tools.show();
        bool disabled = false;
        mirvotest::windows().expect(QStringLiteral("frmDateTime"), [&](QDialog* dialog) {
            disabled = !tools.cmdExitTools->isEnabled() && !tools.cmdRepairConsulta->isEnabled();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdExit")), Qt::LeftButton);
        });
        QTest::mouseClick(tools.cmdDateTime, Qt::LeftButton);
        QVERIFY(disabled);
        QVERIFY(tools.cmdExitTools->isEnabled());
    }

    // "Respaldar" compacts silently first; a compaction that fails (the file is in use) skips
    // the backup without a further message. A sound one is followed by the asked backup.
    void backupAfterTheCompaction_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::newRow("compaction fails") << true;
        QTest::newRow("compaction succeeds") << false;
    }
    void backupAfterTheCompaction()
    {
        QFETCH(bool, inUse);
        notefixture::makeDatabases({QStringLiteral("Bruno")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        const QString copy = AppFolder() + QStringLiteral("FARMACOS.CPY");
        QVERIFY(QFile::remove(copy));
        dao::DatabasePtr holder;
        if (inUse) {
            holder = dao::OpenDatabase(Prog().FarmacosDbPath);
            mirvotest::boxes().expectMessage(QStringLiteral("Otro equipo de computo está usando la base de datos.*"));
        } else {
            mirvotest::boxes().expectMessage(QStringLiteral("*"), vb::Cancel);
        }
        FrmTools tools;
        tools.show();
        QTest::mouseClick(tools.cmdBackupFarma, Qt::LeftButton);
        if (holder) holder->Close();
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        QCOMPARE(Prog().CancelFlag, true); // failed compaction, or the backup's question cancelled
        QVERIFY(!QFile::exists(copy));
        QVERIFY(tools.cmdBackupFarma->isEnabled());
    }

    // "Recuperar" warns first; Cancel leaves everything as it was.
    void cancelAtTheRestoreWarning_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warning");
        QTest::newRow("MIRVODAT.MDB")
            << "cmdRestoreConsulta" << "MIRVODAT.MDB"
            << "Activando esta opción puede perder los datos de las últimas\r\nmascotas anotadas en el mes.\r\n"
               "Solo use esta característica, si no puede recuperar su base de datos.";
        QTest::newRow("FARMACOS.MDB")
            << "cmdRestoreFarma" << "FARMACOS.MDB"
            << "Activando esta opción puede perder los últimos fármacos \r\nanotados en el mes.\r\n"
               "Solo use esta característica, si no puede recuperar su base de datos.";
    }
    void cancelAtTheRestoreWarning()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QString, warning);
        notefixture::makeDatabases({QStringLiteral("Bruno")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        // The copy differs from the database: a restore would show.
        petfixture::executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas) VALUES ('Nuevo')"));
        const QByteArray before = digest(AppFolder() + file);
        mirvotest::boxes().expectMessage(warning, vb::Cancel);
        FrmTools tools;
        tools.show();
        QTest::mouseClick(tools.findChild<QPushButton*>(button), Qt::LeftButton);
        const RecordedBox box = mirvotest::boxes().shown().value(0);
        QCOMPARE(box.title, QStringLiteral("AVISO IMPORTANTE"));
        QCOMPARE(box.style, vb::Critical | vb::OKCancel);
        QCOMPARE(digest(AppFolder() + file), before);
        QVERIFY(!QFile::exists(AppFolder() + QFileInfo(file).completeBaseName() + QStringLiteral(".BK2")));
    }

    // The purge takes the window off the screen while it works and asks for it again when
    // done: the same launcher shows it again. After a failure it stays closed and the main
    // window comes back.
    void purgeHidesAndShowsTheWindowAgain()
    {
        startWithPets();
        mirvotest::boxes()
            .expectMessage(kPurgeQuestion)
            .expectMessage(QStringLiteral("Se eliminarán 0 notas de consulta y 2 mascotas."), vb::Cancel);
        int showings = 0;
        runTools({[&](QDialog* tools) {
                      ++showings;
                      QTest::mouseClick(toolsButton(tools, "cmdGlobalDelete"), Qt::LeftButton);
                      QVERIFY(tools->isHidden());
                  },
                  [&](QDialog* tools) {
                      ++showings;
                      QVERIFY(toolsButton(tools, "cmdExitTools")->isEnabled());
                      leave(tools);
                  }});
        QCOMPARE(showings, 2);
        verifyBackInTheMainWindow(3);
        notefixture::exitProgram();
    }
    // Notes whose "No Depurable" box was never touched (two stored Null by an earlier start of
    // this version, one typed now) are unmarked: the purge counts them all.
    void purgeCountsNotesLeftUntouched()
    {
        notefixture::makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Toby")},
                                   {{1, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Vacuna"),
                                     QStringLiteral("Sano"), QStringLiteral("Nada")},
                                    {2, 2, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Tos"),
                                     QStringLiteral("Gripe"), QStringLiteral("Jarabe")},
                                    {3, 3, QDate(2026, 3, 3), QStringLiteral("10:00"), QStringLiteral("Cojera"),
                                     QStringLiteral("Esguince"), QStringLiteral("Reposo")}});
        petfixture::executeElsewhere(
            QStringLiteral("UPDATE Historias SET NoDepurable = Null, PrimeraVez = Null WHERE IDHistoria > 1"));
        QVERIFY(startProgram());
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewHist);
        notefixture::typeText(Inside(w)->txtHistory, QStringLiteral("Control"));
        click(Inside(w)->cmdSaveHist);
        mirvotest::boxes()
            .expectMessage(kPurgeQuestion)
            .expectMessage(QStringLiteral("Se eliminarán 4 notas de consulta y 3 mascotas."), vb::Cancel);
        runTools({[&](QDialog* tools) {
            QTest::mouseClick(toolsButton(tools, "cmdGlobalDelete"), Qt::LeftButton);
            leave(tools);
        }});
        QCOMPARE(notefixture::storedKeys().size(), 4);
        notefixture::exitProgram();
    }

    void purgeThatFailsLeavesTheWindowClosed()
    {
        startWithPets();
        // The index of the file's own is only the means of a failure here.
        const mirvotest::LooseSchema loose;
        // The pets cannot be written: the purge fails in its pass over them (an index of the file's
        // own allows one unmarked pet an owner, and Bruno and Toby, without notes, share theirs).
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(Prog().MainDbPath).constData(), &raw), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw,
                                  "UPDATE Identificacion SET Propietario = 'Ana', NoDepurable = NULL "
                                  "WHERE Mascotas = 'Bruno'; "
                                  "UPDATE Identificacion SET Propietario = 'Ana', NoDepurable = 1 "
                                  "WHERE Mascotas = 'Toby'; "
                                  "UPDATE Identificacion SET Propietario = 'Eva' WHERE Mascotas = 'Luna'; "
                                  "CREATE UNIQUE INDEX OneUnmarkedPet ON Identificacion (NoDepurable, Propietario)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        }
        mirvotest::boxes()
            .expectMessage(kPurgeQuestion)
            .expectMessage(QStringLiteral("Existe un error en la Base de Datos.*"));
        runTools({[&](QDialog* tools) {
            QTest::mouseClick(toolsButton(tools, "cmdGlobalDelete"), Qt::LeftButton);
            QVERIFY(tools->isHidden());
        }});
        verifyBackInTheMainWindow(3);
        notefixture::exitProgram();
    }
};

MIRVO_TEST_CLASS(ExclusiveOpener)
MIRVO_TEST_CLASS(ToolsWindowTest)
#include "tst_tools.moc"
