/*
 * Pins the clock to a chosen moment and compares the short age text made from a birth value, which
 * may be a date, typed text or nothing at all.
 */
#include "core/agetext.h"
#include "platform/sys/clock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QTest>

class AgeTextTest : public QObject {
    Q_OBJECT
private slots:
    // The pinned clock is shared state, so each test ends by replacing it with an invalid
    // date-time.
    void cleanup() { SetClockForTests(QDateTime()); }

    void ages_data()
    {
        QTest::addColumn<QVariant>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        // 15 March to 10 June is 3 months less 5 days, so a month is borrowed and 2 remain. From
        // one year on the days are dropped, and from six years on the months too.
        QTest::newRow("years and months, day borrow") << QVariant(QDate(2020, 3, 15)) << QDate(2024, 6, 10) << "4a2m";
        QTest::newRow("borrow leaves 0 days") << QVariant(QDate(2024, 1, 31)) << QDate(2024, 3, 1) << "1m0d";
        QTest::newRow("borrow of days and months") << QVariant(QDate(2023, 12, 20)) << QDate(2024, 1, 10) << "0m20d";
        QTest::newRow("born today") << QVariant(QDate(2024, 6, 10)) << QDate(2024, 6, 10) << "0m0d";
        QTest::newRow("born tomorrow") << QVariant(QDate(2024, 6, 11)) << QDate(2024, 6, 10) << "0";
        QTest::newRow("exactly 6 years") << QVariant(QDate(2018, 6, 10)) << QDate(2024, 6, 10) << "6a";
        QTest::newRow("5 years 11 months") << QVariant(QDate(2018, 7, 10)) << QDate(2024, 6, 10) << "5a11m";
        QTest::newRow("1 year 0 months") << QVariant(QDate(2023, 6, 10)) << QDate(2024, 6, 10) << "1a0m";
        // A borrowed month counts as 30 days whatever its real length: 1 - 28 + 30 = 3, though
        // only one day has passed.
        QTest::newRow("30-day borrow across February") << QVariant(QDate(2023, 2, 28)) << QDate(2023, 3, 1) << "0m3d";
        QTest::newRow("typed date text") << QVariant(QStringLiteral("15/03/2020")) << QDate(2024, 6, 10) << "4a2m";
        QTest::newRow("two-digit year text") << QVariant(QStringLiteral("1/1/99")) << QDate(2024, 6, 10) << "25a";
        QTest::newRow("not a date") << QVariant(QStringLiteral("perro")) << QDate(2024, 6, 10) << "";
        QTest::newRow("empty box") << QVariant(QString()) << QDate(2024, 6, 10) << "";
        QTest::newRow("no value") << QVariant() << QDate(2024, 6, 10) << "";
    }
    void ages()
    {
        QFETCH(QVariant, birth);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        SetClockForTests(QDateTime(today, QTime(10, 0)));
        QCOMPARE(AgeText(birth), expected); // and no box: the scripted host would fail the test
    }

    void laterTodayIsAfterNow()
    {
        // The time of day counts: a birth at 11:00 is still ahead of a clock at 10:00, so the text
        // is "0" and not "0m0d".
        SetClockForTests(QDateTime(QDate(2024, 6, 10), QTime(10, 0)));
        QCOMPARE(AgeText(QDateTime(QDate(2024, 6, 10), QTime(11, 0))), QStringLiteral("0"));
    }
};

MIRVO_TEST_CLASS(AgeTextTest)
#include "tst_agetext.moc"
