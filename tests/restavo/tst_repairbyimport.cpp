// "Reparar por importación" as a user meets it: the button on sound, odd, damaged and busy
// databases, the boxes in their order, and what is left in the program folder.
#include "fixtures.h"
#include "core/shared/databasetables.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "restavo/frmrestavo.h"
#include "restavo/newdatabase.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"
#include "support/answeringboxes.h"
#include "support/craftedschema.h"
#include "support/damagedfile.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/watchingboxes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QSet>
#include <QTimer>
#include <functional>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

using namespace restavo;

namespace {
const QString Done = QStringLiteral("Reparación por importación completa.");
const QString Failed = QStringLiteral("Existe un error al importar los datos datos.");
const QString NotTheProgramsTables =
    QStringLiteral("La base de datos [MIRVODAT.MDB] no tiene las tablas de Mirvo: no hay datos que importar.");
const QString NoAgenda = QStringLiteral("No hay datos en la Agenda.");
const QString AgendaDone = QStringLiteral("Importación Exitosa de la Agenda.");
// What ShowError says when the old notes table cannot be looked at.
const QString NoNotesTable = QStringLiteral("Error no. 3265 en modImport/CheckHistTField.\r\nElemento no encontrado en "
                                            "esta colección. (Historias). Error al buscar campo en base de datos.");
const QString BadDates = QStringLiteral("Se detectaron %1 errores en la fecha de la historia. \r\nSe aplicó la fecha "
                                        "predeterminada (01/01/1980) a los historiales cOn Error.");

QString summary(int pets, int notes)
{
    return QStringLiteral("Transferencia exitosa de %1 mascotasy %2 historiales.").arg(pets).arg(notes);
}

QString keptDb() { return AppFolder() + QStringLiteral("MIRVODAT3.mdb"); }
QString keptList() { return AppFolder() + QStringLiteral("MIRVODAT3 no importados.txt"); }
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("(no file)")};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

const QString Originals = QStringLiteral("Los datos originales se conservan completos en MIRVODAT3.mdb.");
const QString Unreadable = QStringLiteral("Una parte de la base de datos dañada no pudo leerse.");
const QString ListedIn = QStringLiteral("La lista de lo que no se guardó está en \"MIRVODAT3 no importados.txt\".");
const QString ListHeader = QStringLiteral("Tabla\tClave\tMascota\tPropietario\tFecha de la historia\tMotivo");
const QString NotRead = QStringLiteral("No pudo leerse en la base de datos dañada.");
QString earlierKeptAs(int number)
{
    return QStringLiteral("El MIRVODAT3.mdb de la importación anterior se conserva como MIRVODAT3-%1.mdb.").arg(number);
}
QString earlierListAs(int number)
{
    return QStringLiteral("La lista de la importación anterior se conserva como \"MIRVODAT3-%1 no importados.txt\".")
        .arg(number);
}
const QString TooLong =
    QStringLiteral("El campo es demasiado pequeño para aceptar la cantidad de datos que intentó agregar.");
const QString Empty = QStringLiteral("El campo no puede ser una cadena de longitud cero.");

// The clinical database as Mirvo makes it, empty, with the given statements run on it past its
// checks (as older programs could write).
void makeMainDb(const QStringList& statements)
{
    rfix::makeDatabases(0);
    rfix::execRaw(rfix::mainDb(),
                  QStringList{"PRAGMA ignore_check_constraints = ON", "BEGIN"} + statements + QStringList{"COMMIT"});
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

// Each box as "title|icon|text", in the order shown.
struct BoxLog {
    QStringList shown;
    mirvotest::WatchingBoxes watch{[this](const MessageBoxRequest& r) {
        shown << QStringLiteral("%1|%2|%3").arg(r.title).arg(r.icon()).arg(r.prompt);
    }};
};
QString shown(const QString& title, int icon, const QString& text)
{
    return QStringLiteral("%1|%2|%3").arg(title).arg(icon).arg(text);
}
const QString App = QStringLiteral("Restavo");
const QString ToolsTitle = QStringLiteral("Herramientas de Mirvo");

using mirvotest::AnsweringBoxes;

void expectBoxes(const QStringList& texts)
{
    for (const QString& text : texts)
        mirvotest::boxes().expectMessage(text);
}

QStringList filesInFolder()
{
    QStringList names = QDir(AppFolder()).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& n) { return n.endsWith(QLatin1String("-mirvolock")) || !n.contains("MIRVODAT"); });
    return names;
}
} // namespace

class RepairByImportTest : public rfix::RestavoTest {
    Q_OBJECT
    std::unique_ptr<FrmRestavo> window;

    void openWindow()
    {
        window = std::make_unique<FrmRestavo>();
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
        RestavoTest::init();
        ImportRun() = ImportState();
        ResetProgramEnded();
    }
    void cleanup()
    {
        window.reset();
        RestavoTest::cleanup();
        SetHoldTakenHookForTests({});
    }

    void noDatabaseShowsOneBoxAndChangesNothing()
    {
        openWindow();
        const QStringList before = filesInFolder();
        mirvotest::boxes().expectMessage("La base de datos [MIRVODAT.mdb] no existe.");
        clickImport();
        QCOMPARE(filesInFolder(), before);
    }

