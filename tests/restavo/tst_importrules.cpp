// The values a pet or a note takes into the file rebuilt by the repair by import.
#include "restavo/importrules.h"
#include "support/testmain.h"

#include <QTest>

using namespace restavo;

// Checks, without any database, the rules that turn an old value into the one stored in the
// rebuilt file: a pet's next appointment, a note's day and time, and a diagnosis too long for its
// field. The first two run from tables of cases, where an invalid QVariant stands for Null on
// either side.
class ImportRulesTest : public QObject {
    Q_OBJECT

private slots:
    void nextAppointment_data()
    {
        QTest::addColumn<QVariant>("old");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("null") << QVariant() << QVariant();
        // Empty text and text that is no date both become Null, so no unusable appointment is
        // carried over.
        QTest::newRow("empty") << QVariant(QString("")) << QVariant();
        QTest::newRow("not a date") << QVariant(QString("mañana")) << QVariant();
        QTest::newRow("16 characters kept") << QVariant(QString("05/03/2024 16:30"))
                                            << QVariant(QString("05/03/2024 16:30"));
        QTest::newRow("date alone kept") << QVariant(QString("05/03/2024")) << QVariant(QString("05/03/2024"));
        // This text and the three after it are 14 characters long and are read as day, month,
        // year, then written again with two digits each: 5/3/2024 becomes 05/03/2024.
        QTest::newRow("14, short date") << QVariant(QString("5/3/2024 16:30")) << QVariant(QString("05/03/2024 16:30"));
        QTest::newRow("14, short time") << QVariant(QString("05/03/2024 9:5")) << QVariant(QString("05/03/2024 09:05"));
        QTest::newRow("14, date and blanks") << QVariant(QString("05/03/2024    ")) << QVariant(QString("05/03/2024"));
        // February has no day 31, so the whole value becomes Null rather than moving to a nearby
        // date.
        QTest::newRow("14, impossible day") << QVariant(QString("31/02/2024 9:5")) << QVariant();
    }
    void nextAppointment()
    {
        QFETCH(QVariant, old);
        QFETCH(QVariant, expected);
        QCOMPARE(ImportedNextAppointment(old), expected);
    }

    void noteDate_data()
    {
        QTest::addColumn<QVariant>("oldDate");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<bool>("repaired");
        const QVariant oldTime = QString("10:30");
        QTest::newRow("a day") << QVariant(QDateTime(QDate(2023, 6, 1), QTime(0, 0))) << QDate(2023, 6, 1) << oldTime
                               << false;
        // The 18:45 inside the date is ignored; the note's time comes from its own field, here
        // 10:30.
        QTest::newRow("a day with a time") << QVariant(QDateTime(QDate(2023, 6, 1), QTime(18, 45)))
                                           << QDate(2023, 6, 1) << oldTime << false;
        // 30 December 1899 is the day a zero date value stands for. It is the one repaired case
        // that also resets the time, to 00:00; a Null or unreadable date moves to 1980-01-01 but
        // keeps 10:30.
        QTest::newRow("zero date") << QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << QDate(1980, 1, 1)
                                   << QVariant(QString("00:00")) << true;
        QTest::newRow("null") << QVariant() << QDate(1980, 1, 1) << oldTime << true;
        QTest::newRow("unreadable") << QVariant(QString("ayer")) << QDate(1980, 1, 1) << oldTime << true;
    }
    void noteDate()
    {
        QFETCH(QVariant, oldDate);
        QFETCH(QDate, day);
        QFETCH(QVariant, time);
        QFETCH(bool, repaired);
        const ImportedNoteDate result = ImportNoteDate(oldDate, QString("10:30"));
        QCOMPARE(result.day, day);
        QCOMPARE(result.time, time);
        QCOMPARE(result.repaired, repaired);
    }

    void diagnosisCutToItsField()
    {
        // 210 characters is the limit: 250 are cut to it, exactly 210 pass untouched, and Null
        // stays Null instead of becoming empty text.
        QCOMPARE(ImportedDiagnosis(QString(250, 'x')), QVariant(QString(210, 'x')));
        QCOMPARE(ImportedDiagnosis(QString(210, 'y')), QVariant(QString(210, 'y')));
        QVERIFY(ImportedDiagnosis(QVariant()).isNull());
    }
};
MIRVO_TEST_CLASS(ImportRulesTest)

#include "tst_importrules.moc"
