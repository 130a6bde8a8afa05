/*
 * Builds the databases Restavo's tests run on, reads them back as row lists, damages them at file
 * level and opens them from a second process. makeDatabases comes first, since the damaging
 * helpers work on files already there. The second process is this same test program started again:
 * OtherProcess passes it path and mode in environment variables, and OtherProcessRun answers with
 * one marked line on standard output. In "hold" mode it then idles until its standard input
 * closes.
 */
#include "fixtures.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/sys/appfolder.h"
#include "support/clinicrows.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace rfix {

QString mainDb() { return AppFolder() + QStringLiteral("MIRVODAT.MDB"); }
QString drugDb() { return AppFolder() + QStringLiteral("FARMACOS.MDB"); }

qint64 addPet(const dao::DatabasePtr& db, const QVariant& name) { return mirvotest::addPetRow(db, name); }

void addNote(const dao::DatabasePtr& db, const Note& note)
{
    mirvotest::addNoteRow(db, note.id, note.pet, note.time, note.text);
}

void makeDatabases(int pets)
{
    Prog().MainDbPath = mainDb();
    Prog().FarmacosDbPath = drugDb();
    EnsureDatabases();
    // Put back to false so that the code under test starts as if the databases had been there
    // already.
    Prog().NewDbCreated = false;
    dao::DatabasePtr db = dao::OpenDatabase(mainDb());
    db->BeginTrans();
    for (int i = 1; i <= pets; ++i) {
        const qint64 id = addPet(db, QStringLiteral("Mascota %1").arg(i));
        // The note goes to the id addPet returned; its time and text keep the defaults of Note.
        addNote(db, {i, id});
    }
    db->CommitTrans();
    db->Close();
    dao::DatabasePtr drugs = dao::OpenDatabase(drugDb());
    drugs->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, NombreGenerico) VALUES ('Amoxil', "
                                  "'Amoxicilina')"));
    drugs->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, NombreGenerico) VALUES ('Dolex', "
                                  "'Paracetamol')"));
    drugs->Close();
}

void looseNoteKeys()
{
    dao::DatabasePtr db = dao::OpenDatabase(mainDb());
    // This drops the rows too, so notes have to be added again afterwards. In the new table IDPac
    // may be null.
    db->DeleteTableDef(QStringLiteral("Historias"));
    db->Execute(QStringLiteral("CREATE TABLE Historias (IDHistoria LONG NOT NULL PRIMARY KEY, IDPac LONG, "
                               "FechaDeLaHistoria DATETIME, HoraDeLaHistoria TEXT(5), Historia MEMO)"));
    db->Close();
}

QStringList contentOf(const QString& path)
{
    // Chosen by the file name alone: any other ending, MIRVODAT.CPY for one, is read as pets and
    // notes.
    if (path.endsWith(QLatin1String("FARMACOS.MDB")))
        return rowsOf(path, QStringLiteral("SELECT NombreComercial, NombreGenerico FROM Farmacos"));
    return rowsOf(path, QStringLiteral("SELECT IDPac, Mascotas FROM Identificacion")) +
           rowsOf(path, QStringLiteral("SELECT IDHistoria, IDPac, HoraDeLaHistoria, Historia FROM Historias"));
}

bool soundDatabase(const QString& path)
{
    try {
        dao::CheckDatabase(path);
        return true;
    } catch (const VbError&) {
        return false;
    }
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

void execRaw(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const QString& sql : statements) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied before SQLite's buffer is freed, and the connection is closed
            // before QFAIL returns from here.
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            sqlite3_close(db);
            QFAIL(qPrintable(sql + ": " + text));
        }
    }
    sqlite3_close(db);
}

