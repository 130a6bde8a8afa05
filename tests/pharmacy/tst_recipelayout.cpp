// The prescription print settings as stored and read back, and the fixed-pitch texts of the
// header and the body, character by character.
#include "core/globals.h"
#include "core/options.h"
#include "pharmacy/recipelayout.h"
#include "pharmacy/recipesettings.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
// Expected layouts in a short notation: tokens apart by one blank; "↵" is CR LF, "␣n", ".n" and
// "-n" are n blanks, dots or dashes, a token in double quotes is its text (blanks included), any
// other token is itself.
QString expand(const QString& notation)
{
    // Quoted text is tried first, so blanks inside quotes stay in one token. Group 1 holds the
    // text without its quotes, group 2 any other token.
    static const QRegularExpression token(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    // Anchored at both ends, so only a whole token such as "␣35" counts as a run. A lone "-" has
    // no digits and "Don.Gato" starts with a letter, so both stay literal text.
    static const QRegularExpression run(QStringLiteral("^([␣.\\-])(\\d+)$"));
    QString text;
    for (auto it = token.globalMatch(notation); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // An empty pair of quotes leaves group 1 with length 0, just as an unquoted token does, so
        // it is recognised by its full text instead.
        if (m.capturedLength(1) > 0 || m.captured(0) == QStringLiteral("\"\"")) {
            text += m.captured(1);
            continue;
        }
        const QString t = m.captured(2);
        if (t == QStringLiteral("↵")) {
            text += QStringLiteral("\r\n");
        } else if (const QRegularExpressionMatch r = run.match(t); r.hasMatch()) {
            // The visible mark ␣ stands for a real blank; a dot or a dash is repeated as itself.
            // "␣35" gives 35 blanks and "-36" gives 36 dashes.
            const QChar c = r.captured(1) == QStringLiteral("␣") ? QLatin1Char(' ') : r.captured(1).at(0);
            text += QString(r.captured(2).toInt(), c);
        } else {
            text += t;
        }
    }
    return text;
}

// Turns only the line marks into CR LF and leaves all other characters alone. Input texts go
// through this and not through expand(), which would drop the blanks between words and read a
// token such as "-36" as a run.
QString crlf(QString text) { return text.replace(QStringLiteral("↵"), QStringLiteral("\r\n")); }

// Every field of the four groups as its stored text, by section and key.
QString fieldText(const QString& section, const QString& key)
{
    // The table is built anew on each call, so it shows the program state at that moment.
    const ProgramState& p = Prog();
    const auto b = [](bool v) { return BoolToSetting(v); };
    // Fifteen significant digits keep a colour such as -2147483640 in plain digits; the default of
    // six would turn it into exponent form and the comparison with the stored text would fail.
    const auto n = [](double v) { return QString::number(v, 'g', 15); };
    const QHash<QString, QString> fields{
        {"RecipeHeader/IncludeName", b(p.RecipeHeaderOptions.IncludeName)},
        {"RecipeHeader/IncludeDate", b(p.RecipeHeaderOptions.IncludeDate)},
        {"RecipeHeader/RecipeHeaderLines", n(p.RecipeHeaderOptions.RecipeHeaderLines)},
        {"RecipeHeader/RecipeHeaderLinesAfter", n(p.RecipeHeaderOptions.RecipeHeaderLinesAfter)},
        {"RecipeHeader/RecipeLeftMargin", n(p.RecipeHeaderOptions.RecipeLeftMargin)},
        {"RecipeHeader/RecipeLenOfLine", n(p.RecipeHeaderOptions.RecipeLenOfLine)},
        {"RecipeHeaderFont/RecipeHFName", p.RecipeHeaderFontOptions.RecipeHFName},
        {"RecipeHeaderFont/RecipeHFSize", n(p.RecipeHeaderFontOptions.RecipeHFSize)},
        {"RecipeHeaderFont/RecipeHFBold", b(p.RecipeHeaderFontOptions.RecipeHFBold)},
        {"RecipeHeaderFont/RecipeHFItalic", b(p.RecipeHeaderFontOptions.RecipeHFItalic)},
        {"RecipeHeaderFont/RecipeHFColor", n(p.RecipeHeaderFontOptions.RecipeHFColor)},
        {"RecipeText/RecipeLeftMargin", n(p.RecipeOptions.RecipeLeftMargin)},
        {"RecipeText/RecipeLenOfLine", n(p.RecipeOptions.RecipeLenOfLine)},
        {"RecipeText/RecipeIncludeDate", n(p.RecipeOptions.RecipeIncludeDate)},
        {"RecipeText/RecipeEmptyLinesAfter", n(p.RecipeOptions.RecipeEmptyLinesAfter)},
        {"RecipeTextFont/RecipeFName", p.RecipeFontOptions.RecipeFName},
        {"RecipeTextFont/RecipeFSize", n(p.RecipeFontOptions.RecipeFSize)},
        {"RecipeTextFont/RecipeFBold", b(p.RecipeFontOptions.RecipeFBold)},
        {"RecipeTextFont/RecipeFItalic", b(p.RecipeFontOptions.RecipeFItalic)},
        {"RecipeTextFont/RecipeFColor", n(p.RecipeFontOptions.RecipeFColor)},
    };
    const QString id = section + QLatin1Char('/') + key;
    // Catches a mistyped section or key in a test. Where assertions are compiled out, such an id
    // gives an empty string instead.
    Q_ASSERT(fields.contains(id));
    return fields.value(id);
}

// Reads the header group first, then its font, the body and the body font. Tests that expect
// several messages list them in this same order.
void getAllRecipeSettings()
{
    GetRecipeHeaderOptions();
    GetRecipeHeaderFont();
    GetRecipeOptions();
    GetRecipeFont();
}

// Serves two purposes: the part before "=" tells fieldsNow() which fields to read and in what
// order, and the whole list is the expected result when nothing is stored. A new setting needs an
// entry here and one in fieldText().
const QStringList kAllFields{
    "RecipeHeader/IncludeName=True", "RecipeHeader/IncludeDate=True", "RecipeHeader/RecipeHeaderLines=4",
    "RecipeHeader/RecipeHeaderLinesAfter=2", "RecipeHeader/RecipeLeftMargin=35", "RecipeHeader/RecipeLenOfLine=100",
    "RecipeHeaderFont/RecipeHFName=Times New Roman", "RecipeHeaderFont/RecipeHFSize=10",
    "RecipeHeaderFont/RecipeHFBold=True", "RecipeHeaderFont/RecipeHFItalic=False",
    "RecipeHeaderFont/RecipeHFColor=-2147483640", "RecipeText/RecipeLeftMargin=16", "RecipeText/RecipeLenOfLine=88",
    "RecipeText/RecipeIncludeDate=1", "RecipeText/RecipeEmptyLinesAfter=2", "RecipeTextFont/RecipeFName=Courier New",
    "RecipeTextFont/RecipeFSize=10", "RecipeTextFont/RecipeFBold=False", "RecipeTextFont/RecipeFItalic=False",
    "RecipeTextFont/RecipeFColor=-2147483640"};

QStringList fieldsNow()
{
    QStringList now;
    for (const QString& f : kAllFields) {
        // "RecipeHeader/IncludeName=True" gives the id "RecipeHeader/IncludeName", which is then
        // split at the slash into section and key. The default after "=" is left out, and the
        // current value takes its place.
        const QString id = f.section(QLatin1Char('='), 0, 0);
        now << id + QLatin1Char('=') + fieldText(id.section(QLatin1Char('/'), 0, 0), id.section(QLatin1Char('/'), 1));
    }
    return now;
}
} // namespace

