// "Reparar por importación" as a user meets it: the button on sound, odd, damaged and busy
// databases, the boxes in their order, and what is left in the program folder.
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/endprogram.h"
#include "platform/ui/boxes.h"
#include "restavo/frmtools.h"
#include "restavo/newdatabase.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/watchingboxes.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

using namespace restavo;

namespace {
const QString Done = QStringLiteral("Reparación por importación completa.");
const QString Failed = QStringLiteral("Existe un error al importar los datos datos.");
const QString NoAgenda = QStringLiteral("No hay datos en la Agenda.");
const QString AgendaDone = QStringLiteral("Importación Exitosa de la Agenda.");
const QString BadDates = QStringLiteral("Se detectaron %1 errores en la fecha de la historia. \r\nSe aplicó la fecha "
                                        "predeterminada (01/01/1980) a los historiales cOn Error.");

QString summary(int pets, int notes)
{
    return QStringLiteral("Transferencia exitosa de %1 mascotasy %2 historiales.").arg(pets).arg(notes);
}

QString keptDb() { return AppFolder() + QStringLiteral("MIRVODAT3.mdb"); }

void execRaw(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const QString& sql : statements) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            sqlite3_close(db);
            QFAIL(qPrintable(sql + ": " + text));
        }
    }
    sqlite3_close(db);
}

// The clinical database as Mirvo makes it, empty, with the given statements run on it past its
// checks (as older programs could write).
void makeMainDb(const QStringList& statements)
{
    rfix::makeDatabases(0);
    execRaw(rfix::mainDb(), QStringList{"PRAGMA ignore_check_constraints = ON"} + statements);
}

QString pet(int key, const QString& name, const QString& more = QStringLiteral("'Ana', '4', 0, NULL, NULL"))
{
    return QStringLiteral("INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, NoDepurable, ProxCita, "
                          "Foto) VALUES (%1, '%2', %3)")
        .arg(key)
        .arg(QString(name).replace("'", "''"), more);
}

QString note(const QString& key, int pet, const QString& day = QStringLiteral("'2024-05-06'"),
             const QString& time = QStringLiteral("'10:30'"), const QString& images = QStringLiteral("NULL"))
{
    return QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, "
                          "Imagenes) VALUES (%1, %2, %3, %4, 'Nota %1', %5)")
        .arg(key)
        .arg(pet)
        .arg(day, time, images);
}

QStringList filesInFolder()
{
    QStringList names = QDir(AppFolder()).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& n) { return n.endsWith(QLatin1String("-mirvolock")) || !n.contains("MIRVODAT"); });
    return names;
}
} // namespace

class RepairByImportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FrmTools> window;

    void openWindow()
    {
        window = std::make_unique<FrmTools>();
        window->show();
        window->load();
    }
    void clickImport()
    {
        if (!window) openWindow();
        QPushButton* button = window->findChild<QPushButton*>("cmdImportingRepair");
        button->setEnabled(true);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void init()
    {
        mirvotest::freshProgramFolder();
        SetDefaultBoxTitle(QStringLiteral("Restavo"));
        ResetTools();
        ImportRun() = ImportState();
        ResetProgramEnded();
    }
    void cleanup()
    {
        window.reset();
        dao::CloseAllDAO();
    }

    void noDatabaseShowsOneBoxAndChangesNothing()
    {
        openWindow();
        const QStringList before = filesInFolder();
        mirvotest::boxes().expectMessage("La base de datos [MIRVODAT.mdb] no existe.");
        clickImport();
        QCOMPARE(filesInFolder(), before);
    }

    // The old file stays whole as MIRVODAT3.mdb; the new one keeps every pet's and note's
    // number, and the boxes come in their order with the bar hidden again.
    void rebuildsKeepingKeysAndTheOldFile()
    {
        makeMainDb({pet(3, "Rex"), pet(8, "Luna"), pet(20, "Toby", "'Ana', '4', 0, NULL, 'Ana@20.jpg'"),
                    note("5", 3, "'2024-05-06'", "'10:30'", "'5_01.jpg'"), note("9", 8), note("40", 20),
                    note("41", 20, "'2024-05-07'", "'11:00'", "''"),
                    "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06', '10:00 Rex'), ('2024-05-07', 'No hay "
                    "citas'), ('2024-05-08', '09:00 Luna')"});
        const QByteArray old = rfix::digest(rfix::mainDb());
        QList<bool> barShown;
        mirvotest::WatchingBoxes watch([&](const MessageBoxRequest&) { barShown << window->progressBar()->isVisible(); });
        mirvotest::boxes().expectMessage(summary(3, 4)).expectMessage(AgendaDone).expectMessage(Done);
        clickImport();
        QCOMPARE(barShown, QList<bool>({false, false, false}));
        QCOMPARE(rfix::digest(keptDb()), old);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas, NoDepurable, Foto FROM Identificacion"),
                 QStringList({"3|Rex|true|Null", "8|Luna|true|Null", "20|Toby|true|Ana@20.jpg"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, Imagenes FROM Historias ORDER BY 1"),
                 QStringList({"5|3|5_01.jpg", "9|8|Null", "40|20|Null", "41|20|Null"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT Fecha, Citas FROM Agenda ORDER BY Fecha").size(), 3);
        QCOMPARE(filesInFolder(), QStringList({"MIRVODAT.MDB", "MIRVODAT3.mdb"}));
        QCOMPARE(Tools().MainDbPath, AppFolder() + "MIRVODAT.MDB");
    }
};
MIRVO_TEST_CLASS(RepairByImportTest)

#include "tst_repairbyimport.moc"