void damageNotesTable(const QString& path)
{
    int rootPage = 0, pageSize = 0;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE type = 'table' AND name = 'Historias'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        rootPage = sqlite3_column_int(st, 0);
        pageSize = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // rootPage stays 0 when the table is not found, and page 1 holds SQLite's header and schema.
    QVERIFY2(rootPage > 1, "no notes table");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Pages count from 1: root page 5 with 4096-byte pages starts at 4 * 4096 = 16384. The whole
    // page is overwritten, its header included.
    f.seek(qint64(rootPage - 1) * pageSize);
    f.write(QByteArray(pageSize, '\xA5'));
}

void damagePageHolding(const QString& path, const QByteArray& marker)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray bytes = f.readAll();
    // SQLite keeps the page size big-endian at offset 16 of the file: bytes 0x10 0x00 give 4096.
    const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
    const qsizetype at = bytes.indexOf(marker);
    QVERIFY2(at >= 0 && bytes.indexOf(marker, at + 1) < 0, "the marker is not in one place");
    // Integer division rounds down to the page start: a marker at 9000 with 4096-byte pages gives
    // 2 * 4096 = 8192.
    f.seek(at / pageSize * pageSize);
    f.write(QByteArray(pageSize, '\xA5'));
}

void cutInHalf(const QString& path)
{
    QFile f(path);
    QVERIFY(f.resize(f.size() / 2));
}

bool OtherProcess::start(const QString& path, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RESTAVOTEST_DB"), path);
    env.insert(QStringLiteral("RESTAVOTEST_MODE"), mode);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("OtherProcessRun")});
    // The answer may come in pieces and among the test framework's own output, so everything read
    // is gathered and searched again. The limit of ten seconds applies to each wait, not to the
    // whole.
    while (m_process.waitForReadyRead(10000)) {
        m_seen += m_process.readAll();
        if (m_seen.contains("RESTAVO-CHILD ")) return true;
    }
    qWarning("the other process did not answer: %s", m_seen.constData());
    return false;
}

std::unique_ptr<OtherProcess> OtherProcess::holdingOpen(const QString& path)
{
    auto other = std::unique_ptr<OtherProcess>(new OtherProcess);
    other->m_ok = other->start(path, QStringLiteral("hold")) && other->m_seen.contains("RESTAVO-CHILD 0");
    return other;
}

int OtherProcess::openError(const QString& path)
{
    OtherProcess other;
    if (!other.start(path, QStringLiteral("open"))) return -1;
    const int at = other.m_seen.indexOf("RESTAVO-CHILD ");
    // 14 is the length of the marker with its space; "RESTAVO-CHILD 3356" followed by more lines
    // gives 3356.
    return other.m_seen.mid(at + 14).trimmed().split('\n').first().toInt();
}

OtherProcess::~OtherProcess()
{
    // End of input is what lets a holding child leave its read loop and close the database; kill
    // is for one that has not ended after ten seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) m_process.kill();
    m_process.waitForFinished(2000);
}

} // namespace rfix

// The other process itself: opens the database shared, as Mirvo's start does, and either stays
// idle with it open until its standard input closes ("hold") or closes it at once ("open").
class OtherProcessRun : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QString path = qEnvironmentVariable("RESTAVOTEST_DB");
        // In an ordinary run of the test program the variable is not set, and this class does
        // nothing.
        if (path.isEmpty()) QSKIP("only run as the other process");
        dao::DatabasePtr db;
        int error = 0;
        try {
            db = dao::OpenDatabase(path);
            db->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion"), dao::dbOpenDynaset)->Close();
        } catch (const VbError& e) {
            error = e.number();
        }
        std::printf("RESTAVO-CHILD %d\n", error);
        // Standard output is a pipe here and so buffered: without the flush the parent would wait
        // while this process idles.
        std::fflush(stdout);
        if (error != 0 || qEnvironmentVariable("RESTAVOTEST_MODE") != QLatin1String("hold")) return;
        char c;
        // Input is read and dropped; read gives 0 once the parent closes its end.
        while (::read(0, &c, 1) > 0) {
        }
        db->Close();
    }
};
MIRVO_TEST_CLASS(OtherProcessRun)

#include "fixtures.moc"