// Checks the way between the settings store and the four option groups in Prog(): reading with
// defaults and conversions, writing, failed writing, and the fonts and colours made from the
// groups. Messages are checked through mirvotest::boxes(), where an expected one is announced
// before the call that raises it.
class RecipeSettingsTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void nothingStoredGivesBuiltInDefaults()
    {
        // Values left by an earlier reading are replaced by the built-in ones.
        Prog().RecipeOptions.RecipeLeftMargin = 3;
        Prog().RecipeFontOptions.RecipeFName = QStringLiteral("Arial");
        getAllRecipeSettings();
        QCOMPARE(fieldsNow(), kAllFields);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    // Each row stores a single key and names the value the field must then hold. A non-empty
    // report is a pattern for the one message expected; an empty one means that the reading must
    // stay silent.
    void storedValuesRead_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("report");
        // Ends as True, the built-in value, without a message. The unreadable flag below also ends
        // as True, but only after a report.
        QTest::newRow("Not Used") << "RecipeHeader" << "IncludeName" << "Not Used" << "True" << "";
        QTest::newRow("flag off") << "RecipeHeader" << "IncludeDate" << "False" << "False" << "";
        QTest::newRow("flag as number") << "RecipeHeader" << "IncludeName" << "0" << "False" << "";
        QTest::newRow("flag unreadable") << "RecipeHeader" << "IncludeDate" << "quizá" << "True"
                                         << "Error no. 13 en modMain/GetRecipeHeaderOptions.*";
        // 90.5 goes to 90 and 91.5 to 92: a half is rounded to the even neighbour. Both rows are
        // needed, since rounding halves up would pass the second and cutting off the fraction
        // would pass the first.
        QTest::newRow("half to even down") << "RecipeText" << "RecipeLenOfLine" << "90.5" << "90" << "";
        QTest::newRow("half to even up") << "RecipeText" << "RecipeLenOfLine" << "91.5" << "92" << "";
        // Text without a leading number reads as 0 and raises no message, while "6 lineas" below
        // gives the 6 it starts with. Margins are stricter, as
        // badMarginsAreReportedAndTheSectionStillRead() shows.
        QTest::newRow("leading letter") << "RecipeText" << "RecipeLenOfLine" << "x1" << "0" << "";
        QTest::newRow("leading number") << "RecipeHeader" << "RecipeHeaderLines" << "6 lineas" << "6" << "";
        QTest::newRow("margin rounded") << "RecipeHeader" << "RecipeLeftMargin" << "20.5" << "20" << "";
        // The size is not cut down to some largest value: the overflow is reported and the field
        // gets its built-in 10.
        QTest::newRow("size overflow") << "RecipeTextFont" << "RecipeFSize" << "40000" << "10"
                                       << "Error no. 6 en modMain/GetRecipeFont.*";
        QTest::newRow("header bold off") << "RecipeHeaderFont" << "RecipeHFBold" << "False" << "False" << "";
        QTest::newRow("header italic") << "RecipeHeaderFont" << "RecipeHFItalic" << "True" << "True" << "";
        QTest::newRow("body bold") << "RecipeTextFont" << "RecipeFBold" << "True" << "True" << "";
        // Flags may be stored as numbers too: -1 reads as True, as 0 reads as False in the row
        // further up.
        QTest::newRow("body italic") << "RecipeTextFont" << "RecipeFItalic" << "-1" << "True" << "";
        QTest::newRow("default colour") << "RecipeHeaderFont" << "RecipeHFColor" << "-2147483640" << "-2147483640" << "";
        QTest::newRow("colour") << "RecipeTextFont" << "RecipeFColor" << "255 rojo" << "255" << "";
        // A key that is present but empty is kept as an empty name. Only a missing key gives
        // "Courier New", so the two cases must not be merged.
        QTest::newRow("empty font name") << "RecipeTextFont" << "RecipeFName" << "" << "" << "";
    }
    void storedValuesRead()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, report);
        // Only this key is stored. It is written before the reading, because the getters fill
        // Prog() from the store and the check looks at Prog() alone.
        SaveSetting(section, key, stored);
        if (!report.isEmpty()) mirvotest::boxes().expectMessage(report);
        getAllRecipeSettings();
        QCOMPARE(fieldText(section, key), expected);
        // The count also catches a message raised by one of the other three groups, which have
        // nothing stored here.
        QCOMPARE(mirvotest::boxes().shown().size(), report.isEmpty() ? 0 : 1);
    }

    // An unreadable margin is reported once; it and the keys after it are still read.
    void badMarginsAreReportedAndTheSectionStillRead()
    {
        SaveSetting("RecipeText", "RecipeLeftMargin", "abc");
        SaveSetting("RecipeText", "RecipeLenOfLine", "60");
        SaveSetting("RecipeText", "RecipeEmptyLinesAfter", "zz");
        SaveSetting("RecipeHeader", "RecipeLeftMargin", "x");
        SaveSetting("RecipeHeader", "RecipeLenOfLine", "70");
        // Set to something other than 16, so that the check below proves that the failed reading
        // put the default in, and did not just leave the old value.
        Prog().RecipeOptions.RecipeLeftMargin = 0;
        // Header before body, in the order in which getAllRecipeSettings() reads the groups.
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetRecipeHeaderOptions.*"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetRecipeOptions.*"));
        getAllRecipeSettings();
        QCOMPARE(mirvotest::boxes().shown().size(), 2);
        const RecipeOptionsGroup& body = Prog().RecipeOptions;
        QCOMPARE(body.RecipeLeftMargin, 16);
        QCOMPARE(body.RecipeLenOfLine, 60);
        QCOMPARE(body.RecipeEmptyLinesAfter, 0); // "zz" reads as no number: 0, no error
        QCOMPARE(Prog().RecipeHeaderOptions.RecipeLeftMargin, 35);
        QCOMPARE(Prog().RecipeHeaderOptions.RecipeLenOfLine, 70);
    }

    void writtenAndReadBack()
    {
        ProgramState& p = Prog();
        // The values go to the members in the order of their declaration, so reordering a group
        // silently changes which setting each one means. Values such as 14 for 10 or 70 for 88
        // differ from the defaults; a setting lost on writing would come back as its default and
        // be noticed.
        p.RecipeHeaderOptions = {false, true, 1, 0, 20, 90};
        p.RecipeHeaderFontOptions = {QStringLiteral("Arial"), 14, false, true, 255};
        p.RecipeOptions = {8, 70, 0, 3};
        p.RecipeFontOptions = {QStringLiteral("Courier New"), 11, true, false, kWindowTextColor};
        WriteRecipeHeaderOptions();
        WriteRecipeHeaderFont();
        WriteRecipeOptions();
        WriteRecipeFont();
        // Looks at the raw stored text as well, because a writer and a reader that share the same
        // mistake would still agree with each other in the round trip below.
        QCOMPARE(GetSetting("RecipeHeader", "IncludeName"), QStringLiteral("False"));
        QCOMPARE(GetSetting("RecipeHeader", "RecipeLeftMargin"), QStringLiteral("20"));
        QCOMPARE(GetSetting("RecipeText", "RecipeLeftMargin"), QStringLiteral("8"));
        QCOMPARE(GetSetting("RecipeText", "RecipeIncludeDate"), QStringLiteral("0"));
        QCOMPARE(GetSetting("RecipeHeaderFont", "RecipeHFItalic"), QStringLiteral("True"));
        QCOMPARE(GetSetting("RecipeTextFont", "RecipeFColor"), QStringLiteral("-2147483640"));
        // Name, size, bold, italic and colour: one key for each field of the group and nothing
        // else in the section.
        QCOMPARE(GetAllSettings("RecipeHeaderFont").size(), 5);

        // The snapshot must be taken before the reset. After the reset the fields have to come
        // from the store again, so the second comparison cannot pass on values still in memory.
        const QStringList written = fieldsNow();
        ResetProgramState();
        getAllRecipeSettings();
        QCOMPARE(fieldsNow(), written);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    void unwritableStoreIsReported()
    {
        const QString settingsDir = QDir(qEnvironmentVariable("MIRVO_HOME") + "/../settings").absolutePath();
        // A plain file takes the name MIRVO inside the settings directory, so nothing can be
        // created below that path. The open fails if a directory of that name is already there, so
        // no step that creates one may come earlier in this test.
        QFile blocker(settingsDir + "/MIRVO");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 75 en modMain/ErrorWriteRecipeHeaderFont.*"));
        WriteRecipeHeaderFont();
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
    }

    void fontsAndColours()
    {
        getAllRecipeSettings();
        const QFont header = RecipeHeaderFont();
        QCOMPARE(header.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(header.pointSize(), 10);
        QVERIFY(header.bold() && !header.italic());
        QVERIFY(!RecipeBodyFont().bold());
        // This constant is not a red, green and blue value; it is expected to follow the window
        // text colour of the current palette.
        QCOMPARE(RecipeColorToQColor(kWindowTextColor), QGuiApplication::palette().color(QPalette::WindowText));
        // Red sits in the lowest byte and blue in the third: 255 + 128 * 65536 = 8388863 means red
        // 255, green 0, blue 128. Swapping the ends would give red 128 and blue 255. The next
        // check goes the opposite way.
        QCOMPARE(RecipeColorToQColor(255 + 128 * 65536.0), QColor(255, 0, 128));
        QCOMPARE(RecipeColorFromQColor(QColor(255, 0, 128)), 255 + 128 * 65536.0);
    }
};

// Compares the header and body texts with layouts written in the notation of expand(). The
// options, date and appointment come from Prog(), while margins, lengths and line counts are
// passed as arguments.
class RecipeLayoutTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // Qt Test runs init() before each test function and each data row. This one takes the place of
    // the base class's, so it has to call that itself, and does so before setting its own values.
    void init()
    {
        ProgramTest::init();
        Prog().RecipeDate = QStringLiteral("05/ene/2024");
        Prog().RecipeNextAppointment = QStringLiteral("24/12/2025 10:30 hr");
    }

    void header_data()
    {
        QTest::addColumn<bool>("withName");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<int>>("numbers"); // lines before, margin, length, lines after
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("expected");
        const QString date = QStringLiteral("05/ene/2024");
        // The parts add up to the length: 35 blanks + 8 letters + 46 blanks + 11 for the date =
        // 100.
        QTest::newRow("defaults") << true << true << date << QList<int>{4, 35, 100, 2} << "Firulais" << false
                                  << "↵ ↵ ↵ ↵ ␣35 Firulais ␣46 05/ene/2024 ↵ ↵";
        // The 40 letters are cut to 35, and with 6 blanks and the 11 of the date the line comes to
        // 52 characters, past the 50 asked for.
        QTest::newRow("long name widens the line")
            << true << true << date << QList<int>{0, 0, 50, 0} << QString(40, 'A') << false
            << QString(35, 'A') + " ␣6 05/ene/2024";
        // With neither name nor date the line is blanks only, so its width shows the cap directly:
        // 181 asked for, 180 printed.
        QTest::newRow("length capped at 180") << false << false << date << QList<int>{0, 100, 181, 0} << "Rex"
                                              << false << "␣180";
        // 11 blanks and 11 characters of date make 22, more than the length of 15. The line grows;
        // the date is not cut.
        QTest::newRow("date only, narrow") << false << true << date << QList<int>{0, 10, 15, 0} << "" << false
                                           << "␣11 05/ene/2024";
        // 95 + 10 + 2 = 107, so the line again grows past its length of 100 and keeps the whole
        // name.
        QTest::newRow("name only, narrow") << true << false << date << QList<int>{0, 95, 100, 0} << "Bartolomeo"
                                           << false << "␣95 Bartolomeo ␣2";
        // Dots show where blanks would be, even inside the name: 3 + 8 + 8 + 11 = 30. After the
        // one line asked for comes another line break and the placeholder for the medicines, whose
        // own blanks are not dotted.
        QTest::newRow("sample") << true << true << date << QList<int>{1, 3, 30, 1} << "Don Gato" << true
                                << "↵ .3 Don.Gato .8 05/ene/2024 ↵ ↵ \"Aquí van los medicamentos...\"";
        // The date fills a field of 11 characters. The 12 of "05/sept/2024" lose the last digit,
        // while "5/1/2024" in the next row has 8 and is followed by 3 blanks; both lines end at
        // 20.
        QTest::newRow("long date cut") << true << true << "05/sept/2024" << QList<int>{0, 0, 20, 0} << "Rex" << false
                                       << "Rex ␣6 05/sept/202";
        QTest::newRow("short date") << true << true << "5/1/2024" << QList<int>{0, 0, 20, 0} << "Rex" << false
                                    << "Rex ␣6 5/1/2024 ␣3";
        QTest::newRow("neither") << false << false << date << QList<int>{2, 3, 10, 1} << "Rex" << false
                                 << "↵ ↵ ␣10 ↵";
    }
    void header()
    {
        QFETCH(bool, withName);
        QFETCH(bool, withDate);
        QFETCH(QString, date);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, name);
        QFETCH(bool, sample);
        QFETCH(QString, expected);
        Prog().RecipeHeaderOptions.IncludeName = withName;
        Prog().RecipeHeaderOptions.IncludeDate = withDate;
        Prog().RecipeDate = date;
        // The name stands between margin and length in the call, so the numbers are not passed in
        // one run: lines before, margin, then length and lines after.
        QCOMPARE(PrintPreviewHeader(numbers[0], numbers[1], name, numbers[2], numbers[3], sample), expand(expected));
    }

    // Both rows must end in a report and an empty text. In the first, the margin of 99 exceeds the
    // length of 12 with nothing to print; unlike the narrow lines with a name or a date, this one
    // is not widened.
    void headerErrors_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("withName");
        QTest::newRow("nothing printed, margin past the line") << 99 << 12 << false;
        QTest::newRow("negative margin") << -1 << 100 << true;
    }
    void headerErrors()
    {
        QFETCH(int, margin);
        QFETCH(int, length);
        QFETCH(bool, withName);
        Prog().RecipeHeaderOptions.IncludeName = withName;
        Prog().RecipeHeaderOptions.IncludeDate = withName;
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 5 en modMain/PrintPreviewHeader.*"));
        QCOMPARE(PrintPreviewHeader(0, margin, QStringLiteral("Rex"), length, 0, false), QString());
    }

    // A text of one line that fits is followed by a line holding only the margin. A text that
    // wraps, or has several printed lines, gets no such extra line.
    void body_data()
    {
        QTest::addColumn<QList<int>>("numbers"); // margin, length, lines after
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withAppointment");
        QTest::addColumn<QString>("expected");
        // Fits only rows with a margin of 16 and 2 lines after the text. The blank at its start
        // separates it from the notation it is appended to; mid(1) takes it off where it stands
        // alone.
        const QString appointment = QStringLiteral(" ↵ ↵ ␣16 \"Próxima cita: 24/12/2025 10:30 hr\"");
        QTest::newRow("one line and the appointment")
            << QList<int>{16, 88, 2} << "Amoxicilina 500 mg" << true
            << "␣16 \"Amoxicilina 500 mg\" ↵ ␣16 ↵" + appointment;
        QTest::newRow("empty text, appointment only") << QList<int>{16, 88, 2} << "" << true << appointment.mid(1);
        QTest::newRow("empty text, nothing") << QList<int>{16, 88, 2} << "" << false << "";
        // A line of a single dash becomes a rule from the margin to the end of the line: 40 - 4 =
        // 36 dashes. The next two rows show the limits: on the first line, or with a blank after
        // it, the dash is printed as it is.
        QTest::newRow("separator") << QList<int>{4, 40, 0} << "Amoxicilina↵-↵Reposo" << false
                                   << "␣4 Amoxicilina ↵ ␣4 -36 ↵ ␣4 Reposo ↵";
        QTest::newRow("dash on the first line") << QList<int>{4, 40, 0} << "-↵b" << false << "␣4 - ↵ ␣4 b ↵";
        QTest::newRow("dash and blank") << QList<int>{4, 40, 0} << "a↵- ↵b" << false
                                        << "␣4 a ↵ ␣4 \"- \" ↵ ␣4 b ↵";
        QTest::newRow("two separators") << QList<int>{4, 40, 0} << "a↵-↵-↵b" << false
                                        << "␣4 a ↵ ␣4 -36 ↵ ␣4 -36 ↵ ␣4 b ↵";
        // 35 - 12 leaves 23 columns. "Una tableta cada ocho " takes 22 and "horas" would pass the
        // limit, so it starts the next line. In wrapped text each word keeps a blank after it,
        // even the last.
        QTest::newRow("wrapped at 23") << QList<int>{12, 35, 0} << "Una tableta cada ocho horas por siete dias"
                                       << false << "␣12 \"Una tableta cada ocho \" ↵ ␣12 \"horas por siete dias \" ↵";
        // The word has 28 letters for 23 columns. It is not broken: the line in progress, still
        // empty, is printed as margin only, and the word gets the next line to itself.
        QTest::newRow("long first word")
            << QList<int>{12, 35, 0} << "Clorhidratodeoxitetraciclina 1 g diario" << false
            << "␣12 ↵ ␣12 \"Clorhidratodeoxitetraciclina \" ↵ ␣12 \"1 g diario \" ↵";
        // 40 - 30 would leave 10 columns, but 23 are used. "uno dos tres cuatro " takes 20, and
        // "cinco" would bring it to 25.
        QTest::newRow("margin leaves less than 23") << QList<int>{30, 40, 0} << "uno dos tres cuatro cinco seis siete"
                                                    << false
                                                    << "␣30 \"uno dos tres cuatro \" ↵ ␣30 \"cinco seis siete \" ↵";
        // The line of three blanks comes out as 2 + 3 = 5 blanks, while the empty lines vanish.
        // The line break before the appointment is the one line after the text that was asked for.
        QTest::newRow("trailing blanks printed, empty lines not")
            << QList<int>{2, 40, 1} << "abc↵   ↵↵" << true
            << "␣2 abc ↵ ␣5 ↵ ↵ ␣2 \"Próxima cita: 24/12/2025 10:30 hr\"";
        // 32 + 1 + 2 = 35 characters stay on one line, so the length of 34 was raised to 35. The
        // last line break is the margin-only line, empty here because the margin is 0.
        QTest::newRow("length below 35") << QList<int>{0, 34, 0} << QString(32, 'x') + " yy" << false
                                         << QString(32, 'x') + " ␣1 yy ↵ ↵";
        // 178 + 1 + 2 = 181 characters would fit if 181 were accepted; the wrap shows that the
        // length was held at 180.
        QTest::newRow("length above 180") << QList<int>{0, 181, 0} << QString(178, 'x') + " yy" << false
                                          << "\"" + QString(178, 'x') + " \" ↵ \"yy \" ↵";
        // The double blank after "uno" is kept and counts towards the width: the first line takes
        // 32 of 35 columns, and "siete" would make 37.
        QTest::newRow("runs of blanks kept") << QList<int>{0, 35, 0} << "uno  dos tres cuatro cinco seis siete"
                                             << false << "\"uno  dos tres cuatro cinco seis \" ↵ \"siete \" ↵";
    }
    void body()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QString, text);
        QFETCH(bool, withAppointment);
        QFETCH(QString, expected);
        // The text goes through crlf() so that its blanks and dashes reach PrintPreview()
        // unchanged; only the expected side is in the token notation.
        QCOMPARE(PrintPreview(numbers[0], numbers[1], crlf(text), numbers[2], withAppointment), expand(expected));
    }

    // Each row takes away one of the three conditions for the appointment: the caller's request,
    // the stored switch, and a text to print.
    void appointmentLineOnlyWhenDue_data()
    {
        QTest::addColumn<bool>("withAppointment");
        QTest::addColumn<int>("includeDate");
        QTest::addColumn<QString>("appointment");
        QTest::newRow("not asked") << false << 1 << "24/12/2025 10:30 hr";
        QTest::newRow("switched off") << true << 0 << "24/12/2025 10:30 hr";
        QTest::newRow("none given") << true << 1 << "";
    }
    void appointmentLineOnlyWhenDue()
    {
        QFETCH(bool, withAppointment);
        QFETCH(int, includeDate);
        QFETCH(QString, appointment);
        Prog().RecipeOptions.RecipeIncludeDate = includeDate;
        Prog().RecipeNextAppointment = appointment;
        // The 2 lines after the text are asked for but do not appear: they belong to the
        // appointment and go when it goes. What remains is the text and its margin-only line.
        QCOMPARE(PrintPreview(16, 88, QStringLiteral("Gotas"), 2, withAppointment), expand("␣16 Gotas ↵ ␣16 ↵"));
    }

    void negativeBodyMarginIsReported()
    {
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 5 en modMain/PrintPreview.*"));
        QCOMPARE(PrintPreview(-1, 88, QStringLiteral("Gotas"), 2, true), QString());
    }

    // Far past 32,767 lines and characters: everything is printed, separators too.
    void longTreatmentPrintsInFull()
    {
        // The dash is the last but one of 40,000 lines, so a line counter that stopped or wrapped
        // at 32,767 would miss both the separator and the line after it.
        QStringList lines;
        for (int i = 1; i <= 40000; ++i)
            lines << (i == 39999 ? QStringLiteral("-") : QStringLiteral("Linea %1").arg(i));
        const QStringList printed = PrintPreview(2, 40, lines.join(QStringLiteral("\r\n")), 0, false)
                                        .split(QStringLiteral("\r\n"));
        // The printed text ends with CR LF, so splitting gives the 40,000 lines and one empty
        // piece at the end.
        QCOMPARE(printed.size(), 40001);
        QCOMPARE(printed.first(), QStringLiteral("  Linea 1"));
        QCOMPARE(printed.at(39998), QStringLiteral("  ") + QString(38, '-'));
        QCOMPARE(printed.at(39999), QStringLiteral("  Linea 40000"));
        QVERIFY(printed.last().isEmpty());
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the moc output is included at the very end,
// where their definitions are complete.
MIRVO_TEST_CLASS(RecipeSettingsTest)
MIRVO_TEST_CLASS(RecipeLayoutTest)
#include "tst_recipelayout.moc"
