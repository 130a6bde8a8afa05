/*
 * Runs the VB-style conversions of dates, times, numbers, Booleans and formatted text over tables
 * of input and expected result. Each _data function fills the rows that the function of the same
 * name fetches by column name, so the names must agree in both. Conversions that refuse their
 * input throw a VbError, which errorOf turns into a number to compare. Times and Val work
 * otherwise: the one answers with an empty optional, the other with 0.
 */
#include "platform/sys/clock.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "support/testmain.h"

#include <QTest>

namespace {
// The VB error number a call raises, or 0.
template <class F> int errorOf(F&& call)
{
    // Only VbError is caught; another exception goes on to the caller and is not mistaken for an
    // expected error.
    try {
        call();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}
} // namespace

class VbConvTest : public QObject {
    Q_OBJECT
private slots:
    // Fixes today as 10 June 2024. The row "5/3", typed without a year, takes 2024 from it and
    // would otherwise change with the calendar.
    void init() { SetClockForTests(QDateTime(QDate(2024, 6, 10), QTime(9, 0))); }

    void typedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: no date
        // Hour and minute default to 0, so a date typed without a time is expected at midnight.
        const auto d = [](int y, int m, int day, int h = 0, int min = 0) {
            return QDateTime(QDate(y, m, day), QTime(h, min));
        };
        QTest::newRow("dd/mm/yyyy") << "05/03/2024" << d(2024, 3, 5);
        QTest::newRow("d/m/yyyy") << "5/3/2024" << d(2024, 3, 5);
        QTest::newRow("day first, never month first") << "01/12/2024" << d(2024, 12, 1);
        QTest::newRow("blanks around") << "  5/3/2024 " << d(2024, 3, 5);
        QTest::newRow("dashes") << "5-3-2024" << d(2024, 3, 5);
        QTest::newRow("dots") << "5.3.2024" << d(2024, 3, 5);
        // Two-digit years split between 29 and 30: 00 to 29 fall in the 2000s and 30 to 99 in the
        // 1900s, so 29 gives 2029 and 30 gives 1930. A single digit follows the same rule, 7
        // giving 2007.
        QTest::newRow("two-digit year 00") << "5/3/00" << d(2000, 3, 5);
        QTest::newRow("two-digit year 29") << "5/3/29" << d(2029, 3, 5);
        QTest::newRow("two-digit year 30") << "5/3/30" << d(1930, 3, 5);
        QTest::newRow("two-digit year 99") << "5/3/99" << d(1999, 3, 5);
        QTest::newRow("one-digit year") << "5/3/7" << d(2007, 3, 5);
        QTest::newRow("day and month take this year") << "5/3" << d(2024, 3, 5);
        QTest::newRow("with time") << "05/03/2024 16:30" << d(2024, 3, 5, 16, 30);
        QTest::newRow("29 February leap year") << "29/02/2024" << d(2024, 2, 29);
        QTest::newRow("29 February other year") << "29/02/2023" << QDateTime();
        QTest::newRow("31 February") << "31/02/2024" << QDateTime();
        // Read as day 12 of month 13 and refused. The parts are not swapped to save the date as 13
        // December.
        QTest::newRow("month 13 is not read month first") << "12/13/2024" << QDateTime();
        QTest::newRow("month 25") << "13/25/2020" << QDateTime();
        QTest::newRow("day 0") << "0/3/2024" << QDateTime();
        // A year may have one, two or four digits here, but "099" is refused and not read as 99.
        QTest::newRow("year 99 of three digits") << "5/3/099" << QDateTime();
        // Slash, dash and dot each work, but the same one has to be used throughout.
        QTest::newRow("mixed separators") << "5/3-2024" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("word") << "hoy" << QDateTime();
        QTest::newRow("number alone") << "16" << QDateTime();
        QTest::newRow("bad time after date") << "5/3/2024 25:00" << QDateTime();
        // A time without a date is still a valid date value: its day is the fixed TimeOnlyDate().
        QTest::newRow("time alone") << "16:30" << QDateTime(vbconv::TimeOnlyDate(), QTime(16, 30));
    }
    void typedDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // IsDate and CDate have to agree: what the first accepts the second converts, and what it
        // refuses raises TypeMismatch. Code may thus ask IsDate first and then convert.
        QCOMPARE(IsDate(text), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(CDate(text), expected);
        } else {
            QCOMPARE(errorOf([&] { CDate(text); }), vberr::TypeMismatch);
        }
    }

    void dateValues()
    {
        QVERIFY(IsDate(QDate(2024, 1, 2)));
        QVERIFY(IsDate(QDateTime(QDate(2024, 1, 2), QTime(3, 4))));
        QVERIFY(!IsDate(QVariant()));
        QVERIFY(!IsDate(QDate()));
        // Numbers are not taken as dates, whole or with a fraction.
        QVERIFY(!IsDate(5));
        QVERIFY(!IsDate(5.5));
        QCOMPARE(CDate(QDate(2024, 1, 2)), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
        QCOMPARE(errorOf([] { CDate(QVariant()); }), vberr::TypeMismatch);
    }

    void typedTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("16:30") << "16:30" << QTime(16, 30);
        QTest::newRow("9:5") << "9:5" << QTime(9, 5);
        QTest::newRow("seconds") << "16:30:15" << QTime(16, 30, 15);
        QTest::newRow("4:30 PM") << "4:30 PM" << QTime(16, 30);
        QTest::newRow("4:30 pm") << "4:30 pm" << QTime(16, 30);
        QTest::newRow("4:30 p.m.") << "4:30 p.m." << QTime(16, 30);
        QTest::newRow("4 PM") << "4 PM" << QTime(16, 0);
        // Hour 12 is the special case of the 12-hour clock: 12:15 AM is 0:15 and 12:15 PM stays
        // 12:15, while other PM hours add 12, as 4:30 PM gives 16:30.
        QTest::newRow("12:15 AM") << "12:15 AM" << QTime(0, 15);
        QTest::newRow("12:15 PM") << "12:15 PM" << QTime(12, 15);
        QTest::newRow("0:00") << "0:00" << QTime(0, 0);
        // An invalid QTime as the expected value means that the text must be refused. Hours end at
        // 23 and minutes at 59, and an hour of 13 cannot go with PM.
        QTest::newRow("24:00") << "24:00" << QTime();
        QTest::newRow("minutes 60") << "10:60" << QTime();
        QTest::newRow("13 PM") << "13:00 PM" << QTime();
        // An hour alone counts only with AM or PM: "4 PM" above is a time, "16" is not.
        QTest::newRow("hour alone") << "16" << QTime();
        QTest::newRow("letters") << "las 4" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void typedTimes()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        const auto parsed = ParseTimeText(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) QCOMPARE(*parsed, expected);
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Day, month, hour, minute and second are all below 10 and all different, so a missing
        // zero or two parts exchanged show in the result.
        const QDateTime m(QDate(2024, 6, 5), QTime(9, 7, 3));
        QTest::newRow("dd/mm/yyyy") << QVariant(m) << "dd/mm/yyyy"
                                    << "05/06/2024";
        QTest::newRow("d/m/yy") << QVariant(m) << "d/m/yy"
                                << "5/6/24";
        // "mm" after an hour means minutes, giving 07; elsewhere it means the month, which would
        // give 06. The date and time row below uses both meanings in one pattern.
        QTest::newRow("hh:mm") << QVariant(m) << "hh:mm"
                               << "09:07";
        QTest::newRow("h:mm") << QVariant(m) << "h:mm"
                              << "9:07";
        QTest::newRow("hh:nn:ss") << QVariant(m) << "hh:nn:ss"
                                  << "09:07:03";
        QTest::newRow("date and time") << QVariant(m) << "dd/mm/yyyy hh:mm"
                                       << "05/06/2024 09:07";
        QTest::newRow("dd/mmmm/yyyy") << QVariant(m) << "dd/mmmm/yyyy"
                                      << "05/junio/2024";
        QTest::newRow("dd/mmm/yyyy") << QVariant(m) << "dd/mmm/yyyy"
                                     << "05/jun/2024";
        // Three letters, "sep" and not "sept", in lower case like the full month names.
        QTest::newRow("September abbreviated") << QVariant(QDate(2024, 9, 1)) << "dd/mmm/yyyy"
                                               << "01/sep/2024";
        QTest::newRow("SQL mm/dd/yyyy") << QVariant(m) << "mm/dd/yyyy"
                                        << "06/05/2024";
        // The "#" marks pass through as they are, and the month comes first: 1 December gives
        // 12/01.
        QTest::newRow("SQL literal") << QVariant(QDate(2024, 12, 1)) << "#mm/dd/yyyy#"
                                     << "#12/01/2024#";
        QTest::newRow("day names") << QVariant(m) << "dddd dd"
                                   << "miércoles 05";
        // AM/PM in the pattern also changes what "h" gives: hour 16 comes out as 4.
        QTest::newRow("AM/PM") << QVariant(QTime(16, 30)) << "h:mm AM/PM"
                               << "4:30 PM";
        // Quoted text is copied without its quotes and its letters are not codes; only the "d"
        // outside becomes the day, 5.
        QTest::newRow("quoted text") << QVariant(m) << "\"día\" d"
                                     << "día 5";
        // Text that reads as a date is converted first, day before month, and then formatted. Text
        // that does not, as "abc" below, comes back unchanged and raises nothing.
        QTest::newRow("date text") << QVariant(QStringLiteral("5/6/2024")) << "dd/mm/yyyy"
                                   << "05/06/2024";
        QTest::newRow("time of a date") << QVariant(QDate(2024, 6, 5)) << "hh:mm"
                                        << "00:00";
        QTest::newRow("not a date stays as it is") << QVariant(QStringLiteral("abc")) << "dd/mm/yyyy"
                                                   << "abc";
        QTest::newRow("empty") << QVariant() << "dd/mm/yyyy"
                               << "";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(Format(value, pattern), expected);
    }

    // Val reads the number at the start of the text and stops at the first character that does not
    // belong, so "12,5" gives 12. Blanks are skipped even between digits, and text without a
    // number gives 0 with no error.
    void val_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "12" << 12.0;
        QTest::newRow("decimal point") << "12.5" << 12.5;
        QTest::newRow("comma ends the number") << "12,5" << 12.0;
        QTest::newRow("trailing text") << "12abc" << 12.0;
        QTest::newRow("blanks inside") << " 1 2 3" << 123.0;
        QTest::newRow("negative") << "-7.25" << -7.25;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1.5E2" << 150.0;
        // Hexadecimal and octal prefixes are understood: 1F is 16 + 15 = 31, and octal 17 is 8 + 7
        // = 15.
        QTest::newRow("hex") << "&H1F" << 31.0;
        QTest::newRow("octal") << "&O17" << 15.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void val()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(Val(text), expected);
    }

    void cint_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("error");
        // Exact halves go to the even neighbour: 12.5 down to 12, 13.5 up to 14, -2.5 to -2. Other
        // fractions go to the nearest whole number.
        QTest::newRow("12.5 to even") << QVariant(12.5) << 12 << 0;
        QTest::newRow("13.5 to even") << QVariant(13.5) << 14 << 0;
        QTest::newRow("-2.5 to even") << QVariant(-2.5) << -2 << 0;
        QTest::newRow("2.6") << QVariant(2.6) << 3 << 0;
        // The 16-bit range is checked after rounding: 32767.4 becomes 32767 and fits, while
        // 32767.5 goes to the even 32768 and overflows.
        QTest::newRow("top") << QVariant(32767.4) << 32767 << 0;
        QTest::newRow("bottom") << QVariant(-32768) << -32768 << 0;
        QTest::newRow("32767.5 overflows") << QVariant(32767.5) << 0 << int(vberr::Overflow);
        QTest::newRow("40000 overflows") << QVariant(40000) << 0 << int(vberr::Overflow);
        QTest::newRow("text number") << QVariant(QStringLiteral("13.5")) << 14 << 0;
        QTest::newRow("text not a number") << QVariant(QStringLiteral("abc")) << 0 << int(vberr::TypeMismatch);
        QTest::newRow("empty text") << QVariant(QString()) << 0 << int(vberr::TypeMismatch);
        // True is -1 in VB, not the 1 that C++ would give.
        QTest::newRow("True") << QVariant(true) << -1 << 0;
    }
    void cint()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QFETCH(int, error);
        int result = 0;
        QCOMPARE(errorOf([&] { result = CInt(value); }), error);
        // In a row that expects an error the expected value is only a filler, since the conversion
        // never assigns a result.
        if (!error) QCOMPARE(result, expected);
    }

    void clngRange()
    {
        // The half goes to the even 40000, a value too large for CInt. 3e9 is above the 32-bit
        // limit of 2147483647.
        QCOMPARE(CLng(40000.5), 40000);
        QCOMPARE(errorOf([] { CLng(3e9); }), vberr::Overflow);
    }

    // Numbers are true when not 0, also when written as text. Words count only as True or False,
    // in capitals or not; an empty text is a mismatch and not False.
    void cbool_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("error");
        QTest::newRow("True") << QVariant(QStringLiteral("True")) << true << 0;
        QTest::newRow("False") << QVariant(QStringLiteral("False")) << false << 0;
        QTest::newRow("true lower case") << QVariant(QStringLiteral("true")) << true << 0;
        QTest::newRow("-1 text") << QVariant(QStringLiteral("-1")) << true << 0;
        QTest::newRow("0 text") << QVariant(QStringLiteral("0")) << false << 0;
        QTest::newRow("number 2") << QVariant(2) << true << 0;
        QTest::newRow("number 0") << QVariant(0.0) << false << 0;
        QTest::newRow("bool") << QVariant(true) << true << 0;
        QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << false << int(vberr::TypeMismatch);
        QTest::newRow("Si is not a Boolean") << QVariant(QStringLiteral("Si")) << false << int(vberr::TypeMismatch);
        QTest::newRow("empty text") << QVariant(QString()) << false << int(vberr::TypeMismatch);
    }
    void cbool()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QFETCH(int, error);
        bool result = false;
        QCOMPARE(errorOf([&] { result = CBool(value); }), error);
        if (!error) QCOMPARE(result, expected);
    }
};

MIRVO_TEST_CLASS(VbConvTest)
#include "tst_vbconv.moc"
