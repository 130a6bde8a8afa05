// Queries with bound values: their Jet text form, and Format over stored dates.
#include "dbfixture.h"
#include "platform/db/sqlquery.h"
#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

// Checks two things: the text a query with bound values turns into, which needs no database, and a
// pattern search over formatted dates, run on a sample database in the test's folder.
class SqlQueryTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QString m_folder;

private slots:
    // Qt Test runs this before each test function and each data row. It takes the place of the
    // base class's slot, so the base is called by hand, and first, before the folder is asked for.
    void init()
    {
        FreshFolderTest::init();
        m_folder = AppFolder();
    }

    void jetText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("expected");
        // The value's own quote is doubled, or it would end the literal after the O.
        QTest::newRow("text with a quote") << "Propietario LIKE ?" << QVariantList{"*O'Brien*"}
                                           << "Propietario LIKE '*O''Brien*'";
        // Dates are written month first between # signs, and the two spaces before the second AND
        // stay two.
        QTest::newRow("dates, blanks kept")
            << " AND BirthDate Between ? AND ?  AND Sexo='H'" << QVariantList{QDate(2018, 3, 16), QDate(2022, 3, 15)}
            << " AND BirthDate Between #03/16/2018# AND #03/15/2022#  AND Sexo='H'";
        // Only the three ? outside brackets and quotes take a value, in order: 5, true as True,
        // and the empty QVariant as Null.
        QTest::newRow("? inside literals and names is no placeholder")
            << "[a?] = '?' AND N = ? AND B = ? AND X = ?" << QVariantList{5, true, QVariant()}
            << "[a?] = '?' AND N = 5 AND B = True AND X = Null";
    }
    void jetText()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(QString, expected);
        QCOMPARE(dao::SqlQuery(sql, values).JetText(), expected);
    }

    void joinedPiecesKeepTheirValues()
    {
        // Values match placeholders by position, so joining must append them in the order of the
        // pieces; the last piece is plain text and adds none.
        const dao::SqlQuery q = dao::SqlQuery("SELECT * FROM T WHERE A LIKE ?", {"x*"}) +
                                dao::SqlQuery(" AND B Between ? AND ?", {1, 2}) + u" ORDER BY A";
        QCOMPARE(q.sql, QStringLiteral("SELECT * FROM T WHERE A LIKE ? AND B Between ? AND ? ORDER BY A"));
        QCOMPARE(q.values, (QVariantList{"x*", 1, 2}));
    }

    // Jet compares a date with LIKE through its short date text: Format gives it.
    void formatOfStoredDates()
    {
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(m_folder + "f.mdb");
            db->Execute("INSERT INTO Pets (Mascotas, BirthDate) VALUES ('Rex', #03/15/2018#)");
            db->Execute("INSERT INTO Pets (Mascotas, BirthDate) VALUES ('Luna', #11/02/2020#)");
            db->Execute("INSERT INTO Pets (Mascotas) VALUES ('Sin')");
            auto names = [&](const QString& pattern) {
                dao::RecordsetPtr rs =
                    db->OpenRecordset("SELECT Mascotas FROM Pets WHERE Format(BirthDate,'dd/mm/yyyy') LIKE ?",
                                      dao::dbOpenSnapshot, 0, {pattern});
                QStringList out;
                for (; !rs->IsEOF(); rs->MoveNext())
                    out << rs->Value(0).toString();
                return out;
            };
            QCOMPARE(names("*2018*"), QStringList{"Rex"});
            QCOMPARE(names("15/03*"), QStringList{"Rex"});
            QCOMPARE(names("*/11/*"), QStringList{"Luna"});
            dao::RecordsetPtr rs = db->OpenRecordset(
                "SELECT Format(BirthDate,'dd/mm/yyyy') AS F FROM Pets WHERE Mascotas = 'Sin'", dao::dbOpenSnapshot);
            QVERIFY(dao::IsNull(rs->Value(0)));
        })
    }
};

MIRVO_TEST_CLASS(SqlQueryTest)
#include "tst_sqlquery.moc"
