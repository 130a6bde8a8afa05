// A start of the program and its unload write the settings file at most once, and not at all
// when nothing changed (each option was rewritten on its own, about 17 whole rewrites a start);
// a damaged clinical file is not written by a start that stores nothing.
#include "tst_notefixture.h"

#include "core/options.h"
#include "platform/sys/settingsbackend.h"
#include "support/answeringboxes.h"
#include "support/damagedfile.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// A practice's file: 300 pets with 5 notes each, the notes as an earlier start left them (their
// Yes/No boxes untouched, no number kept as given): a start would have something to write.
void makePracticeFile()
{
    notefixture::makeDatabases({}, {});
    dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
    db->BeginTrans();
    for (int pet = 1; pet <= 300; ++pet) {
        db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario, NoDepurable) VALUES (?, ?, True)"),
                    0, {QStringLiteral("Mascota %1").arg(pet), QStringLiteral("Dueño %1").arg(pet)});
        for (int n = 1; n <= 5; ++n) {
            const QString text = QStringLiteral("Nota %1 de la mascota %2, revisión y tratamiento.").arg(n).arg(pet);
            db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, "
                                       "Historia, HistoriaT, Diagnostico, Tratamiento) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        0,
                        {qlonglong((pet - 1) * 5 + n), qlonglong(pet), QDate(2025, 1, 1).addDays(n), QStringLiteral("10:00"),
                         text, text, QStringLiteral("Diagnóstico %1").arg(n), QStringLiteral("Tratamiento %1").arg(n)});
        }
    }
    db->CommitTrans();
    db->Close();
    CloseAllDAO();
}

// Damage as a failing disk or a crash leaves it.
void damageFile(const QString& path, const QString& kind)
{
    const QByteArray file = damage::contentOf(path);
    const int pageSize = 4096;
    const qint64 middle = (file.size() / 2 / pageSize) * pageSize;
    if (kind == QLatin1String("overwritten")) {
        QByteArray noise(64 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 73 + 41) & 0xFF);
        damage::writeAt(path, middle - noise.size() / 2, noise);
    } else if (kind == QLatin1String("torn page")) {
        // The first half of a page written anew, the rest from another write.
        damage::writeAt(path, middle + pageSize / 2, file.mid(middle + 5 * pageSize, pageSize / 2));
    } else {
        QFile f(path);
        QVERIFY(f.resize(file.size() - 3 * pageSize - 100));
    }
}
} // namespace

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

    // A damaged file: a start, the first pet and its notes shown, the exit without saving. The
    // file is as the disk held it afterwards, or a copy of it is.
    void damagedFileIsNotWrittenByAStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("64 KiB overwritten in the middle") << QStringLiteral("overwritten");
        QTest::newRow("torn page") << QStringLiteral("torn page");
        QTest::newRow("truncated tail") << QStringLiteral("truncated");
    }
    void damagedFileIsNotWrittenByAStart()
    {
        QFETCH(QString, kind);
        makePracticeFile();
        const QString path = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        damageFile(path, kind);
        const QByteArray held = damage::contentOf(path);
        {
            // What the damage makes the program say depends on where it fell: every question is
            // answered No (or Cancel), the exit's Yes.
            mirvotest::AnsweringBoxes boxes([](const MessageBoxRequest& r) {
                if (r.prompt == QLatin1String("¿Desea salir del programa?")) return int(vb::Yes);
                const int buttons = r.buttons();
                if (buttons == vb::YesNo || buttons == vb::YesNoCancel) return int(vb::No);
                if (buttons == vb::OKCancel || buttons == vb::RetryCancel) return int(vb::Cancel);
                return int(vb::OK);
            });
            if (startProgram()) {
                openNotes();
                if (MainWindow()) MainWindow()->Toolbar_ButtonClick(QStringLiteral("Exit"));
                FormTerminate();
            }
            mirvotest::windows().reset();
        }
        QStringList same;
        for (const QFileInfo& f : QDir(AppFolder()).entryInfoList(QDir::Files))
            if (damage::contentOf(f.filePath()) == held) same << f.fileName();
        QVERIFY2(!same.isEmpty(), "no byte-equal copy of the damaged file is left");
    }
};

MIRVO_TEST_CLASS(StartWritesTest)
#include "tst_startwrites.moc"
