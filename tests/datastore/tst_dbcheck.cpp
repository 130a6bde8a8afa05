// The check of a database copy: a sound file passes; damage anywhere in it, including the
// pages of a long note that counting rows never reads, is refused with 3049.
#include "datastore/dbcheck.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QFile>
#include <QTest>

using mirvotest::VbErrorNumberOf;

namespace {
constexpr int PageSize = 4096;
const QByteArray LongNoteMark = QByteArray("Q").repeated(64);

// A clinical database with a few pets and one note far longer than a page.
void makeSample()
{
    fixtures::makeDatabases();
    dao::DatabasePtr db = fixtures::openMain();
    for (const char* name : {"Rex", "Misi", "Toby"})
        fixtures::addPet(db, QString::fromLatin1(name));
    fixtures::addNote(db, {1, 1, true, QStringLiteral("09:00"), QString(20 * PageSize, QLatin1Char('Q'))});
    fixtures::addNote(db, {2, 2});
    db->Close();
}

// Index of a page of the file that holds only the long note's text (a continuation page).
int longNotePage(const QByteArray& file)
{
    for (int p = 1; (p + 1) * PageSize <= file.size(); ++p)
        if (file.mid(p * PageSize + 4, 64) == LongNoteMark && file.mid((p + 1) * PageSize - 64, 64) == LongNoteMark)
            return p;
    return -1;
}
} // namespace

class DbCheckTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void init()
    {
        ProgramTest::init();
        fixtures::setPaths();
        makeSample();
    }

    void damage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("number");
        QTest::newRow("sound file") << "none" << 0;
        QTest::newRow("page of a long note overwritten") << "note page" << jet::DatabaseDamaged;
        QTest::newRow("cut short") << "truncated" << jet::DatabaseDamaged;
        QTest::newRow("no database at all") << "junk" << jet::DatabaseDamaged;
        QTest::newRow("missing") << "missing" << jet::FileNotFound;
    }
    void damage()
    {
        QFETCH(QString, damage);
        QFETCH(int, number);
        const QString path = Prog().MainDbPath;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        if (damage == "note page") {
            const int page = longNotePage(bytes);
            QVERIFY(page > 0);
            file.seek(qint64(page) * PageSize);
            file.write(QByteArray(PageSize, 'x'));
        } else if (damage == "truncated") {
            file.resize(bytes.size() / 2 / PageSize * PageSize);
        } else if (damage == "junk") {
            file.seek(0);
            file.write(QByteArray(PageSize, 'x'));
        }
        file.close();
        if (damage == "missing") QFile::remove(path);

        QCOMPARE(VbErrorNumberOf([&] { CheckDatabaseFile(path); }), number);
        // The check leaves nothing open: the file can be held exclusively at once.
        if (number != jet::FileNotFound) QVERIFY(dao::OpenDatabases().isEmpty());
    }

    // A copy is checked while the program has the database open.
    void checkWhileOpen()
    {
        dao::DatabasePtr db = fixtures::openMain();
        QCOMPARE(VbErrorNumberOf([&] { CheckDatabaseFile(Prog().MainDbPath); }), 0);
        QVERIFY(db->IsOpen());
        QCOMPARE(db->TableDefs(QStringLiteral("Historias"))->RecordCount(), 2LL);
        db->Close();
        dao::DatabasePtr exclusive = dao::OpenDatabase(Prog().MainDbPath, true);
        QCOMPARE(VbErrorNumberOf([&] { CheckDatabaseFile(Prog().MainDbPath); }), jet::CannotOpen);
    }
};

MIRVO_TEST_CLASS(DbCheckTest)
#include "tst_dbcheck.moc"
