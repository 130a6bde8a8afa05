// The folder backup as the receptionist meets it: the drive window, the backup window and the
// toolbar's "BackUp" key that takes the program down, runs both and brings the main window back.
#include "records/frmhistoria.h"
#include "records/programrun.h"
#include "tst_notefixture.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/backupvolumes.h"
#include "datastore/folderbackup.h"
#include "datastore/frmsetdrives.h"
#include "datastore/frmshowbkp.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/vberror.h"
#include "platform/ui/modal.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
const QString kCompactFirst =
    QStringLiteral("Las bases de datos se compactarán antes de\r\nefectuar el respaldo. Por favor espere...");
const QString kCompacted = QStringLiteral("Bases de datos compactadas.");
const QString kNoDriveHint = QStringLiteral(
    "Elija la unidad de disco a la cual desea respaldar. En forma automática se elige el nombre de la carpeta. El "
    "programa recuerda en cual unidad de disco se hizo el respaldo.");

template <class T> T* child(QWidget* window, const char* name) { return window->findChild<T*>(QLatin1String(name)); }

FrmShowBkp* backupWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<FrmShowBkp*>(w)) return window;
    return nullptr;
}
} // namespace

class FolderBackupWindowsTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    QTemporaryDir m_disks;
    QString m_stick; // a USB stick's mount point
    QString m_gone;  // the folder an unplugged stick left behind

    QString copyOf(const QString& path) const { return m_stick + QDir::cleanPath(path); }

    void chooseStick(QDialog* drives)
    {
        auto* list = child<QComboBox>(drives, "Drive2");
        list->setCurrentIndex(list->findData(m_stick));
    }

    // The drive window of the next BackUp: the stick is chosen and both databases compacted.
    void expectStickChosen()
    {
        mirvotest::windows().expect(QStringLiteral("frmSetDrives"), [this](QDialog* drives) {
            chooseStick(drives);
            click(drives, "cmdBackup");
        });
        mirvotest::boxes().expectMessage(kCompactFirst).expectMessage(kCompacted);
    }

    // Presses BackUp; once the run has finished, `look` sees the backup window and "&Salida" is pressed.
    void backUpAndLeave(const std::function<void(FrmShowBkp*)>& look)
    {
        QTimer leave;
        connect(&leave, &QTimer::timeout, this, [&] {
            FrmShowBkp* w = backupWindow();
            if (!w || !w->cmdStop->isEnabled()) return;
            leave.stop();
            look(w);
            click(w, "cmdStop");
        });
        leave.start(5);
        QTest::mouseClick(Inside(MainWindow()).toolbarWidget(QStringLiteral("BackUp")), Qt::LeftButton);
    }

    // What the backup window shows when its run has ended: its caption and its rows.
    struct RunSeen {
        QString caption;
        QStringList rows;
    };
    RunSeen backUpAndSee()
    {
        RunSeen seen;
        backUpAndLeave([&](FrmShowBkp* w) { seen = {w->fraCopy->title(), w->rows()}; });
        return seen;
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        m_stick = m_disks.path() + QStringLiteral("/RESPALDO");
        m_gone = m_disks.path() + QStringLiteral("/VIEJO");
        QDir(m_stick).removeRecursively();
        QDir().mkpath(m_stick);
        QDir().mkpath(m_gone);
        // The stick first, then the disk of the program folder.
        SetVolumeSource([this] {
            return QList<BackupVolume>{{m_stick, QStringLiteral("RESPALDO"), QStringLiteral("/dev/sdb1")},
                                       {QStringLiteral("/"), QString(), QStringLiteral("/dev/sda2")}};
        });
        notefixture::makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna")}, {});
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    }
    void cleanup()
    {
        SetVolumeSource(nullptr);
        SetBackupFaultHook(nullptr);
        MainWindowFixture::cleanup();
        UnloadProgressWindow();
    }

    // First use: nothing chosen until a volume is picked; the choice compacts both databases,
    // is remembered and leaves the window with CancelFlag False.
    void firstUseChoosesTheStick()
    {
        FrmSetDrives drives;
        drives.show();
        QCOMPARE(drives.windowTitle(), QStringLiteral(" Especificar disco de respaldo"));
        QCOMPARE(drives.lblUnidadRespaldo->text(), QStringLiteral("No definida"));
        QCOMPARE(drives.lblInfo->text(), kNoDriveHint);
        QVERIFY(!drives.cmdBackup->isEnabled());
        QCOMPARE(drives.Drive2->count(), 2);
        QCOMPARE(drives.Drive2->itemText(0), m_stick + QStringLiteral("  [RESPALDO]"));
        QCOMPARE(drives.Drive2->currentData().toString(), QStringLiteral("/"));

        chooseStick(&drives);
        QCOMPARE(drives.lblUnidadRespaldo->text(), m_stick);
        QVERIFY(drives.lblInfo->text().contains(QStringLiteral("(") + m_stick + QDir::cleanPath(AppFolder()) +
                                                QStringLiteral(").  Proceda")));
        // The longer hint, with both folders in it, is shown whole.
        QVERIFY(drives.lblInfo->height() >= drives.lblInfo->heightForWidth(drives.lblInfo->width()));
        QVERIFY(drives.cmdBackup->isEnabled());

        mirvotest::boxes().expectMessage(kCompactFirst).expectMessage(kCompacted);
        click(&drives, "cmdBackup");
        QVERIFY(!drives.isVisible());
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(Prog().BackUpPath, m_stick);
        QCOMPARE(Prog().BackupTarget, m_stick);
        QCOMPARE(Prog().BackupSource, AppFolder());
        QVERIFY(QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.BAK"))); // the compaction's safety copy
    }

    // A saved volume still mounted is offered at once, in blue.
    void savedStickMounted()
    {
        Prog().BackUpPath = m_stick;
        FrmSetDrives drives;
        QCOMPARE(drives.lblUnidadRespaldo->text(), m_stick);
        QVERIFY(drives.lblInfo->text().startsWith(QStringLiteral("La ruta para el respaldo ya existe")));
        QVERIFY(drives.lblInfo->styleSheet().contains(QStringLiteral("#0000ff")));
        QVERIFY(drives.cmdBackup->isEnabled());
        QCOMPARE(drives.Drive2->currentData().toString(), m_stick);
    }

    // The empty folder of an unplugged stick is no volume: no message, nothing chosen, nothing
    // written into it; "&Cancelar" leaves with CancelFlag True.
    void savedStickUnplugged()
    {
        Prog().BackUpPath = m_gone;
        FrmSetDrives drives;
        drives.show();
        QCOMPARE(drives.lblUnidadRespaldo->text(), QStringLiteral("No definida"));
        QCOMPARE(drives.lblInfo->text(), kNoDriveHint);
        QVERIFY(!drives.cmdBackup->isEnabled());
        click(&drives, "btnExit");
        QVERIFY(!drives.isVisible());
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(Prog().BackUpPath, m_gone);
        QVERIFY(QDir(m_gone).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // The program folder's own volume is refused, and so is a stick pulled after it was listed.
    void ownVolumeAndPulledStickRefused()
    {
        FrmSetDrives drives;
        drives.show();
        chooseStick(&drives);
        drives.Drive2->setCurrentIndex(drives.Drive2->findData(QStringLiteral("/")));
        QVERIFY(drives.cmdBackup->isEnabled());
        mirvotest::boxes().allowBeeps();
        mirvotest::boxes().expectMessage(QStringLiteral("No es posible respaldar dentro del mismo disco donde\r\nse "
                                                        "encuentra el programa. Elija otro disco para el respaldo."));
        click(&drives, "cmdBackup");
        QVERIFY(drives.isVisible());
        QCOMPARE(mirvotest::boxes().shown().first().kind, RecordedBox::Beep);

        SetVolumeSource([] { return QList<BackupVolume>{{QStringLiteral("/"), QString(), QStringLiteral("/dev/sda2")}}; });
        mirvotest::boxes().expectMessage(QStringLiteral("Unidad de disco ") + m_stick.toUpper() +
                                         QStringLiteral("  [RESPALDO] no disponible."));
        chooseStick(&drives);
        QCOMPARE(drives.Drive2->currentData().toString(), QStringLiteral("/"));
        QVERIFY(!drives.cmdBackup->isEnabled());
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.BAK")));
    }

    // With the program folder on a volume of its own, the system's root is no backup drive either:
    // the copy would land on the program folder itself.
    void rootOfAProgramOnItsOwnVolumeRefused()
    {
        const QString programVolume = QFileInfo(QDir::cleanPath(AppFolder())).path();
        SetVolumeSource([&] {
            return QList<BackupVolume>{{m_stick, QStringLiteral("RESPALDO"), QStringLiteral("/dev/sdb1")},
                                       {QStringLiteral("/"), QString(), QStringLiteral("/dev/sda2")},
                                       {programVolume, QString(), QStringLiteral("/dev/sda3")}};
        });
        FrmSetDrives drives;
        drives.show();
        drives.Drive2->setCurrentIndex(drives.Drive2->findData(QStringLiteral("/")));
        mirvotest::boxes().allowBeeps();
        mirvotest::boxes().expectMessage(QStringLiteral("No es posible respaldar dentro del mismo disco donde\r\nse "
                                                        "encuentra el programa. Elija otro disco para el respaldo."));
        click(&drives, "cmdBackup");
        QVERIFY(drives.isVisible());
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.BAK")));
    }

    // A stick mounted read-only (a card with its lock on) is listed, and chosen or saved it is
    // told as read-only; it is never taken.
    void readOnlyStickToldAsSuch_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("chosen in the list") << false;
        QTest::newRow("saved from an earlier backup") << true;
    }
    void readOnlyStickToldAsSuch()
    {
        QFETCH(bool, saved);
        SetVolumeSource([this] {
            return QList<BackupVolume>{{m_stick, QStringLiteral("RESPALDO"), QStringLiteral("/dev/sdb1"), true},
                                       {QStringLiteral("/"), QString(), QStringLiteral("/dev/sda2")}};
        });
        if (saved) Prog().BackUpPath = m_stick;
        FrmSetDrives drives;
        drives.show();
        QCOMPARE(drives.Drive2->itemText(0), m_stick + QStringLiteral("  [RESPALDO]  (solo lectura)"));
        if (!saved) chooseStick(&drives);
        QCOMPARE(drives.lblUnidadRespaldo->text(), m_stick);
        QCOMPARE(drives.Drive2->currentData().toString(), m_stick);
        QCOMPARE(drives.lblInfo->text(), QStringLiteral("El disco ") + m_stick +
                                             QStringLiteral(" es de solo lectura (protegido contra escritura): no "
                                                            "puede recibir el respaldo. Quite la protección del "
                                                            "disco o elija otro."));
        QVERIFY(!drives.cmdBackup->isEnabled());
        click(&drives, "btnExit");
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.BAK")));
    }

    // A stick holding a link back into the computer, on the copy's way, is refused for that reason.
    void stickWithALinkBackRefused()
    {
        const QString top = QDir::cleanPath(AppFolder()).section(QLatin1Char('/'), 1, 1);
        const QString link = m_stick + QLatin1Char('/') + top;
        QVERIFY(QFile::link(QLatin1Char('/') + top, link));
        const auto removeLink = qScopeGuard([&] { QFile::remove(link); });
        FrmSetDrives drives;
        drives.show();
        chooseStick(&drives);
        mirvotest::boxes().allowBeeps();
        mirvotest::boxes().expectMessage(QStringLiteral("El disco de respaldo tiene un enlace que lleva de vuelta a "
                                                        "esta computadora:\r\nla copia caería sobre el programa "
                                                        "mismo. Elija otro disco para el respaldo."));
        click(&drives, "cmdBackup");
        QVERIFY(drives.isVisible());
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.BAK")));
    }

    // The window's close box is "&Cancelar".
    void closeBoxCancels()
    {
        FrmSetDrives drives;
        drives.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drives));
        drives.close();
        QVERIFY(!drives.isVisible());
        QVERIFY(Prog().CancelFlag);
    }

    // A database that cannot be compacted keeps the window open, with the failure hint.
    void failedCompactionKeepsTheWindowOpen()
    {
        QFile damaged(Prog().FarmacosDbPath);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        FrmSetDrives drives;
        drives.show();
        chooseStick(&drives);
        mirvotest::boxes()
            .expectMessage(kCompactFirst)
            .expectMessage(QStringLiteral("Se generó un error *"))
            .expectMessage(QStringLiteral("Su base de datos *"))
            .expectMessage(QStringLiteral("Error no. *"))
            .expectMessage(QStringLiteral("No es posible respaldar si existe un error\r\nal compactar la base de "
                                          "datos."));
        click(&drives, "cmdBackup");
        QVERIFY(drives.isVisible());
        QVERIFY(drives.lblInfo->text().endsWith(QStringLiteral("Si el error persiste use restavo")));
        QVERIFY(drives.cmdBackup->isEnabled() && drives.btnExit->isEnabled());
        QVERIFY(Prog().BackUpPath.isEmpty());
        click(&drives, "btnExit");
        QVERIFY(Prog().CancelFlag);
    }

    // The bar: the text centred in the fore colour, the bar over it with the text inverted.
    void progressBarInvertsTheText()
    {
        const QImage empty = FrmShowBkp::DrawProgress(QSize(200, 20), QStringLiteral("Files "), 0.4, Qt::blue);
        const QImage full = FrmShowBkp::DrawProgress(QSize(200, 20), QStringLiteral("Files "), 100, Qt::blue);
        int blueInEmpty = 0, whiteInFull = 0;
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 20; ++y) {
                blueInEmpty += empty.pixelColor(x, y) == QColor(Qt::blue);
                whiteInFull += full.pixelColor(x, y) == QColor(Qt::white);
            }
        QVERIFY(blueInEmpty > 0);          // the text alone
        QVERIFY(whiteInFull > 0);          // the text shows white on the bar
        QVERIFY(whiteInFull < 200 * 20 / 4);
    }

    // The BackUp key: the drive window, then the backup window copies the program folder and
    // waits for "&Salida"; the main window comes back. A second backup copies nothing.
    void backupKeyCopiesTheProgramFolder()
    {
        QVERIFY(startProgram());
        QAction* key = Inside(MainWindow()).toolbarButton(QStringLiteral("BackUp"));
        QVERIFY(key->isEnabled());
        QDir().mkpath(AppFolder() + QStringLiteral("Imagenes/vacía"));
        QFile photo(AppFolder() + QStringLiteral("Fotos/Luna.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg");
        photo.close();
        for (int run = 1; run <= 2; ++run) {
            if (run == 1) {
                expectStickChosen();
            } else { // the saved stick is offered at once
                mirvotest::windows().expect(QStringLiteral("frmSetDrives"),
                                            [](QDialog* drives) { click(drives, "cmdBackup"); });
                mirvotest::boxes().expectMessage(kCompactFirst).expectMessage(kCompacted);
            }
            QStringList seen;
            backUpAndLeave([&](FrmShowBkp* w) {
                seen << w->fraCopy->title() << w->Text3->text() << w->Text4->text() << w->Text5->text();
                QVERIFY(!w->cmdPause->isEnabled());
                const QStringList rows = w->rows();
                // The status line shows the last path as it is spelt.
                QVERIFY2(rows.last().mid(7).startsWith(w->sbStatusBar->currentMessage()),
                         qPrintable(w->sbStatusBar->currentMessage()));
                // The databases are compacted again before each run: only the photo is sure to be unchanged.
                for (const QString& row : rows)
                    if (row.startsWith(kFileRowTag) && (run == 1 || row.contains(QStringLiteral("/Fotos/"))))
                        QCOMPARE(row.endsWith(kSkippedMark), run == 2);
            });
            QCOMPARE(seen.value(0), QStringLiteral("Respaldo completo"));
            QCOMPARE(seen.value(2).toInt() + seen.value(3).toInt(), seen.value(1).toInt());
            QVERIFY(!backupWindow());
            QVERIFY(Prog().CancelFlag);
            QVERIFY(MainWindow()->isVisible() && Prog().NormalExit);
            QCOMPARE(Inside(MainWindow())->lblNumPac->text(), QStringLiteral("2"));
            QVERIFY(!QApplication::overrideCursor());
        }
        QVERIFY(QFileInfo(copyOf(AppFolder() + QStringLiteral("Imagenes/vacía"))).isDir());
        // The copy is a database of its own with both pets.
        dao::DatabasePtr copy = dao::OpenDatabase(copyOf(Prog().MainDbPath));
        dao::RecordsetPtr pets = copy->OpenRecordset(QStringLiteral("SELECT Count(*) AS n FROM Identificacion"));
        QCOMPARE(pets->Value(QStringLiteral("n")).toInt(), 2);
        pets->Close();
        copy->Close();
        notefixture::exitProgram();
    }

    // "&Cancelar" in the drive window: no backup window, CancelFlag False, the main window back.
    void abandonedChoiceComesBack()
    {
        QVERIFY(startProgram());
        mirvotest::windows().expect(QStringLiteral("frmSetDrives"), [&](QDialog* drives) {
            // The key's hourglass gives way to the normal pointer while the window waits.
            QVERIFY(!QApplication::overrideCursor());
            click(drives, "btnExit");
        });
        QTest::mouseClick(Inside(MainWindow()).toolbarWidget(QStringLiteral("BackUp")), Qt::LeftButton);
        QVERIFY(!mirvotest::windows().shown().contains(QStringLiteral("frmShowBkp")));
        QVERIFY(!Prog().CancelFlag);
        QVERIFY(MainWindow()->isVisible());
        QVERIFY(QDir(m_stick).isEmpty());
        notefixture::exitProgram();
    }

    // "&Salida" during a pause: no file is handled while paused; after "&Continuar" the run ends
    // and the window closes by itself.
    void leaveDuringAPause()
    {
        QVERIFY(startProgram());
        int opened = 0;
        int openedWhilePaused = -1;
        QString pausedStatus;
        SetBackupFaultHook([&](BackupAction action, const QString&) {
            if (action != BackupAction::OpenSource || ++opened != 1) return 0;
            FrmShowBkp* w = backupWindow();
            QTimer::singleShot(0, w, [&, w] {
                const int before = opened;
                pausedStatus = w->sbStatusBar->currentMessage();
                QVERIFY(w->cmdStop->isEnabled());
                QCOMPARE(w->cmdPause->text(), QStringLiteral("&Continuar"));
                click(w, "cmdStop");
                QVERIFY(Prog().CancelFlag);
                QTest::qWait(20);
                openedWhilePaused = opened - before;
                click(w, "cmdPause");
            });
            click(w, "cmdPause");
            return 0;
        });
        expectStickChosen();
        QTest::mouseClick(Inside(MainWindow()).toolbarWidget(QStringLiteral("BackUp")), Qt::LeftButton);
        QCOMPARE(pausedStatus, QStringLiteral("Sesión de respaldo en *pausa*"));
        QCOMPARE(openedWhilePaused, 0);
        QVERIFY(opened > 1); // the run went on to its end
        QVERIFY(QFile::exists(copyOf(Prog().FarmacosDbPath)));
        QVERIFY(!backupWindow());
        QVERIFY(MainWindow()->isVisible());
        notefixture::exitProgram();
    }

    // A program folder that cannot be listed ends the run with its error; the main window comes back.
    void failedListingBringsTheMainWindowBack()
    {
        QVERIFY(startProgram());
        SetBackupFaultHook([](BackupAction action, const QString&) { return action == BackupAction::ListFolder ? EACCES : 0; });
        expectStickChosen();
        mirvotest::boxes()
            .expectMessage(QStringLiteral("Error 70 respaldando archivos: Permiso denegado "));
        QTest::mouseClick(Inside(MainWindow()).toolbarWidget(QStringLiteral("BackUp")), Qt::LeftButton);
        QVERIFY(!backupWindow());
        QVERIFY(Prog().CancelFlag);
        QVERIFY(MainWindow()->isVisible());
        notefixture::exitProgram();
    }

    // The backup window cannot be shown: its load reports the failure and sets CancelFlag, so the
    // launcher stops waiting and the main window comes back; nothing is copied.
    void failedLoadBringsTheMainWindowBack()
    {
        struct RefusingBackupWindow : WindowRunner {
            int runModal(QDialog* dialog) override { return mirvotest::windows().runModal(dialog); }
            void showModeless(QWidget* window) override
            {
                if (qobject_cast<FrmShowBkp*>(window)) throw VbError(7, QStringLiteral("Memoria insuficiente"));
                mirvotest::windows().showModeless(window);
            }
        } refusing;
        QVERIFY(startProgram());
        expectStickChosen();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 7 en frmShowBkp/Form_Load.\r\nMemoria insuficiente\r\n*"));
        SetWindowRunner(&refusing);
        QTest::mouseClick(Inside(MainWindow()).toolbarWidget(QStringLiteral("BackUp")), Qt::LeftButton);
        SetWindowRunner(&mirvotest::windows());
        QVERIFY(Prog().CancelFlag);
        QVERIFY(!backupWindow());
        QVERIFY(MainWindow()->isVisible());
        QVERIFY(QDir(m_stick).isEmpty());
        notefixture::exitProgram();
    }

    // A file the stick has no room for is marked and the copy goes on; a stick pulled ends the
    // copy. Either way the run says so once, and "Archivos copiados" counts the files copied.
    void incompleteRunsSayWhatFailed_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("message");
        QTest::newRow("stick full") << ENOSPC
                                    << QStringLiteral("No se pudo copiar 1 archivo.\r\nLo que falta está marcado en la lista.");
        QTest::newRow("stick pulled") << ENODEV
                                      << QStringLiteral("El respaldo está incompleto (Error 71: El disco no está "
                                                        "preparado).\r\nLos archivos ya copiados se conservan en el "
                                                        "disco de respaldo.");
    }
    void incompleteRunsSayWhatFailed()
    {
        QFETCH(int, err);
        QFETCH(QString, message);
        QVERIFY(startProgram());
        int writes = 0;
        SetBackupFaultHook([&](BackupAction action, const QString&) {
            return action == BackupAction::WriteTarget && ++writes == 2 ? err : 0;
        });
        expectStickChosen();
        mirvotest::boxes().expectMessage(message);
        QString caption, copied;
        int copiedFiles = 0;
        backUpAndLeave([&](FrmShowBkp* w) {
            caption = w->fraCopy->title();
            copied = w->Text5->text();
            for (const QString& row : w->rows())
                copiedFiles += row.startsWith(kFileRowTag) && !row.contains(QStringLiteral("      **"));
        });
        QCOMPARE(caption, QStringLiteral("Respaldo incompleto"));
        QCOMPARE(copied, QString::number(copiedFiles));
        QVERIFY(MainWindow()->isVisible());
        notefixture::exitProgram();
    }

    // A folder the stick refuses (made there on another computer) and a photo written during
    // every copy of it: the rest is copied, the databases first, and the closing message counts
    // each kind of failure.
    void closingMessageCountsWhatFailed()
    {
        QVERIFY(startProgram());
        const QString photo = AppFolder() + QStringLiteral("Fotos/Luna.jpg");
        const QString note = AppFolder() + QStringLiteral("Imagenes/2026/1_01.jpg");
        QDir().mkpath(QFileInfo(note).path());
        for (const QString& path : {photo, note}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3 << 20, 'j'));
        }
        const QString refused = copyOf(QFileInfo(note).path());
        int reads = 0;
        SetBackupFaultHook([&](BackupAction action, const QString& path) {
            if (action == BackupAction::CreateFolder && path == refused) return EACCES;
            if (action == BackupAction::ReadSource && path == photo) {
                QFile file(photo);
                file.open(QIODevice::ReadWrite);
                file.write(QByteArray(1, char('a' + ++reads % 26)));
            }
            return 0;
        });
        expectStickChosen();
        mirvotest::boxes().expectMessage(QStringLiteral("No se pudo copiar 1 archivo.\r\n"
                                                        "1 archivo cambiaba mientras se copiaba y no se copió.\r\n"
                                                        "No se pudo crear 1 carpeta en el disco de respaldo.\r\n"
                                                        "Lo que falta está marcado en la lista."));
        const auto [caption, rows] = backUpAndSee();
        QCOMPARE(caption, QStringLiteral("Respaldo incompleto"));
        QCOMPARE(rows.filter(kChangingMark), QStringList{kFileRowTag + photo + kChangingMark});
        QCOMPARE(rows.filter(kNotMadeMark).size(), 1);
        QVERIFY(!QFile::exists(copyOf(photo)));
        for (const QString& db : {Prog().MainDbPath, Prog().FarmacosDbPath})
            QVERIFY(QFile::exists(copyOf(db)));
        QVERIFY(MainWindow()->isVisible());
        notefixture::exitProgram();
    }

    // Two photos whose names differ only in case, onto a stick that takes them as one: the first
    // is copied, the second marked, and the run says so.
    void namesTheStickTakesAsOneAreTold()
    {
        QVERIFY(startProgram());
        for (const QString& name : {QStringLiteral("Fotos/Ana Perez@12.jpg"), QStringLiteral("Fotos/ANA PEREZ@12.jpg")}) {
            QFile photo(AppFolder() + name);
            QVERIFY(photo.open(QIODevice::WriteOnly));
            photo.write(name.toUtf8());
        }
        SetBackupNameRulesHook([](const QString&) { return BackupNameRules{true, true}; });
        const auto forget = qScopeGuard([] { SetBackupNameRulesHook(nullptr); });
        expectStickChosen();
        mirvotest::boxes().expectMessage(QStringLiteral(
            "1 archivo o carpeta tiene un nombre que el disco de respaldo no distingue del de otro (por ejemplo, solo "
            "cambian mayúsculas y minúsculas): no se copió encima del otro.\r\nLo que falta está marcado en la lista."));
        const auto [caption, rows] = backUpAndSee();
        QCOMPARE(caption, QStringLiteral("Respaldo incompleto"));
        QCOMPARE(rows.filter(kSameNameMark),
                 QStringList{kFileRowTag + QDir::cleanPath(AppFolder()) + QStringLiteral("/Fotos/Ana Perez@12.jpg") +
                             kSameNameMark});
        QVERIFY(!QFile::exists(copyOf(AppFolder() + QStringLiteral("Fotos/Ana Perez@12.jpg"))));
        notefixture::exitProgram();
    }

    // On a real stick: a picture named in Latin-1 (as one unpacked from an old archive arrives)
    // is listed as its letters and copied under its own bytes, and the run is complete.
    void latin1NameReachesTheStick()
    {
        faults::ImageVolume stick(m_stick, QStringLiteral("ext4"), 32);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        QVERIFY(startProgram());
        const QByteArray picture = QFile::encodeName(AppFolder()) + "Imagenes/Radiograf\xed" "a Le\xf3" "n.jpg";
        QDir().mkpath(AppFolder() + QStringLiteral("Imagenes"));
        {
            QFile file;
            QVERIFY(file.open(::fopen(picture.constData(), "wb"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
            file.write("radiografia");
        }
        const auto removeIt = qScopeGuard([&] { ::unlink(picture.constData()); }); // Qt's removal cannot see it
        expectStickChosen();
        const auto [caption, rows] = backUpAndSee();
        QCOMPARE(caption, QStringLiteral("Respaldo completo"));
        QCOMPARE(rows.filter(QStringLiteral("Imagenes/Radiografía León.jpg")),
                 QStringList{kFileRowTag + QDir::cleanPath(AppFolder()) + QStringLiteral("/Imagenes/Radiografía León.jpg")});
        QFile copy;
        QVERIFY(copy.open(::fopen((QFile::encodeName(m_stick) + picture).constData(), "rb"), QIODevice::ReadOnly,
                          QFile::AutoCloseHandle));
        QCOMPARE(copy.readAll(), QByteArray("radiografia"));
        notefixture::exitProgram();
    }

    // A link on the stick, on the copy's way, to a folder of the computer's own disk: the folder
    // is marked, the run says what failed, and nothing lands where the link leads.
    void linkOnTheStickLeadsNowhereElse()
    {
        faults::ImageVolume stick(m_stick, QStringLiteral("ext4"), 32);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        QVERIFY(startProgram());
        const QString outside = m_disks.path() + QStringLiteral("/disco");
        QDir().mkpath(outside);
        const QString parent = QFileInfo(QDir::cleanPath(AppFolder())).path();
        QDir().mkpath(QFileInfo(m_stick + parent).path());
        QVERIFY(QFile::link(outside, m_stick + parent));
        expectStickChosen();
        mirvotest::boxes().expectMessage(QStringLiteral("No se pudieron copiar *"));
        const auto [caption, rows] = backUpAndSee();
        QCOMPARE(caption, QStringLiteral("Respaldo incompleto"));
        QVERIFY2(mirvotest::boxes().shown().last().text.contains(
                     QStringLiteral("\r\n1 carpeta del disco de respaldo lleva fuera de él (es un enlace u otro disco): "
                                    "no se escribió nada en ella.\r\n")),
                 qPrintable(mirvotest::boxes().shown().last().text));
        QCOMPARE(rows.filter(kOffStickMark), QStringList{kDirRowTag + parent + QStringLiteral("/") + kOffStickMark});
        QVERIFY(QDir(outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        notefixture::exitProgram();
    }

    // A stick pulled while the databases are compacted: its mount point stays behind as a plain
    // folder, and nothing is written into it.
    void stickPulledWhileCompacting()
    {
        faults::Volume stick(m_stick, 4096);
        if (!stick.ok()) QSKIP("no volume can be mounted here (needs root)");
        QVERIFY(startProgram());
        dbfiles::SetWriteHookForTests([&](const QString&, qint64) { stick.unplug(); });
        expectStickChosen();
        mirvotest::boxes().expectMessage(QStringLiteral("El respaldo está incompleto (Error 71: *"));
        const QString caption = backUpAndSee().caption;
        QCOMPARE(caption, QStringLiteral("Respaldo incompleto"));
        QVERIFY(!stick.ok());
        QVERIFY(QDir(m_stick).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(MainWindow()->isVisible());
        notefixture::exitProgram();
    }
};

MIRVO_TEST_CLASS(FolderBackupWindowsTest)
#include "tst_folderbackupwindows.moc"
