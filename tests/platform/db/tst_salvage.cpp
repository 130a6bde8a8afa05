// What can still be read of a damaged file: the rows on either side of a bad page, the first
// half of a file cut short, and nothing invented.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace {
constexpr int Rows = 2000;

// A layer database with one table of Rows numbered rows, each of some 200 bytes.
QString makeNumbered()
{
    const QString path = AppPath(QStringLiteral("numbered.mdb"));
    dao::DatabasePtr db = dao::CreateDatabase(path);
    db->Execute(QStringLiteral("CREATE TABLE Numbered (N LONG, Texto MEMO)"));
    db->Execute(QStringLiteral("CREATE UNIQUE INDEX ByN ON Numbered (N)"));
    db->BeginTrans();
    for (int n = 1; n <= Rows; ++n)
        db->Execute(QStringLiteral("INSERT INTO Numbered (N, Texto) VALUES (?, ?)"), 0, {n, QString(200, QChar('a' + n % 26))});
    db->CommitTrans();
    db->Close();
    return path;
}

// The page of the table's leaf that holds row n, with the page size.
std::pair<int, int> leafOf(const QString& path, int n)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name = 'Numbered' "
                       "AND pagetype = 'leaf' ORDER BY pageno",
                       -1, &st, nullptr);
    std::vector<int> leaves;
    int pageSize = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        leaves.push_back(sqlite3_column_int(st, 0));
        pageSize = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Rows are stored in order over the leaves, about as many on each.
    return {leaves.at(size_t(qint64(n) * qint64(leaves.size()) / Rows)), pageSize};
}

void overwritePage(const QString& path, int page, int pageSize)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(qint64(page - 1) * pageSize);
    f.write(QByteArray(pageSize, '\x5A'));
}

QList<int> numbersIn(const QString& path)
{
    QList<int> numbers;
    dao::DatabasePtr db = dao::OpenDatabase(path);
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT N, Texto FROM Numbered ORDER BY N"));
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const int n = rs->Value(0).toInt();
        if (rs->Value(1).toString() == QString(200, QChar('a' + n % 26))) numbers << n;
    }
    db->Close();
    return numbers;
}
} // namespace

class SalvageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { mirvotest::freshProgramFolder(); }
    void cleanup() { dao::CloseAllDAO(); }

    void aSoundFileIsCopiedWhole()
    {
        const QString path = makeNumbered();
        const dao::SalvageReport report = dao::SalvageDatabase(path, AppPath("copy.mdb"));
        QCOMPARE(report.rowsRead, qint64(Rows));
        QVERIFY(!report.unreadableRows);
        QCOMPARE(numbersIn(AppPath("copy.mdb")).size(), Rows);
        dao::CheckDatabase(AppPath("copy.mdb"));
        QCOMPARE(dao::OpenDatabase(AppPath("copy.mdb"))->TableDefs("Numbered")->Indexes().size(), 1);
    }

    void readingGoesOnPastABadPage()
    {
        const QString path = makeNumbered();
        const auto [page, pageSize] = leafOf(path, Rows / 2);
        overwritePage(path, page, pageSize);
        const dao::SalvageReport report = dao::SalvageDatabase(path, AppPath("copy.mdb"));
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath("copy.mdb"));
        QCOMPARE(report.rowsRead, qint64(numbers.size()));
        // One page's rows are lost, no more; those on either side are all there.
        QVERIFY2(numbers.size() >= Rows - 40 && numbers.size() < Rows, qPrintable(QString::number(numbers.size())));
        QCOMPARE(numbers.first(), 1);
        QCOMPARE(numbers.last(), Rows);
        dao::CheckDatabase(AppPath("copy.mdb"));
    }

    void aFileCutShortGivesItsFirstPart()
    {
        const QString path = makeNumbered();
        QFile f(path);
        QVERIFY(f.resize(f.size() / 2));
        const dao::SalvageReport report = dao::SalvageDatabase(path, AppPath("copy.mdb"));
        QVERIFY(report.unreadableRows);
        const QList<int> numbers = numbersIn(AppPath("copy.mdb"));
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
            dao::SalvageDatabase(AppPath("junk.mdb"), AppPath("copy.mdb"));
            QFAIL("no error");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), jet::DatabaseDamaged);
        }
    }
};
MIRVO_TEST_CLASS(SalvageTest)

#include "tst_salvage.moc"
