/*
 * Tests how settings travel between Prog() and the settings store, where they are kept as text
 * under a section and a key. The Get functions fill the shared state from the store and use
 * defaults for absent or malformed values; the Write functions put the state back. Trouble in a
 * section is reported in one message and does not keep the other keys from being read. The tests
 * prepare the store with SaveSetting() or fill Prog() directly, and announce an expected message
 * before the call that causes it.
 */
#include "core/globals.h"
#include "core/options.h"
#include "platform/sys/vberror.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QTest>

// The tests go from defaults and a full round trip to single malformed values, and end with the
// store functions themselves.
class OptionsTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // Nothing is saved first, so each value checked comes from the defaults. The font colour is
    // still a number here, unlike after reading it from the store.
    void emptyStoreGivesBuiltInDefaults()
    {
        GetOptions();
        GetReportOptions();
        GetHistoriaFont();
        GetWorkDirs();
        const ProgramState& p = Prog();
        QCOMPARE(p.BackUpPath, QString());
        QVERIFY(!p.DirectPrint && !p.DatePanelError && !p.ResolutionError);
        QVERIFY(!p.ReportName && !p.ReportTel && !p.ReportDatos);
        QCOMPARE(p.HistoriaFName, QStringLiteral("Arial"));
        QCOMPARE(p.HistoriaFSize, 12);
        QVERIFY(!p.HistoriaFBold && !p.HistoriaFItalic);
        QCOMPARE(p.HistoriaFColor, QVariant(kWindowTextColor));
        const QString documents = qEnvironmentVariable("MIRVO_DOCUMENTS");
        // With an empty variable the two comparisons below could pass on empty strings and prove
        // nothing.
        QVERIFY(!documents.isEmpty());
        QCOMPARE(p.FotoWorkDir, documents);
        QCOMPARE(p.IMGWorkDir, documents);
    }

    // Checks the stored text as well as the values read back, because the text is what a later run
    // finds: Booleans as "True" or "False", numbers in decimal. The colour constant is a signed
    // 32-bit number, which is why its text is negative.
    void writeThenReadBack()
    {
        ProgramState& p = Prog();
        p.BackUpPath = QStringLiteral("/media/usb/respaldo");
        p.DirectPrint = true;
        p.ResolutionError = true;
        p.HistoriaFName = QStringLiteral("Times New Roman");
        p.HistoriaFSize = 14;
        p.HistoriaFItalic = true;
        p.HistoriaFColor = QVariant(kWindowTextColor);
        p.ReportSex = true;
        p.ReportDatos = true;
        WriteOptions();
        WriteReportOptions();
        WriteHistoriaFont();
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), QStringLiteral("True"));
        QCOMPARE(GetSetting("BackUp", "DatePanelError"), QStringLiteral("False"));
        QCOMPARE(GetSetting("HistFont", "HistoriaFSize"), QStringLiteral("14"));
        QCOMPARE(GetSetting("HistFont", "HistoriaFColor"), QStringLiteral("-2147483640"));
        QCOMPARE(GetSetting("Report", "ReportSex"), QStringLiteral("True"));
        QCOMPARE(GetSetting("Report", "ReportName"), QStringLiteral("False"));

        // Clears the values set above, so the checks that follow can pass only if they are read
        // from the store. The reference p stays good, as the state is reset in place.
        ResetProgramState();
        GetOptions();
        GetReportOptions();
        GetHistoriaFont();
        QCOMPARE(p.BackUpPath, QStringLiteral("/media/usb/respaldo"));
        QVERIFY(p.DirectPrint && !p.DatePanelError && p.ResolutionError);
        QCOMPARE(p.HistoriaFName, QStringLiteral("Times New Roman"));
        QCOMPARE(p.HistoriaFSize, 14);
        QVERIFY(!p.HistoriaFBold && p.HistoriaFItalic);
        QVERIFY(p.ReportSex && p.ReportDatos && !p.ReportName);
        // The colour comes back as the stored text and is written back unchanged.
        QCOMPARE(p.HistoriaFColor, QVariant(QStringLiteral("-2147483640")));
    }

    // Accepts the words and the numbers -1 and 0. "Not Used" means that no value was set and gives
    // the default without a message, but only in exactly this spelling: in small letters it is
    // malformed like any other word.
    void booleanTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("True") << "True" << true << false;
        QTest::newRow("False") << "False" << false << false;
        QTest::newRow("-1") << "-1" << true << false;
        QTest::newRow("0") << "0" << false << false;
        QTest::newRow("Not Used is the default") << "Not Used" << false << false;
        QTest::newRow("not used in other case is malformed") << "not used" << false << true;
        QTest::newRow("abc") << "abc" << false << true;
    }
    void booleanTexts()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        QFETCH(bool, malformed);
        SaveSetting("BackUp", "DirectPrint", stored);
        if (malformed) mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetOptions.*"));
        // Starts from the opposite of the expected value, so a field that GetOptions() left
        // untouched fails. For malformed rows this shows that the default false is really assigned
        // over true.
        Prog().DirectPrint = !expected;
        GetOptions();
        QCOMPARE(Prog().DirectPrint, expected);
    }

    // A bad value takes its key's default and the other keys are still read, with one report.
    void badValueDoesNotStopTheSection()
    {
        // A sound value is stored between two bad ones: it must still arrive, and the two bad ones
        // together may give only one message.
        SaveSetting("BackUp", "DirectPrint", "abc");
        SaveSetting("BackUp", "DatePanelError", "True");
        SaveSetting("BackUp", "ResolutionError", "xyz");
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetOptions.*"));
        GetOptions();
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        QVERIFY(!Prog().DirectPrint);
        QVERIFY(Prog().DatePanelError);
        QVERIFY(!Prog().ResolutionError);
        // Written back at exit as sound values.
        WriteOptions();
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), QStringLiteral("False"));
    }

    // Halves go to the even neighbour, so 12.5 gives 12 and 13.5 gives 14. A number at the start
    // of the text is enough, and text without one gives 0, not the default. 40000 is beyond the
    // 32767 of a 16-bit integer, so it is reported and the default 12 stays.
    void fontSizes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("12.5 to 12") << "12.5" << 12 << false;
        QTest::newRow("13.5 to 14") << "13.5" << 14 << false;
        QTest::newRow("leading number") << "10pt" << 10 << false;
        QTest::newRow("abc gives 0") << "abc" << 0 << false;
        QTest::newRow("40000 overflows, default kept") << "40000" << 12 << true;
    }
    // Bold and colour are stored next to the size to show that an overflow there does not end the
    // reading of the section.
    void fontSizes()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(bool, overflow);
        SaveSetting("HistFont", "HistoriaFSize", stored);
        SaveSetting("HistFont", "HistoriaFBold", "True");
        SaveSetting("HistFont", "HistoriaFColor", "255");
        if (overflow) mirvotest::boxes().expectMessage(QStringLiteral("Error no. 6 en modMain/GetHistoriaFont.*"));
        GetHistoriaFont();
        QCOMPARE(Prog().HistoriaFSize, expected);
        // The keys after a bad one are still read.
        QVERIFY(Prog().HistoriaFBold);
        QCOMPARE(Prog().HistoriaFColor, QVariant(QStringLiteral("255")));
    }

    // A colour read from the store stays text inside its QVariant, and writing must give that same
    // text, with no conversion to a number and back.
    void colourTextWrittenBackAsText()
    {
        SaveSetting("HistFont", "HistoriaFColor", "255");
        GetHistoriaFont();
        WriteHistoriaFont();
        QCOMPARE(GetSetting("HistFont", "HistoriaFColor"), QStringLiteral("255"));
    }

    // The bad value belongs to the key between the two good ones, so both neighbours are checked
    // along with the fallback to false.
    void reportKeysEachReadOnTheirOwn()
    {
        SaveSetting("Report", "ReportName", "True");
        SaveSetting("Report", "ReportSex", "quizá");
        SaveSetting("Report", "ReportDatos", "True");
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetReportOptions.*"));
        GetReportOptions();
        QVERIFY(Prog().ReportName);
        QVERIFY(!Prog().ReportSex);
        QVERIFY(Prog().ReportDatos);
    }

    // An empty folder in Prog() means that there is nothing to store, so the folder saved earlier
    // is kept. Reading afterwards brings that folder back into the emptied field.
    void writeWorkDirsSkipsEmptyFolders()
    {
        SaveSetting("Work Dir", "FotoWorkDir", "/fotos/antes");
        Prog().FotoWorkDir.clear();
        Prog().IMGWorkDir = QStringLiteral("/imagenes/nuevas");
        WriteWorkDirs();
        QCOMPARE(GetSetting("Work Dir", "FotoWorkDir"), QStringLiteral("/fotos/antes"));
        QCOMPARE(GetSetting("Work Dir", "IMGWorkDir"), QStringLiteral("/imagenes/nuevas"));
        GetWorkDirs();
        QCOMPARE(Prog().FotoWorkDir, QStringLiteral("/fotos/antes"));
        QCOMPARE(Prog().IMGWorkDir, QStringLiteral("/imagenes/nuevas"));
    }

    // An absent key gives an empty string, or the default passed in. Deleting a section takes its
    // keys with it, and deleting one that is not there throws a VbError with number 5.
    void storeOperations()
    {
        QCOMPARE(GetSetting("MK", "missing"), QString());
        QCOMPARE(GetSetting("MK", "missing", kNotUsed), kNotUsed);
        SaveSetting("2U", "User 0", "ana");
        SaveSetting("2U", "User 1", "luis");
        QCOMPARE(GetAllSettings("2U").size(), 2);
        DeleteSetting("2U");
        QVERIFY(GetAllSettings("2U").isEmpty());
        // Stays false both when nothing is thrown and when the error has another number, so one
        // check covers the two cases.
        bool failed = false;
        try {
            DeleteSetting("2U");
        } catch (const VbError& e) {
            failed = e.number() == 5;
        }
        QVERIFY(failed);
    }

    void unwritableStoreReportsOnce()
    {
        // A file where the store's folder should be: nothing can be written, whatever the rights.
        const QString settingsDir = QDir(qEnvironmentVariable("MIRVO_HOME") + "/../settings").absolutePath();
        // Must be in place before WriteOptions() runs. Opening it fails if a folder of that name
        // is already there, and the test then stops at the next line.
        QFile blocker(settingsDir + "/MIRVO");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 75 en modMain/WriteOptions.*"));
        WriteOptions();
        // WriteOptions() stores several keys and none of them can be written, yet the user sees a
        // single message.
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
    }
};

MIRVO_TEST_CLASS(OptionsTest)
#include "tst_options.moc"
