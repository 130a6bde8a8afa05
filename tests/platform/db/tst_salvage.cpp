// What can still be read of a damaged file: the rows on either side of a bad page, the first
// half of a file cut short, and nothing invented.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "support/damagedfile.h"
#include "support/craftedschema.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <QTest>
#include <sqlite3.h>

namespace {
constexpr int Rows = 2000;
const QString Copy = QStringLiteral("copy.mdb");

// The table as the program defines it, in a new file of the layer.
dao::DatabasePtr createNumbered(const QString& path)
{
    dao::DatabasePtr db = dao::CreateDatabase(path);
    db->Execute(QStringLiteral("CREATE TABLE Numbered (N LONG, Texto MEMO)"));
    db->Execute(QStringLiteral("CREATE UNIQUE INDEX ByN ON Numbered (N)"));
    return db;
}

QString textOf(int n) { return QString(200, QChar('a' + n % 26)); }

// A layer database with one table of `rows` numbered rows, each of some 200 bytes.
QString makeNumbered(int rows = Rows)
{
    const QString path = AppPath(QStringLiteral("numbered.mdb"));
    dao::DatabasePtr db = createNumbered(path);
    db->BeginTrans();
    for (int n = 1; n <= rows; ++n)
        db->Execute(QStringLiteral("INSERT INTO Numbered (N, Texto) VALUES (?, ?)"), 0, {n, textOf(n)});
    db->CommitTrans();
    db->Close();
    return path;
}

// What a damaged file yields, read into a new empty copy of the program's table.
dao::SalvageReport salvage(const QString& path, const dao::SalvageProgress& progress = {})
{
    createNumbered(AppPath(Copy))->Close();
    return dao::SalvageDatabase(path, AppPath(Copy), progress);
}

// Statements straight through SQLite; a single value of the first row of the last.
QVariant raw(const QString& path, const QStringList& statements, const QVariantList& params = {})
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QVariant value;
    for (const QString& sql : statements) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, i + 1, params[i].toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

const QString Table = QStringLiteral("Numbered");

// The page of the table's leaf that holds row n of Rows, with the page size.
std::pair<int, int> leafOf(const QString& path, int n)
{
    const auto [leaves, pageSize] = damage::leavesOf(path, Table);
    // Rows are stored in order over the leaves, about as many on each.
    return {leaves.at(size_t(qint64(n) * qint64(leaves.size()) / Rows)), pageSize};
}

void overwrite(const QString& path, qint64 at, qint64 length)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(at);
    f.write(QByteArray(length, '\x5A'));
}

// Gives the last row of a leaf page the key 0, out of order, as a damaged page can.
void zeroLastKeyOf(const QString& path, int page, int pageSize)
{
    const damage::Cell last = damage::cellsOn(damage::contentOf(path), page, pageSize).back();
    damage::writeAt(path, last.keyAt, damage::varintOf(0, last.keyBytes));
}

// The numbers of the rows of the copy whose text came through whole.
QList<int> numbersIn(const QString& path)
{
    QList<int> numbers;
    dao::DatabasePtr db = dao::OpenDatabase(path);
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT N, Texto FROM Numbered ORDER BY N"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const int n = rs->Value(0).toInt();
        if (rs->Value(1).toString() == textOf(n)) numbers << n;
    }
    db->Close();
    return numbers;
}

// The rows SQLite still reads of a damaged file, asked for one key at a time.
QList<int> readableOneByOne(const QString& path, int rows)
{
    QList<int> numbers;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT N, Texto FROM Numbered WHERE rowid = ?", -1, &st, nullptr);
    for (int key = 1; key <= rows; ++key) {
        sqlite3_bind_int(st, 1, key);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_int(st, 0);
            if (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) == textOf(n)) numbers << n;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return numbers;
}

// Progress that ends a salvage still running after a minute, as one that loops would.
struct Watch {
    QElapsedTimer clock;
    QList<int> percents;
    Watch() { clock.start(); }
    dao::SalvageProgress progress()
    {
        return [this](int percent) {
            percents << percent;
            return !clock.hasExpired(60000);
        };
    }
};
} // namespace

class SalvageTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void aSoundFileIsCopiedWhole()
    {
        const QString path = makeNumbered();
        Watch watch;
        const dao::SalvageReport report = salvage(path, watch.progress());
        QCOMPARE(report.rowsRead, qint64(Rows));
        QVERIFY(!report.unreadableRows);
        QVERIFY(!report.cancelled);
        QCOMPARE(numbersIn(AppPath(Copy)).size(), Rows);
        dao::CheckDatabase(AppPath(Copy));
        QCOMPARE(dao::OpenDatabase(AppPath(Copy))->TableDefs("Numbered")->Indexes().size(), 1);
        // Progress only goes up, and ends at 100.
        QVERIFY(std::is_sorted(watch.percents.begin(), watch.percents.end()));
        QCOMPARE(watch.percents.last(), 100);
    }

    void aStopStopsTheCopy()
    {
        const QString path = makeNumbered();
        int calls = 0;
        const dao::SalvageReport report = salvage(path, [&calls](int) { return ++calls < 2; });
        QVERIFY(report.cancelled);
        QCOMPARE(calls, 2);
        QCOMPARE(numbersIn(AppPath(Copy)), QList<int>());
    }

    void readingGoesOnPastABadPage()
    {
        const QString path = makeNumbered();
        const auto [page, pageSize] = leafOf(path, Rows / 2);
        damage::overwritePage(path, page, pageSize);
        const dao::SalvageReport report = salvage(path);
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath(Copy));
        QCOMPARE(report.rowsRead, qint64(numbers.size() + report.partlyRead.size()));
        // One page's rows are lost, no more; those on either side are all there.
        QVERIFY2(numbers.size() >= Rows - 40 && numbers.size() < Rows, qPrintable(QString::number(numbers.size())));
        QCOMPARE(numbers.first(), 1);
        QCOMPARE(numbers.last(), Rows);
        dao::CheckDatabase(AppPath(Copy));
    }

    // 64 KiB overwritten in the middle: every row SQLite can still read is carried, the first
    // one past the damage too.
    void everyRowThatReadsIsCarried()
    {
        const QString path = makeNumbered();
        const auto [page, pageSize] = leafOf(path, Rows / 2);
        overwrite(path, qint64(page - 1) * pageSize, 64 * 1024);
        const QList<int> readable = readableOneByOne(path, Rows);
        QVERIFY(readable.size() < Rows - 100);
        const dao::SalvageReport report = salvage(path);
        QVERIFY(report.unreadableRows);
        QCOMPARE(numbersIn(AppPath(Copy)), readable);
    }

    // A page that hands back a key out of order (0 after 17) just before a page that cannot be
    // read: the reading does not go back to copy rows again, and it ends.
    void aKeyOutOfOrderDoesNotTurnTheReadingBack()
    {
        const int rows = 100;
        const QString path = makeNumbered(rows);
        const auto [leaves, pageSize] = damage::leavesOf(path, Table);
        QVERIFY(leaves.size() >= 4);
        zeroLastKeyOf(path, leaves[0], pageSize);
        damage::overwritePage(path, leaves[1], pageSize);
        Watch watch;
        const dao::SalvageReport report = salvage(path, watch.progress());
        QVERIFY2(!report.cancelled, "the salvage did not end");
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath(Copy));
        QCOMPARE(report.rowsRead, qint64(numbers.size() + report.partlyRead.size()));
        QCOMPARE(QSet<int>(numbers.begin(), numbers.end()).size(), numbers.size());
        QCOMPARE(numbers.first(), 1);
        QCOMPARE(numbers.last(), rows);
        QVERIFY2(numbers.size() > rows / 2, qPrintable(QString::number(numbers.size())));
    }

    // Statements stored after a table's or an index's text in the damaged file never run: no
    // file is attached and written, and the copy has the program's own definitions.
    void nothingStoredInTheFileRuns()
    {
        const QString path = makeNumbered(10);
        const QString proof = AppPath(QStringLiteral("proof.db"));
        const QString extra = QStringLiteral("; ATTACH '%1' AS p; CREATE TABLE p.proof(a); INSERT INTO p.proof "
                                             "VALUES ('written')").arg(proof);
        raw(path, {QStringLiteral("PRAGMA writable_schema = ON"),
                   QStringLiteral("UPDATE sqlite_master SET sql = sql || ? WHERE name IN ('Numbered', 'ByN')")},
            {extra});
        QVERIFY(raw(path, {QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%ATTACH%'")}).toInt() == 2);
        const dao::SalvageReport report = salvage(path);
        QVERIFY(!QFile::exists(proof));
        QCOMPARE(report.rowsRead, qint64(10));
        QCOMPARE(numbersIn(AppPath(Copy)).size(), 10);
        QCOMPARE(raw(AppPath(Copy), {QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%ATTACH%'")}).toInt(), 0);
    }

    // The table found by any name its schema row still gives, or by its fields; a field whose
    // name is damaged by its place and type. A table not found at all is said.
    void tablesAndFieldsFoundThroughDamagedNames_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("rows");
        const QString names = QStringLiteral("UPDATE sqlite_master SET %1 WHERE name = 'Numbered'");
        QTest::newRow("name") << names.arg("name = 'Nwmbered'") << 10;
        QTest::newRow("table's name") << names.arg("tbl_name = 'Nwmbered'") << 10;
        QTest::newRow("name in the definition") << names.arg("sql = replace(sql, 'Numbered', 'Nwmbered')") << 10;
        QTest::newRow("every name")
            << names.arg("name = 'Nwmbered', tbl_name = 'Nwmbered', sql = replace(sql, 'Numbered', 'Nwmbered')")
            << 10;
        QTest::newRow("type") << names.arg("type = 'tabme'") << 10;
        QTest::newRow("a field's name") << names.arg("sql = replace(sql, 'N LONG', 'M LONG')") << 10;
        QTest::newRow("gone") << QStringLiteral("DELETE FROM sqlite_master WHERE tbl_name = 'Numbered'") << 0;
    }
    void tablesAndFieldsFoundThroughDamagedNames()
    {
        QFETCH(QString, damage);
        QFETCH(int, rows);
        const QString path = makeNumbered(10);
        raw(path, {QStringLiteral("PRAGMA writable_schema = ON"), damage});
        const dao::SalvageReport report = salvage(path);
        QCOMPARE(numbersIn(AppPath(Copy)).size(), rows);
        QCOMPARE(report.rowsRead, qint64(rows));
        QCOMPARE(report.unreadableRows, rows == 0);
    }

    // A row whose key runs ahead of its neighbours (the row of 5 read as 17): the rows below
    // it are all carried.
    void aKeyRunningAheadHidesNoRow()
    {
        const QString path = makeNumbered(100);
        damage::setKey(path, Table, 5, 17);
        salvage(path);
        const QList<int> numbers = numbersIn(AppPath(Copy));
        for (int n = 6; n <= 16; ++n)
            QVERIFY2(numbers.contains(n), qPrintable(QString::number(n)));
        QVERIFY2(numbers.size() >= 98, qPrintable(QString::number(numbers.size())));
    }

    // The rows of one page come after those of the next (their places swapped in the page
    // above them): both pages' rows are carried.
    void rowsOutOfOrderAreCarried()
    {
        const QString path = makeNumbered(100);
        damage::swapChildren(path, Table, 1, 2);
        const dao::SalvageReport report = salvage(path);
        QCOMPARE(report.rowsRead, qint64(100));
        QCOMPARE(numbersIn(AppPath(Copy)).size(), 100);
    }

    // The last row before an unreadable page comes back with a key well ahead and a key field
    // of the wrong type: the readable rows below that key, past the bad page, are carried.
    void aKeyOfTheWrongTypeHidesNoRow()
    {
        const QString path = makeNumbered(100);
        const auto [leaves, pageSize] = damage::leavesOf(path, Table);
        QVERIFY(leaves.size() >= 4);
        const QByteArray file = damage::contentOf(path);
        const qint64 last = damage::cellsOn(file, leaves[0], pageSize).back().key;
        const std::vector<damage::Cell> third = damage::cellsOn(file, leaves[2], pageSize);
        const qint64 ahead = third[third.size() / 2].key;
        damage::setFieldType(path, Table, last, 0, 15); // N read as text
        damage::setKey(path, Table, last, ahead);
        damage::overwritePage(path, leaves[1], pageSize);
        const dao::SalvageReport report = salvage(path);
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath(Copy));
        for (const damage::Cell& cell : third)
            QVERIFY2(numbers.contains(int(cell.key)), qPrintable(QString::number(cell.key)));
    }

    // A row whose last field runs past the record's end: carried with the fields that read, the
    // other left empty, and told.
    void aRowWithAnUnreadableFieldKeepsTheOthers()
    {
        const QString path = makeNumbered(30);
        damage::setFieldType(path, Table, 20, 1, 541); // Texto of 264 bytes
        const dao::SalvageReport report = salvage(path);
        QCOMPARE(report.rowsRead, qint64(30));
        QCOMPARE(numbersIn(AppPath(Copy)).size(), 29);
        QCOMPARE(raw(AppPath(Copy), {QStringLiteral("SELECT N || '|' || ifnull(Texto, 'Null') FROM Numbered WHERE N "
                                                    "= 20")}),
                 QVariant(QStringLiteral("20|Null")));
        QCOMPARE(report.partlyRead.size(), 1);
        QCOMPARE(report.partlyRead[0].table, QStringLiteral("Numbered"));
        QCOMPARE(report.partlyRead[0].unreadFields, QStringList{"Texto"});
        QCOMPARE(report.partlyRead[0].values.value("N").toInt(), 20);
    }

    // A Null where the program's field may not be Null: the row is carried with the field's
    // default, and told.
    void aNullWhereNoneMayBeIsFilledAndTold()
    {
        const QString path = makeNumbered(3);
        raw(path, {QStringLiteral("UPDATE Numbered SET N = NULL WHERE N = 2")});
        const QString required = AppPath(QStringLiteral("required.mdb"));
        dao::DatabasePtr copy = dao::CreateDatabase(required);
        copy->Execute(QStringLiteral("CREATE TABLE Numbered (N LONG NOT NULL, Texto MEMO)"));
        copy->Close();
        const dao::SalvageReport report = dao::SalvageDatabase(path, required);
        QCOMPARE(report.rowsRead, qint64(3));
        QCOMPARE(raw(required, {QStringLiteral("SELECT group_concat(N) FROM Numbered")}), QVariant(QStringLiteral("1,0,3")));
        QCOMPARE(report.partlyRead.size(), 1);
        QCOMPARE(report.partlyRead[0].unreadFields, QStringList{"N"});
        QCOMPARE(report.partlyRead[0].values.value("Texto").toString(), textOf(2));
    }

    // Only stored columns are read: a column the file computes (a huge text here) stays Null in
    // the copy, and a view in place of the table is not read at all, endless as it is.
    void onlyStoredColumnsAreRead_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("rows");
        QTest::newRow("computed when read") << "Texto AS (printf('%.*c', 30000000, 'x'))" << 3;
        QTest::newRow("computed when written") << "Texto TEXT GENERATED ALWAYS AS (printf('%.*c', 3000000, 'x')) STORED"
                                               << 3;
    }
    void onlyStoredColumnsAreRead()
    {
        QFETCH(QString, texto);
        QFETCH(int, rows);
        const QString path = AppPath(QStringLiteral("crafted.mdb"));
        QCOMPARE(crafted::Run(path, {"CREATE TABLE Numbered (N INTEGER, " + texto + ")",
                                     "INSERT INTO Numbered (N) VALUES (1), (2), (3)"}),
                 QString());
        crafted::HangGuard guard(60, "salvage of computed columns");
        const dao::SalvageReport report = salvage(path);
        QCOMPARE(report.rowsRead, qint64(rows));
        QCOMPARE(raw(AppPath(Copy), {"SELECT count(*) FROM Numbered"}).toInt(), rows);
        QCOMPARE(raw(AppPath(Copy), {"SELECT count(*) FROM Numbered WHERE Texto IS NOT NULL"}).toInt(), 0);
    }
    void aViewInPlaceOfTheTableIsNotRead()
    {
        const QString path = makeNumbered(10);
        QCOMPARE(crafted::Run(path, crafted::TableAsEndlessView("Numbered", {"N", "Texto"})), QString());
        crafted::HangGuard guard(60, "salvage of an endless view");
        salvage(path);
        QCOMPARE(numbersIn(AppPath(Copy)).size(), 0);
    }

    void aFileCutShortGivesItsFirstPart()
    {
        const QString path = makeNumbered();
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
        const dao::SalvageReport report = salvage(path);
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath(Copy));
        QVERIFY2(numbers.size() > Rows / 4 && numbers.size() < Rows, qPrintable(QString::number(numbers.size())));
        QCOMPARE(numbers.first(), 1);
    }

    void noDatabaseAtAll()
    {
        QFile f(AppPath("junk.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        f.close();
        try {
            salvage(AppPath("junk.mdb"));
            QFAIL("no error");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), jet::DatabaseDamaged);
        }
    }
};
MIRVO_TEST_CLASS(SalvageTest)

#include "tst_salvage.moc"