    // MIRVODAT.MDB taken away (from another workstation) between the first look and the hold:
    // the import is cancelled and makes nothing in its place; an earlier MIRVODAT3.mdb stays.
    void databaseGoneOnceHeldCancels()
    {
        makeMainDb({pet(1, "Rex")});
        rfix::writeFile(keptDb(), "an earlier import");
        openWindow();
        SetHoldTakenHookForTests([] { QFile::remove(rfix::mainDb()); });
        BoxLog log;
        const QString cancelled = QStringLiteral("La base de datos no existe.\r\nSe cancela la importación.");
        mirvotest::boxes().expectMessage(cancelled);
        clickImport();
        QCOMPARE(log.shown, QStringList{shown(App, vb::Exclamation, cancelled)});
        QCOMPARE(filesInFolder(), QStringList{"MIRVODAT3.mdb"});
        QCOMPARE(rfix::digest(keptDb()), rfix::digestOf("an earlier import"));
        QVERIFY(!HourglassShown());
        QVERIFY(!ProgramEnded());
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
        mirvotest::WatchingBoxes watch(
            [&](const MessageBoxRequest&) { barShown << window->progressBar()->isVisible(); });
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
        QCOMPARE(QDir(AppFolder()).entryList({"*.partial*"}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(restavo::Tools().MainDbPath, AppFolder() + "MIRVODAT.MDB");
    }

    void boxesAfterTheTransfer_data()
    {
        QTest::addColumn<QStringList>("old");
        QTest::addColumn<QStringList>("boxes");
        const QString agenda = "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06', '10:00 Rex')";
        // A note of no pet is left out, and said so.
        QTest::newRow("no pets, no agenda")
            << QStringList{note("1", 7)}
            << QStringList{shown("Transferencia de datos", vb::Information, "No hay datos en la identificación."),
                           shown(App, vb::Information, NoAgenda),
                           shown(ToolsTitle, vb::Exclamation,
                                 "1 historial no pudo guardarse en la nueva base de datos.\r\n" + ListedIn + "\r\n" +
                                     Originals),
                           shown(ToolsTitle, vb::Exclamation, Done)};
        // A name too long for the new file: nothing is carried, and the pet and its note stay
        // behind, each counted.
        QTest::newRow("nothing carried")
            << QStringList{pet(1, QString(30, 'x')), note("1", 1), agenda}
            << QStringList{shown("Importación de datos de Historias.", vb::Critical,
                                 "No hay mascotas ni historiales que transferir."),
                           shown(App, vb::Information, AgendaDone),
                           shown(ToolsTitle, vb::Exclamation,
                                 "1 mascota no pudo guardarse en la nueva base de datos.\r\n1 historial no pudo "
                                 "guardarse en la nueva base de datos.\r\n" + ListedIn + "\r\n" + Originals),
                           shown(ToolsTitle, vb::Exclamation, Done)};
        // The notes table cannot be looked at: said, and with no pets nothing else needs it.
        QTest::newRow("no pets, no notes table")
            << QStringList{"DROP TABLE Historias", agenda}
            << QStringList{shown(App, vb::Exclamation, NoNotesTable),
                           shown("Transferencia de datos", vb::Information, "No hay datos en la identificación."),
                           shown(App, vb::Information, AgendaDone), shown(ToolsTitle, vb::Exclamation, Done)};
        QTest::newRow("bad dates") << QStringList{pet(1, "Rex"), note("1", 1, "'1899-12-30'"), note("2", 1, "NULL"),
                                                  note("3", 1), agenda}
                                   << QStringList{shown(App, vb::Information, summary(1, 3)),
                                                  shown(App, vb::Critical, BadDates.arg(2)),
                                                  shown(App, vb::Information, AgendaDone),
                                                  shown(ToolsTitle, vb::Exclamation, Done)};
    }
    void boxesAfterTheTransfer()
    {
        QFETCH(QStringList, old);
        QFETCH(QStringList, boxes);
        makeMainDb(old);
        BoxLog log;
        for (const QString& box : boxes)
            mirvotest::boxes().expectMessage(box.section('|', 2));
        clickImport();
        QCOMPARE(log.shown, boxes);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
    }

    // Pets named alike, the second in other letters' case or with a quote: one pet, the notes
    // of both, a note of the same day and time (read as a time) only once.
    void petsNamedAlikeBecomeOne()
    {
        makeMainDb({pet(1, "REX"), pet(2, "O'Brien"), pet(3, "ÁNGEL"), "DROP INDEX \"Identificacion.Mascotas\"",
                    pet(4, "Rex"), pet(5, "o'brien"), pet(6, "ángel"), note("1", 1, "'2024-05-06'", "'09:05'"),
                    note("4", 4, "'2024-05-06'", "'9:05'"), note("5", 4, "'2024-05-06'", "'09:30'"), note("6", 5),
                    note("7", 6, "'2024-05-06'", "'xx'")});
        expectBoxes({summary(3, 4), NoAgenda, Done});
        clickImport();
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas FROM Identificacion ORDER BY IDPac"),
                 QStringList({"1|REX", "2|O'Brien", "3|ÁNGEL"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, HoraDeLaHistoria FROM Historias ORDER BY 1"),
                 QStringList({"1|1|09:05", "5|1|09:30", "6|2|10:30", "7|3|xx"}));
    }

    // A file whose unique indexes were broken by hand is read row by row, and there two rows of
    // one name are two pets: the later keeps its key, owner and notes under its name marked;
    // the later row of a day is listed, not written over the first. The box counts both.
    void rowsOfOneNameOrDayReadRowByRowAreNeverJoined()
    {
        makeMainDb({"DROP INDEX \"Identificacion.Mascotas\"",
                    "CREATE INDEX \"Identificacion.Mascotas\" ON Identificacion (Mascotas COLLATE NOCASE)",
                    "DROP INDEX \"Agenda.Fecha\"", "CREATE INDEX \"Agenda.Fecha\" ON Agenda (Fecha)",
                    pet(5, "Firulais", "'Ana Pérez', '4', 0, NULL, NULL"),
                    "INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Domicilio, Tel, Peso, NoDepurable) "
                    "VALUES (401, 'Firulais', 'Luis Gómez', 'Calle 5 nº 12', '555 0101', '3', 0)",
                    note("1", 5), note("2", 401, "'2024-05-07'"), note("3", 401, "'2024-05-08'"),
                    "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06 00:00:00', '10:00 Firulais')",
                    "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06 00:00:00', '11:00 Firulais (Luis)')"});
        openWindow();
        AnsweringBoxes boxes;
        clickImport();
        QCOMPARE(boxes.texts,
                 QStringList({summary(2, 3), AgendaDone,
                              "1 día de la agenda no pudo guardarse en la nueva base de datos.\r\n"
                              "1 mascota con el nombre de otra se guardó aparte como \"Firulais (2)\".\r\n" +
                                  ListedIn + "\r\n" + Originals,
                              Done}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(),
                              "SELECT IDPac, Mascotas, Propietario, Domicilio, Tel FROM Identificacion ORDER BY 1"),
                 QStringList({"5|Firulais|Ana Pérez|Null|Null", "401|Firulais (2)|Luis Gómez|Calle 5 nº 12|555 0101"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac FROM Historias ORDER BY 1"),
                 QStringList({"1|5", "2|401", "3|401"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT Citas FROM Agenda"), QStringList{"10:00 Firulais"});
        QCOMPARE(linesOf(keptList()),
                 QStringList({ListHeader, "Agenda\t06/05/2024\t\t\t\tOtra fila de la agenda es del mismo día."}));
    }

    // Each import counts its own rows and keeps the file it started from as MIRVODAT3.mdb; an
    // earlier MIRVODAT3.mdb is never replaced: it takes the next free number, and the box says so.
    void threeImportsInOneRun()
    {
        makeMainDb({pet(1, "Rex"), note("1", 1), note("2", 1, "'2024-05-07'")});
        QList<QByteArray> started;
        for (int import = 1; import <= 3; ++import) {
            started << rfix::digest(rfix::mainDb());
            QStringList boxes{summary(1, 2), NoAgenda};
            if (import > 1) boxes << Originals + "\r\n" + earlierKeptAs(import);
            expectBoxes(boxes << Done);
            clickImport();
        }
        QCOMPARE(filesInFolder(), QStringList({"MIRVODAT.MDB", "MIRVODAT3-2.mdb", "MIRVODAT3-3.mdb", "MIRVODAT3.mdb"}));
        QCOMPARE(rfix::digest(AppFolder() + "MIRVODAT3-2.mdb"), started[0]);
        QCOMPARE(rfix::digest(AppFolder() + "MIRVODAT3-3.mdb"), started[1]);
        QCOMPARE(rfix::digest(keptDb()), started[2]);
        QCOMPARE(ImportRun().NoteCounter, 6);
    }

    // A damaged file imported twice, as a practice does when the first result disappoints: the
    // damaged file stays whole (as MIRVODAT3-2.mdb after the second import), and nothing the
    // first import carried is lost by the second. The notes of the damaged page are listed by
    // the keys the file's index keeps.
    void damagedFileImportedTwice()
    {
        QStringList rows;
        for (int i = 1; i <= 400; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i)) << note(QString::number(i), i)
                 << note(QString::number(1000 + i), i, "'2024-06-01'", "'10:30'",
                         "'" + (i == 200 ? QStringLiteral("DAÑADA") : QString()) + QString(600, 'n') + "'");
        makeMainDb(rows);
        {
            // As Mirvo's start leaves the file: the notes found by their pet through an index.
            dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
            db->EnsureLookupIndex("Historias", "IDPac");
            db->Close();
        }
        rfix::damagePageHolding(rfix::mainDb(), "DAÑADA");
        const QByteArray damaged = rfix::digest(rfix::mainDb());

        expectBoxes({"Transferencia exitosa de 400 mascotasy *", NoAgenda, Unreadable + "*", Done});
        clickImport();
        QCOMPARE(rfix::digest(keptDb()), damaged);
        QCOMPARE(filesInFolder(), QStringList({"MIRVODAT.MDB", "MIRVODAT3 no importados.txt", "MIRVODAT3.mdb"}));
        const QStringList firstNotes = rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias ORDER BY 1");
        QVERIFY2(firstNotes.size() >= 700 && firstNotes.size() < 800, qPrintable(QString::number(firstNotes.size())));
        // The damaged file's own count tells how many notes it no longer yields; each is listed
        // with its pet.
        const QList<RecordedBox> shown = mirvotest::boxes().shown();
        QCOMPARE(shown[shown.size() - 2].text, Unreadable + QStringLiteral("\r\n%1 historiales no pudieron leerse.\r\n")
                                                                 .arg(800 - firstNotes.size()) +
                                                   ListedIn + "\r\n" + Originals);
        QStringList unread;
        for (int i = 1; i <= 400; ++i)
            for (const int key : {i, 1000 + i})
                if (!firstNotes.contains(QString::number(key)))
                    unread << QStringLiteral("Historias\t%1\tMascota %2\tAna\t\t").arg(key).arg(i) + NotRead;
        QCOMPARE(linesOf(keptList()), QStringList{ListHeader} + unread);
        const QByteArray first = rfix::digest(rfix::mainDb());

        expectBoxes({summary(400, int(firstNotes.size())), NoAgenda,
                     Originals + "\r\n" + earlierKeptAs(2) + "\r\n" + earlierListAs(2), Done});
        clickImport();
        QCOMPARE(filesInFolder(), QStringList({"MIRVODAT.MDB", "MIRVODAT3-2 no importados.txt", "MIRVODAT3-2.mdb",
                                               "MIRVODAT3.mdb"}));
        QCOMPARE(rfix::digest(AppFolder() + "MIRVODAT3-2.mdb"), damaged);
        QCOMPARE(rfix::digest(keptDb()), first);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias ORDER BY 1"), firstNotes);
    }

    // One bit of the second letter of a table's name flipped in its schema row (its definition
    // intact): every row of that table is carried all the same.
    void aTableNameDamagedInTheSchemaLosesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("damaged");
        QTest::newRow("notes") << "Historias" << "Hhstorias";
        QTest::newRow("agenda") << "Agenda" << "Afenda";
        QTest::newRow("pets") << "Identificacion" << "Ieentificacion";
    }
    void aTableNameDamagedInTheSchemaLosesNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, damaged);
        QStringList rows;
        for (int i = 1; i <= 40; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i)) << note(QString::number(i), i)
                 << note(QString::number(100 + i), i, "'2024-06-01'");
        rows << "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06', '10:00 Rex'), ('2024-05-07', '11:00 Luna')"
             << "UPDATE Historias SET HistoriaT = 'Texto ' || IDHistoria";
        makeMainDb(rows);
        rfix::execRaw(rfix::mainDb(), {"PRAGMA writable_schema = ON",
                                       QStringLiteral("UPDATE sqlite_master SET name = '%1' WHERE name = '%2'")
                                           .arg(damaged, table)});
        expectBoxes({summary(40, 80), AgendaDone, Done});
        clickImport();
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac FROM Identificacion").size(), 40);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias").size(), 80);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT Fecha FROM Agenda").size(), 2);
        // The plain text of the notes comes along, though the damaged file could not be opened
        // to look for its field.
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias WHERE HistoriaT = 'Texto ' & "
                                              "IDHistoria").size(),
                 80);
    }

    // The agenda's schema row lost: the days cannot be found, and the box says that a part of
    // the file could not be read and where the whole of it is kept.
    void aTableNotFoundIsSaid()
    {
        makeMainDb({pet(1, "Rex"), note("1", 1),
                    "INSERT INTO Agenda (Fecha, Citas) VALUES ('2024-05-06', '10:00 Rex')"});
        rfix::execRaw(rfix::mainDb(), {"PRAGMA writable_schema = ON", "DELETE FROM sqlite_master WHERE name = 'Agenda'"});
        expectBoxes({summary(1, 1), NoAgenda, Unreadable + "\r\n" + Originals, Done});
        clickImport();
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias"), QStringList{"1"});
    }

    // The notes' "IDPac" damaged in their table's definition: the field is found by its place
    // and type, and every note goes with its pet.
    void aFieldNameDamagedInTheDefinitionLosesNothing()
    {
        QStringList rows;
        for (int i = 1; i <= 20; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i)) << note(QString::number(i), i);
        makeMainDb(rows);
        rfix::execRaw(rfix::mainDb(), {"PRAGMA writable_schema = ON",
                                       "UPDATE sqlite_master SET sql = replace(sql, '\"IDPac\"', '\"IDPbc\"') "
                                       "WHERE name = 'Historias'"});
        AnsweringBoxes boxes;
        clickImport();
        QCOMPARE(boxes.texts.first(), summary(20, 20));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac FROM Historias WHERE IDHistoria = IDPac").size(),
                 20);
    }

    // A note's row comes back with a key well ahead of the rows after it (and a page elsewhere
    // is lost): the notes below that key are carried all the same.
    void aKeyRunningAheadHidesNoNote()
    {
        QStringList rows;
        for (int i = 1; i <= 200; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i))
                 << note(QString::number(i), i, "'2024-06-01'", "'10:30'",
                         "'" + (i == 190 ? QStringLiteral("DAÑADA") : QString()) + QString(300, 'n') + "'");
        makeMainDb(rows);
        damage::setKey(rfix::mainDb(), "Historias", 103, 116);
        rfix::damagePageHolding(rfix::mainDb(), "DAÑADA");
        AnsweringBoxes boxes;
        clickImport();
        QCOMPARE(boxes.texts.last(), Done);
        const QStringList notes = rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias");
        for (int n = 104; n <= 116; ++n)
            QVERIFY2(notes.contains(QString::number(n)), qPrintable(QString::number(n)));
    }

    // A pet's "Aviso" and a note's "PrimeraVez" (the last field of each) run past the end of
    // their rows: both are carried with that field empty, counted and listed.
    void aRowWithAnUnreadableFieldIsCarriedAndListed()
    {
        makeMainDb({pet(1, "Rex"), pet(2, "Luna"), pet(3, "Toby"),
                    "UPDATE Identificacion SET Aviso = 'Muerde', Notas = 'Alérgico'",
                    "INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, "
                    "Diagnostico, Tratamiento, Imagenes, PrimeraVez) VALUES (7, 2, '2024-05-06', '10:30', 'Nota', "
                    "'Otitis', 'Gotas', '7_01.jpg', 1)",
                    note("8", 2, "'2024-05-07'")});
        damage::setFieldType(rfix::mainDb(), "Identificacion", 3, 15, 127);
        damage::setFieldType(rfix::mainDb(), "Historias", 1, 10, 126);
        expectBoxes({summary(3, 2), NoAgenda,
                     "1 mascota no pudo leerse en todos sus campos.\r\n1 historial no pudo leerse en todos sus "
                     "campos.\r\n" + Unreadable + "\r\nLa lista de lo que no se guardó o se guardó sin algún campo "
                     "está en \"MIRVODAT3 no importados.txt\".\r\n" + Originals,
                     Done});
        clickImport();
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas, Notas, Aviso FROM Identificacion ORDER BY 1"),
                 QStringList({"1|Rex|Alérgico|Muerde", "2|Luna|Alérgico|Muerde", "3|Toby|Alérgico|Null"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, Historia, Diagnostico, Tratamiento, Imagenes, "
                                              "PrimeraVez FROM Historias ORDER BY 1"),
                 QStringList({"7|Nota|Otitis|Gotas|7_01.jpg|Null", "8|Nota 8|Null|Null|Null|Null"}));
        QCOMPARE(linesOf(keptList()),
                 QStringList({ListHeader, "Identificacion\t3\tToby\tAna\t\tNo pudo leerse el campo Aviso.",
                              "Historias\t7\tLuna\tAna\t06/05/2024\tNo pudo leerse el campo PrimeraVez."}));
    }

    // While a damaged file is read the bar and "Cancelar" show; pressed, the import stops with
    // nothing changed and nothing left behind.
    void readingADamagedFileCanBeCancelled()
    {
        QStringList rows;
        for (int i = 1; i <= 50; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i))
                 << note(QString::number(i), i, "'2024-06-01'", "'10:30'",
                         "'" + (i == 20 ? QStringLiteral("DAÑADA") : QString()) + QString(600, 'n') + "'");
        makeMainDb(rows);
        rfix::damagePageHolding(rfix::mainDb(), "DAÑADA");
        const QByteArray damaged = rfix::digest(rfix::mainDb());
        openWindow();
        QPushButton* cancel = window->findChild<QPushButton*>("cmdCancel");
        QVERIFY(cancel->isHidden());
        bool barShown = false;
        QTimer pressCancel;
        connect(&pressCancel, &QTimer::timeout, [&] {
            if (!cancel->isVisible()) return;
            barShown = window->progressBar()->isVisible();
            QTest::keyClick(cancel, Qt::Key_Space);
        });
        pressCancel.start(0);
        expectBoxes({"Se cancela la importación."});
        clickImport();
        QVERIFY(barShown);
        QVERIFY(cancel->isHidden());
        QVERIFY(window->progressBar()->isHidden());
        QCOMPARE(rfix::digest(rfix::mainDb()), damaged);
        QCOMPARE(filesInFolder(), QStringList{"MIRVODAT.MDB"});
        QVERIFY(!HourglassShown());
    }

    // Pets the new file refuses (a name too long for it, an empty owner) are left out with their
    // notes; so are notes of no pet and a note refused itself. Each is counted by table and
    // listed beside MIRVODAT3.mdb; the second import keeps that list with its file.
    void refusedRowsListedAndKeptAcrossImports()
    {
        const QString longName = QString(30, u'ñ');
        makeMainDb({pet(1, "Rex"), pet(2, longName), pet(3, "Luna", "'', '4', 0, NULL, NULL"), note("1", 1),
                    note("2", 2), note("3", 3), note("4", 99, "'2024-05-07'"), note("5", 1, "'2024-05-08'", "'10:30:15'")});
        const QByteArray original = rfix::digest(rfix::mainDb());
        expectBoxes({summary(1, 1), NoAgenda,
                     "2 mascotas no pudieron guardarse en la nueva base de datos.\r\n4 historiales no pudieron "
                     "guardarse en la nueva base de datos.\r\n" + ListedIn + "\r\n" + Originals,
                     Done});
        clickImport();
        const QStringList list{ListHeader,
                               "Identificacion\t2\t" + longName + "\tAna\t\t" + TooLong + " (Mascotas)",
                               "Identificacion\t3\tLuna\t\t\t" + Empty + " (Propietario)",
                               "Historias\t2\t" + longName + "\tAna\t06/05/2024\tSu mascota no pudo guardarse.",
                               "Historias\t3\tLuna\t\t06/05/2024\tSu mascota no pudo guardarse.",
                               "Historias\t4\t\t\t07/05/2024\tSu mascota no existe.",
                               "Historias\t5\tRex\tAna\t08/05/2024\t" + TooLong + " (HoraDeLaHistoria)"};
        QCOMPARE(linesOf(keptList()), list);
        QCOMPARE(rfix::digest(keptDb()), original);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac FROM Historias"), QStringList{"1|1"});

        expectBoxes({summary(1, 1), NoAgenda, Originals + "\r\n" + earlierKeptAs(2) + "\r\n" + earlierListAs(2), Done});
        clickImport();
        QCOMPARE(filesInFolder(),
                 QStringList({"MIRVODAT.MDB", "MIRVODAT3-2 no importados.txt", "MIRVODAT3-2.mdb", "MIRVODAT3.mdb"}));
        QCOMPARE(rfix::digest(AppFolder() + "MIRVODAT3-2.mdb"), original);
        QCOMPARE(linesOf(AppFolder() + "MIRVODAT3-2 no importados.txt"), list);
    }

    // Mirvo has the file open: the import is refused and nothing changes. While the import
    // runs, Mirvo cannot open the file.
    void theDatabaseIsHeldAgainstMirvo()
    {
        makeMainDb({pet(1, "Rex")});
        openWindow();
        const QStringList before = filesInFolder();
        const QByteArray old = rfix::digest(rfix::mainDb());
        {
            const auto other = rfix::OtherProcess::holdingOpen(rfix::mainDb());
            QVERIFY(other->ok());
            BoxLog log;
            mirvotest::boxes().expectMessage(Failed);
            clickImport();
            QCOMPARE(log.shown, QStringList{shown(ToolsTitle, vb::Critical, Failed)});
        }
        QCOMPARE(filesInFolder(), before);
        QCOMPARE(rfix::digest(rfix::mainDb()), old);

        QList<int> openErrors;
        mirvotest::WatchingBoxes watch([&](const MessageBoxRequest& r) {
            if (r.prompt != Done) openErrors << rfix::OtherProcess::openError(rfix::mainDb());
        });
        expectBoxes({summary(1, 0), NoAgenda, Done});
        clickImport();
        QCOMPARE(openErrors, QList<int>({jet::CannotOpen, jet::CannotOpen}));
        QCOMPARE(rfix::OtherProcess::openError(rfix::mainDb()), 0);
    }

    // Failures that end the import: their boxes, the program ended where the openers of the
    // recordsets and the agenda end it, MIRVODAT.MDB and an earlier MIRVODAT3.mdb as they were,
    // and no temporary file once Restavo starts again.
    void failuresKeepTheOldFile_data()
    {
        QTest::addColumn<QStringList>("breaking");
        QTest::addColumn<QStringList>("boxes"); // a trailing "*" stands for the engine's description
        QTest::addColumn<bool>("ends");
        QTest::newRow("pets without names")
            << QStringList{"DROP INDEX \"Identificacion.Mascotas\"", "ALTER TABLE Identificacion DROP COLUMN Mascotas",
                           "INSERT INTO Identificacion (IDPac, Propietario) VALUES (1, 'Ana')"}
            << QStringList{"Error: *", Failed} << false;
        QTest::newRow("no pets table") << QStringList{"DROP TABLE Identificacion"}
                                       << QStringList{"Error en: frmImport/SetIDOrg()"} << true;
        QTest::newRow("no notes table") << QStringList{pet(1, "Rex"), "DROP TABLE Historias"}
                                        << QStringList{NoNotesTable, "Error en: frmImport/SetHistOrg()"} << true;
        QTest::newRow("agenda without appointments")
            << QStringList{pet(1, "Rex"), "ALTER TABLE Agenda DROP COLUMN Citas",
                           "INSERT INTO Agenda (Fecha) VALUES ('2024-05-06')"}
            << QStringList{summary(1, 0), "Error: * en: el día 06/05/2024"} << true;
    }
    void failuresKeepTheOldFile()
    {
        QFETCH(QStringList, breaking);
        QFETCH(QStringList, boxes);
        QFETCH(bool, ends);
        makeMainDb(breaking);
        rfix::writeFile(keptDb(), "an earlier import");
        const QByteArray old = rfix::digest(rfix::mainDb());
        BoxLog log;
        for (const QString& box : boxes)
            mirvotest::boxes().expectMessage(box.contains('*') ? box.section('*', 0, 0) + '*' : box);
        clickImport();
        QCOMPARE(log.shown.size(), boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                            boxes[i], QRegularExpression::UnanchoredWildcardConversion))
                         .match(log.shown[i].section('|', 2))
                         .hasMatch(),
                     qPrintable(log.shown[i]));
        QCOMPARE(ProgramEnded(), ends);
        QCOMPARE(rfix::digest(rfix::mainDb()), old);
        QCOMPARE(rfix::digest(keptDb()), rfix::digestOf("an earlier import"));
        window.reset();
        openWindow();
        QCOMPARE(filesInFolder(), QStringList({"MIRVODAT.MDB", "MIRVODAT3.mdb"}));
    }

    // Restavo killed at moments of an import: MIRVODAT.MDB is always the old file or the complete
    // new one, and the next start leaves no temporary file.
    void killedAtAnyMoment()
    {
        QStringList rows;
        for (int i = 1; i <= 1500; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i)) << note(QString::number(i), i)
                 << note(QString::number(5000 + i), i, "'2024-06-01'", "'10:30'", "'" + QString(600, 'n') + "'");
        makeMainDb(rows);
        const QString pristine = AppFolder() + "../pristine.mdb";
        QVERIFY(QFile::copy(rfix::mainDb(), pristine));
        const QByteArray old = rfix::digest(rfix::mainDb());
        const QStringList content = rfix::contentOf(rfix::mainDb());

        const auto runChild = [](int killAfterMs) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("RESTAVOTEST_IMPORT_HOME", AppFolder());
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {"ImportChildRun"});
            child.waitForStarted();
            QElapsedTimer timer;
            timer.start();
            if (killAfterMs >= 0) {
                QTest::qWait(killAfterMs);
                const qint64 pid = child.processId(); // 0 once it has ended
                if (child.state() != QProcess::NotRunning && pid > 0) ::kill(pid_t(pid), SIGKILL);
            }
            child.waitForFinished(60000);
            return std::pair{timer.elapsed(), QString::fromUtf8(child.readAllStandardOutput())};
        };
        const auto [whole, output] = runChild(-1);
        QVERIFY2(output.contains("IMPORT-CHILD DONE"), qPrintable(output));
        for (const int percent : {5, 20, 40, 60, 75, 85, 95, 110}) {
            QVERIFY(QFile::remove(rfix::mainDb()) && QFile::copy(pristine, rfix::mainDb()));
            QFile::remove(keptDb());
            runChild(int(whole * percent / 100));
            if (rfix::digest(rfix::mainDb()) != old) {
                QVERIFY2(rfix::soundDatabase(rfix::mainDb()), qPrintable(QString::number(percent)));
                QCOMPARE(rfix::contentOf(rfix::mainDb()), content);
                QCOMPARE(rfix::digest(keptDb()), old);
            }
            window.reset();
            openWindow();
            QCOMPARE(filesInFolder().filter(".partial"), QStringList());
        }
    }

    // A damaged file: the import either fails with nothing changed, or completes with the rows
    // it could read, the old file whole as MIRVODAT3.mdb. An earlier MIRVODAT3.mdb is kept either
    // way.
    void damagedFiles_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("notes overwritten") << 0;
        QTest::newRow("cut in half") << 1;
    }
    void damagedFiles()
    {
        QFETCH(int, damage);
        QStringList rows;
        for (int i = 1; i <= 300; ++i)
            rows << pet(i, QStringLiteral("Mascota %1").arg(i)) << note(QString::number(i), i)
                 << note(QString::number(1000 + i), i, "'2024-06-01'", "'10:30'", "'" + QString(800, 'n') + "'");
        makeMainDb(rows);
        damage == 0 ? rfix::damageNotesTable(rfix::mainDb()) : rfix::cutInHalf(rfix::mainDb());
        rfix::writeFile(keptDb(), "an earlier import");
        const QByteArray old = rfix::digest(rfix::mainDb());
        openWindow();
        AnsweringBoxes boxes;
        clickImport();
        const QStringList& shownTexts = boxes.texts;
        if (shownTexts.contains(Failed)) {
            QCOMPARE(shownTexts.last(), Failed);
            QCOMPARE(rfix::digest(rfix::mainDb()), old);
            QCOMPARE(rfix::digest(keptDb()), rfix::digestOf("an earlier import"));
        } else {
            QCOMPARE(shownTexts.last(), Done);
            QVERIFY(std::any_of(shownTexts.begin(), shownTexts.end(), [](const QString& text) {
                return text.startsWith(Unreadable) && text.endsWith(Originals + "\r\n" + earlierKeptAs(2));
            }));
            QCOMPARE(rfix::digest(keptDb()), old);
            QCOMPARE(rfix::digest(AppFolder() + "MIRVODAT3-2.mdb"), rfix::digestOf("an earlier import"));
            QVERIFY(rfix::soundDatabase(rfix::mainDb()));
            QVERIFY(!rfix::rowsOf(rfix::mainDb(), "SELECT IDPac FROM Identificacion").isEmpty());
        }
        QCOMPARE(filesInFolder().filter(".partial"), QStringList());
    }

    // A damaged notes table that cannot be counted (its table and its index fail before their
    // end) while its index still names the notes a lost page held: the box gives their number.
    void unreadNotesCountedByTheIndexThatReads()
    {
        const QString rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) ";
        makeMainDb({rows + "INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, NoDepurable) SELECT i, "
                           "'Mascota ' || i, 'Dueño ' || i, '4', 0 FROM n WHERE i <= 200",
                    rows + "INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia) "
                           "SELECT i, (i - 1) / 3 + 1, date('2024-01-01', '+' || (i % 300) || ' days'), '10:30', "
                           "'Nota ' || i || ' ' || printf('%.*c', 200, 'x') FROM n"});
        // The index SQLite counts the table by, as its plan names it.
        QString plan;
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(rfix::mainDb()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "EXPLAIN QUERY PLAN SELECT count(*) FROM Historias", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + ' ';
        sqlite3_finalize(st);
        sqlite3_close(db);
        const QRegularExpressionMatch counted = QRegularExpression("USING COVERING INDEX (\\S+)").match(plan);
        QVERIFY2(counted.hasMatch(), qPrintable(plan));
        const auto [indexLeaves, pageSize] = damage::leavesOf(rfix::mainDb(), counted.captured(1));
        const auto [leaves, tablePageSize] = damage::leavesOf(rfix::mainDb(), "Historias");
        QVERIFY(indexLeaves.size() > 1 && leaves.size() > 2);
        damage::overwritePage(rfix::mainDb(), indexLeaves.back(), pageSize);
        // A notes page of the first ones: its notes are within what the index still names.
        damage::overwritePage(rfix::mainDb(), leaves[2], tablePageSize);
        openWindow();
        AnsweringBoxes boxes;
        clickImport();
        QCOMPARE(boxes.texts.last(), Done);
        const int carried = rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias").size();
        QVERIFY(carried < 600);
        const QString told = QStringLiteral("%1 historiales no pudieron leerse.").arg(600 - carried);
        QVERIFY2(std::any_of(boxes.texts.begin(), boxes.texts.end(),
                             [&](const QString& text) { return text.contains(Unreadable + "\r\n" + told); }),
                 qPrintable(boxes.texts.join(" / ")));
    }

    // A realistic file damaged as a failing disk leaves it: a leaf page of a table written over
    // by another of the same table (SQLite scans it without a word), or one bit of a table's type
    // in the schema. Every row a row-by-row read of the undamaged file holds is carried once or
    // listed (its page lost: by what the file's indexes keep of it, and counted in the box as not
    // read); the new file is sound.
    void damagedFilesCarryEveryRowOnceOrListIt_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("damage");
        QTest::newRow("a notes leaf over the next") << "Historias" << "leaf";
        QTest::newRow("a pets leaf over the next") << "Identificacion" << "leaf";
        QTest::newRow("an agenda leaf over the next") << "Agenda" << "leaf";
        // Pet 5 renamed, then a new pet given its old name: the rename's page lost, the new pet
        // and the name index on disk. Two pets of one name: each its own, with its notes.
        QTest::newRow("a pets leaf set back, a rename lost") << "Identificacion" << "back";
        QTest::newRow("pets typed Table") << "Identificacion" << "type";
        QTest::newRow("notes typed Table") << "Historias" << "type";
        QTest::newRow("agenda typed Table") << "Agenda" << "type";
        QTest::newRow("index list typed Table") << "MSysMirvoIndexes" << "type";
    }
    void damagedFilesCarryEveryRowOnceOrListIt()
    {
        QFETCH(QString, table);
        QFETCH(QString, damage);
        const QString rows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) ";
        makeMainDb({rows + "INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, NoDepurable) SELECT i, "
                           "'Mascota ' || i, 'Dueño ' || i, '4', 0 FROM n WHERE i <= 400",
                    rows + "INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia) "
                           "SELECT i, (i - 1) / 3 + 1, date('2024-01-01', '+' || (i % 300) || ' days'), '10:30', "
                           "'Nota ' || i || ' ' || printf('%.*c', 200, 'x') FROM n",
                    rows + "INSERT INTO Agenda (Fecha, Citas) SELECT date('2024-05-01', '+' || i || ' days'), "
                           "'10:00 Mascota ' || i || printf('%.*c', 60, 'y') FROM n WHERE i <= 300"});
        if (damage == "back") {
            const QByteArray earlier = damage::contentOf(rfix::mainDb());
            rfix::execRaw(rfix::mainDb(), {"UPDATE Identificacion SET Mascotas = 'Mascota-5' WHERE IDPac = 5",
                                           "INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, "
                                           "NoDepurable) VALUES (401, 'Mascota 5', 'Luis Gómez', '3', 0)",
                                           note("1201", 401), note("1202", 401, "'2024-06-01'")});
            damage::leafBack(rfix::mainDb(), table, 5, earlier);
        }
        // What a row-by-row read of the file finds, its damage aside: the pets' names as the rows
        // hold them, the notes with their pets.
        const QStringList pets = rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas FROM Identificacion ORDER BY 1");
        const QStringList notes =
            rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, Historia FROM Historias ORDER BY 1");
        const QStringList days = rfix::rowsOf(rfix::mainDb(), "SELECT Fecha, Citas FROM Agenda ORDER BY 1");
        if (damage == "leaf") damage::leafOverLeaf(rfix::mainDb(), table, 2, 3);
        if (damage == "type")
            QCOMPARE(crafted::Run(rfix::mainDb(), {"PRAGMA writable_schema = ON",
                                                   crafted::SchemaEdit("type = 'Table'", "name = '" + table + "'")}),
                      QString());
        openWindow();
        AnsweringBoxes boxes;
        clickImport();
        QVERIFY(!ProgramEnded());
        QCOMPARE(boxes.texts.last(), Done);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QVERIFY(dbtables::IsProgramDatabase(rfix::mainDb(), dbtables::MainDatabase()));
        const QStringList listed = linesOf(keptList());
        const auto isListed = [&listed](const QString& table, const QString& key) {
            return std::any_of(listed.begin(), listed.end(),
                               [&](const QString& line) { return line.startsWith(table + '	' + key + '	'); });
        };
        QStringList problems;
        const auto check = [&](const QString& name, const QStringList& before, const QStringList& after,
                               const QString& listedTable, const std::function<QString(const QString&)>& listedKey) {
            int lost = 0;
            for (const QString& row : before) {
                const qsizetype carried = after.count(row);
                if (carried > 1) problems << name + " stored twice: " + row.left(40);
                if (carried == 1) continue;
                ++lost;
                if (!isListed(listedTable, listedKey(row))) problems << name + " neither carried nor listed: " + row.left(40);
            }
            // The rows the damaged file no longer yields are listed as such, and counted in the box.
            const qsizetype unread = std::count_if(listed.begin(), listed.end(), [&](const QString& line) {
                return line.startsWith(listedTable + '\t') && line.endsWith('\t' + NotRead);
            });
            const QString told = QString::number(unread) + " " +
                                 (unread == 1 ? name.section('|', 0, 0) + " no pudo leerse."
                                              : name.section('|', 1, 1) + " no pudieron leerse.");
            if (unread > 0 && !std::any_of(boxes.texts.begin(), boxes.texts.end(),
                                           [&](const QString& text) { return text.contains(told); }))
                problems << told + " not told";
            return lost;
        };
        // A pet carried under its name marked, another having its name, is carried.
        QStringList petsAfter = rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas FROM Identificacion ORDER BY 1");
        for (QString& row : petsAfter) {
            const QString unmarked = QString(row).remove(QRegularExpression(" \\(\\d+\\)$"));
            if (unmarked != row && !pets.contains(row) && pets.contains(unmarked)) row = unmarked;
        }
        const QStringList notesAfter =
            rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, Historia FROM Historias ORDER BY 1");
        const QStringList daysAfter = rfix::rowsOf(rfix::mainDb(), "SELECT Fecha, Citas FROM Agenda ORDER BY 1");
        const auto key = [](const QString& row) { return row.section('|', 0, 0); };
        const auto day = [](const QString& row) {
            return QDate::fromString(row.section('|', 0, 0).left(10), Qt::ISODate).toString("dd/MM/yyyy");
        };
        const int lost = check("mascota|mascotas", pets, petsAfter, "Identificacion", key) +
                         check("historial|historiales", notes, notesAfter, "Historias", key) +
                         check("día de la agenda|días de la agenda", days, daysAfter, "Agenda", day);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 5).join('\n')));
        for (const QStringList* after : {const_cast<const QStringList*>(&petsAfter), &notesAfter, &daysAfter})
            QCOMPARE(QSet<QString>(after->begin(), after->end()).size(), after->size());
        if (damage == "type") QCOMPARE(lost, 0);
        if (damage == "back")
            QVERIFY2(std::any_of(boxes.texts.begin(), boxes.texts.end(),
                                 [](const QString& text) {
                                     return text.contains("1 mascota con el nombre de otra se guardó aparte como "
                                                          "\"Mascota 5 (2)\".");
                                 }),
                     qPrintable(boxes.texts.join(" / ")));
        if (lost > 0)
            QVERIFY2(std::any_of(boxes.texts.begin(), boxes.texts.end(),
                                 [](const QString& text) { return text.contains("\"MIRVODAT3 no importados.txt\""); }),
                     qPrintable(boxes.texts.join(" / ")));
    }

    // A file the program did not make, however SQLite reads it, is read through the salvage: its
    // stored rows alone come into the new file, no computed value; a file of other tables gives
    // a plain box and stays as it was.
    void filesNotTheProgramsMade_data()
    {
        QTest::addColumn<QStringList>("craft");
        for (const crafted::Craft& craft : crafted::ProgramFileCrafts())
            QTest::newRow(craft.name) << craft.statements;
    }
    void filesNotTheProgramsMade()
    {
        QFETCH(QStringList, craft);
        makeMainDb({pet(3, "Rex"), pet(8, "Luna"), note("5", 3), note("9", 8)});
        QCOMPARE(crafted::Run(rfix::mainDb(), craft), QString());
        const QByteArray old = rfix::digest(rfix::mainDb());
        openWindow();
        AnsweringBoxes boxes;
        {
            crafted::HangGuard guard(120, "the import of a crafted file");
            clickImport();
        }
        QVERIFY(!ProgramEnded());
        if (craft.join(u';').contains(QLatin1String("Clientes"))) {
            QCOMPARE(boxes.texts, QStringList{NotTheProgramsTables});
            QCOMPARE(rfix::digest(rfix::mainDb()), old);
            QVERIFY(!QFile::exists(keptDb()));
            return;
        }
        QCOMPARE(boxes.texts.last(), Done);
        QCOMPARE(rfix::digest(keptDb()), old);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QVERIFY(dbtables::IsProgramDatabase(rfix::mainDb(), dbtables::MainDatabase()));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas, Notas FROM Identificacion ORDER BY 1"),
                 (QStringList{"3|Rex|Null", "8|Luna|Null"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac FROM Historias ORDER BY 1"),
                 (QStringList{"5|3", "9|8"}));
    }

    // The new file gives no number the old one gave: to a pet or note carried, left out, or
    // deleted before (the old file's counters); a note's images and a pet's photo carry it.
    void numbersGivenAreNotGivenAgain_data()
    {
        QTest::addColumn<QStringList>("craft");
        QTest::newRow("read as it is") << QStringList{};
        QTest::newRow("read through the salvage") << QStringList{"CREATE VIEW Otra AS SELECT 1"};
    }
    void numbersGivenAreNotGivenAgain()
    {
        QFETCH(QStringList, craft);
        // Pet 12 and note 15 were the newest once, and were deleted; note 30 is of no pet.
        makeMainDb(QStringList{pet(3, "Rex"), pet(8, "Luna"), note("5", 3), note("9", 8), note("30", 7),
                               "UPDATE sqlite_sequence SET seq = 12 WHERE name = 'Identificacion'",
                               "INSERT INTO sqlite_sequence (name, seq) VALUES ('Historias', 15)"} +
                   craft);
        openWindow();
        AnsweringBoxes boxes;
        clickImport();
        QCOMPARE(boxes.texts.last(), Done);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria FROM Historias ORDER BY 1"),
                 (QStringList{"5", "9"}));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT name, seq FROM sqlite_sequence ORDER BY name"),
                 (QStringList{"Historias|30", "Identificacion|12"}));
    }

    // A file holding SQL of its own is read through the salvage: its stored rows alone, nothing
    // of its own run (an endless view in place of the pets does not hang the import, a huge
    // computed text is not read), and the new file has the program's own tables only.
    void craftedFiles_data()
    {
        QTest::addColumn<QStringList>("craft");
        QTest::addColumn<QStringList>("pets");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("pets an endless view")
            << crafted::TableAsEndlessView("Identificacion", {"IDPac", "Mascotas", "BirthDate", "Sexo", "Especie",
                                                              "Raza", "Color", "Peso", "Propietario", "Domicilio",
                                                              "Tel", "Notas", "ProxCita", "NoDepurable", "Foto",
                                                              "Aviso"})
            << QStringList{} << QStringList{};
        QTest::newRow("notes with a huge computed text")
            << QStringList{"DROP TABLE Historias",
                           "CREATE TABLE Historias (IDHistoria INTEGER, IDPac INTEGER, FechaDeLaHistoria DATETIME, "
                           "HoraDeLaHistoria VARCHAR(5), Historia LONGTEXT, HistoriaT LONGTEXT AS "
                           "(printf('%.*c', 30000000, 'x')), Diagnostico VARCHAR(210), Tratamiento LONGTEXT, "
                           "Imagenes LONGTEXT, NoDepurable BOOLEAN, PrimeraVez BOOLEAN)"}
            << QStringList{"3|Rex", "8|Luna"} << QStringList{"5|3|Nota 5|Null", "9|8|Nota 9|Null"};
    }
    void craftedFiles()
    {
        QFETCH(QStringList, craft);
        QFETCH(QStringList, pets);
        QFETCH(QStringList, notes);
        makeMainDb(QStringList{pet(3, "Rex"), pet(8, "Luna")} + craft + QStringList{note("5", 3), note("9", 8)});
        const QByteArray old = rfix::digest(rfix::mainDb());
        openWindow();
        AnsweringBoxes boxes;
        {
            crafted::HangGuard guard(120, "the import of a crafted file");
            clickImport();
        }
        QCOMPARE(boxes.texts.last(), Done);
        QVERIFY(!ProgramEnded());
        QCOMPARE(rfix::digest(keptDb()), old);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT type, name FROM sqlite_master WHERE type NOT IN ('table', 'index')"),
                 QStringList());
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas FROM Identificacion ORDER BY 1"), pets);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, Historia, HistoriaT FROM Historias ORDER BY 1"),
                 notes);
    }
};
MIRVO_TEST_CLASS(RepairByImportTest)

// The import run alone in a process of its own, in the folder the test names, every box
// answered OK: the process the test kills.
class ImportChildRun : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QByteArray home = qgetenv("RESTAVOTEST_IMPORT_HOME");
        if (home.isEmpty()) QSKIP("only run as the importing process");
        qputenv("MIRVO_HOME", home);
        ResetAppFolder();
        AnsweringBoxes boxes;
        FrmRestavo window;
        window.show();
        window.load();
        RepairByImport(window);
        std::printf("IMPORT-CHILD DONE\n");
        std::fflush(stdout);
    }
};
MIRVO_TEST_CLASS(ImportChildRun)

#include "tst_repairbyimport.moc"
