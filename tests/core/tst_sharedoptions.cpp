// Two Mirvo programs of one user account share the settings store: what one stores is not
// undone by the other, which writes only the options its own user changed.
#include "core/frmoptions.h"
#include "core/globals.h"
#include "core/options.h"
#include "platform/sys/appfolder.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {
const char* kOtherSettings = "MIRVO_OTHER_OPTIONS_SETTINGS";

void startProgram()
{
    GetOptions();
    GetReportOptions();
    GetHistoriaFont();
}
// What the main window's unload stores.
void endProgram()
{
    WriteOptions();
    WriteReportOptions();
    WriteHistoriaFont();
}

// The general options window: ticks or unticks direct printing, then "Aceptar".
void setDirectPrintInTheWindow(bool on)
{
    mirvotest::windows().expect(QStringLiteral("frmOptions"), [on](QDialog* dialog) {
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("chkImpresionDirecta"));
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("SScmdOk")), Qt::LeftButton);
    });
    ShowOptions();
}

// Another program on the same settings (this executable, class OtherProgramOptions): it
// starts, ticks direct printing in its options window, sets the note font to 14 points and ends.
void otherProgramRuns()
{
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kOtherSettings), QDir::cleanPath(AppFolder() + QStringLiteral("/../settings")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("OtherProgramOptions")});
    QVERIFY(other.waitForFinished(60000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, other.readAll().constData());
}
} // namespace

class SharedOptions : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // This program started before the other stored its options; then it stores its own.
    void otherProgramsOptionsStay_data()
    {
        QTest::addColumn<QString>("here");
        QTest::addColumn<QString>("directPrint");
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("fontSize");
        // A key nobody changed is not stored at all: its built-in value stands.
        QTest::newRow("nothing changed here, exit") << "exit"
                                                    << "True"
                                                    << ""
                                                    << "14";
        QTest::newRow("a report line here, exit") << "report"
                                                  << "True"
                                                  << "True"
                                                  << "14";
        QTest::newRow("options window unchanged, Aceptar") << "window"
                                                           << "True"
                                                           << ""
                                                           << "14";
        QTest::newRow("the same font size here: the last stored stays") << "font"
                                                                         << "True"
                                                                         << ""
                                                                         << "16";
    }
    void otherProgramsOptionsStay()
    {
        QFETCH(QString, here);
        QFETCH(QString, directPrint);
        QFETCH(QString, reportName);
        QFETCH(QString, fontSize);
        SaveSetting(QStringLiteral("HistFont"), QStringLiteral("HistoriaFSize"), QStringLiteral("12"));
        startProgram();
        otherProgramRuns();
        if (here == QLatin1String("report")) Prog().ReportName = true;
        if (here == QLatin1String("font")) Prog().HistoriaFSize = 16;
        if (here == QLatin1String("window")) setDirectPrintInTheWindow(false);
        endProgram();
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), directPrint);
        QCOMPARE(GetSetting("Report", "ReportName"), reportName);
        QCOMPARE(GetSetting("HistFont", "HistoriaFSize"), fontSize);
        // What this program shows stays its own until it starts again.
        QCOMPARE(Prog().DirectPrint, false);
    }

    // A key whose stored text could not be read is stored again in its built-in form.
    void unreadableKeyIsWrittenBack()
    {
        SaveSetting(QStringLiteral("BackUp"), QStringLiteral("DirectPrint"), QStringLiteral("abc"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 13 en modMain/GetOptions.*"));
        startProgram();
        endProgram();
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), QStringLiteral("False"));
    }
};

// The other program of SharedOptions.
class OtherProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void storeItsOptions()
    {
        const QString settingsFolder = qEnvironmentVariable(kOtherSettings);
        if (settingsFolder.isEmpty()) QSKIP("runs only as the other program of SharedOptions");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
        ResetProgramState();
        startProgram();
        setDirectPrintInTheWindow(true);
        Prog().HistoriaFSize = 14;
        endProgram();
    }
};

MIRVO_TEST_CLASS(SharedOptions)
MIRVO_TEST_CLASS(OtherProgramOptions)
#include "tst_sharedoptions.moc"
