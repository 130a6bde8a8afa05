/*
 * Opens the about and options windows and checks them from inside, through a callback that has to
 * be registered under the window's name before the Show call. The callback reads labels, clicks
 * buttons and notes what it saw; the test then checks the program state and the stored settings
 * once the Show call has returned. The region and language test works across two processes: it
 * starts this same executable again under another system locale, and the second class opens the
 * window there and prints its labels for the first to compare.
 */
#include "core/frmabout.h"
#include "core/frmoptions.h"
#include "core/globals.h"
#include "core/options.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {
// Environment variable that ties the two classes together: the parent test sets it for the process
// it starts, and the child test skips itself when it is absent.
const char* kLocaleChild = "MIRVO_LOCALE_CHILD";
}

class AboutOptionsTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Puts the default locale to Spanish (Spain) after each test, so that a locale set while a
        // window was open does not carry over.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        ProgramTest::cleanup();
    }

    void versionLine()
    {
        // The third argument lands in the fourth place, after a fixed 0: 2, 5, 12 reads 2.5.0.12.
        QCOMPARE(VersionLine(2, 5, 12), QStringLiteral("Versión: 2.5.0.12"));
        QCOMPARE(ProgramVersionLine(), VersionLine(1, 0, 1));
    }

    // The About window shows the build's version and a notice; Aceptar or a click on the
    // window's free area closes it, a click on a label does not.
    void aboutShowsVersionAndCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Aceptar") << "cmdOK";
        QTest::newRow("free area") << "window";
    }
    void aboutShowsVersionAndCloses()
    {
        QFETCH(QString, how);
        // Starts as true so that the check after ShowAbout proves that the call cleared it.
        Prog().AboutAsSplash = true;
        // A failing QVERIFY in the callback leaves only the callback. This flag stays false if the
        // callback stops early or does not run, so the check after ShowAbout catches both.
        bool closed = false;
        mirvotest::windows().expect(QStringLiteral("frmAbout"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral(" Acerca de Ventoral"));
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblversion"))->text(), ProgramVersionLine());
            auto* info = dialog->findChild<QLabel*>(QStringLiteral("lblInfo"));
            QVERIFY(info->text().contains(QStringLiteral("sin garantía")));
            QVERIFY(!QApplication::overrideCursor());
            auto* maker = dialog->findChild<QLabel*>(QStringLiteral("lblMaker"));
            QTest::mouseClick(maker, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
            if (how == QLatin1String("cmdOK")) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
            } else {
                // A point 3 pixels in from the right and bottom edges. The childAt check makes
                // sure no control lies there, so the click reaches the window itself.
                const QPoint corner(dialog->width() - 3, dialog->height() - 3);
                QVERIFY(!dialog->childAt(corner));
                QTest::mouseClick(dialog, Qt::LeftButton, {}, corner);
            }
            closed = !dialog->isVisible();
        });
        ShowAbout();
        QVERIFY(closed);
        QVERIFY(!Prog().AboutAsSplash);
        QVERIFY(!QApplication::overrideCursor());
    }

    // OK stores the four general options with the box's state; Cancel stores nothing.
    void optionsOkWritesCancelKeeps_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("stored");
        QTest::newRow("Aceptar") << "SScmdOk" << true;
        QTest::newRow("Cancelar") << "SScmdCancel" << false;
    }
    void optionsOkWritesCancelKeeps()
    {
        QFETCH(QString, button);
        QFETCH(bool, stored);
        // A value the window is not asked to change: OK must still store it, next to the box's
        // state.
        Prog().BackUpPath = QStringLiteral("/media/usb");
        mirvotest::windows().expect(QStringLiteral("frmOptions"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Opciones de QZ"));
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("chkImpresionDirecta"));
            QCOMPARE(box->text(), QStringLiteral("No mostrar ventana para configurar impresora"));
            QVERIFY(!box->isChecked());
            // The box was just seen unchecked, so one click turns it on. After OK DirectPrint is
            // true, after Cancel it is still false.
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        ShowOptions();
        QCOMPARE(Prog().DirectPrint, stored);
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), stored ? QStringLiteral("True") : QString());
        QCOMPARE(GetSetting("BackUp", "BackUpPath"), stored ? QStringLiteral("/media/usb") : QString());
        // Counting the keys covers the two options not compared by value above, and shows that
        // Cancel leaves the section empty.
        const int keys = int(GetAllSettings(QStringLiteral("BackUp")).size());
        QCOMPARE(keys, stored ? 4 : 0);
    }

    // The window shows the system's own region and language in their own words, whatever
    // locale the program runs under: a child process runs the window under each system locale.
    void optionsShowTheSystemsRegionAndLanguage_data()
    {
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::newRow("Spain") << "es_ES.UTF-8" << "España" << "Español de España";
        QTest::newRow("Mexico") << "es_MX.UTF-8" << "México" << "Español de México";
        QTest::newRow("France") << "fr_FR.UTF-8" << "France" << "Français";
        QTest::newRow("United States") << "en_US.UTF-8" << "United States" << "American English";
        // With no country or language to name, both labels fall back to the same Spanish text.
        QTest::newRow("C locale") << "C" << "Sin definir" << "Sin definir";
    }
    void optionsShowTheSystemsRegionAndLanguage()
    {
        QFETCH(QString, systemLocale);
        QFETCH(QString, country);
        QFETCH(QString, language);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child starts from a copy of this process's environment, so every one of these is
        // overwritten; one left alone could let the test machine's own locale through.
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.insert(QLatin1String(name), systemLocale);
        env.insert(QLatin1String(kLocaleChild), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Error output joins standard output, so the failure messages below show all that the
        // child wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("OptionsLocaleChild"), QStringLiteral("--"), QStringLiteral("-nocrashhandler")});
        // False after 60 seconds or if the child could not start. Leaving the test then destroys
        // the QProcess, which kills a child still running.
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        // Must match the child's printf format letter for letter. A child that skipped its test
        // would print no such line, so it fails here even with exit code 0.
        QVERIFY2(output.contains(QStringLiteral("país=[%1] lenguaje=[%2]").arg(country, language)), qPrintable(output));
    }
};

// The child side: runs only inside the process that optionsShowTheSystemsRegionAndLanguage starts.
class OptionsLocaleChild : public QObject {
    Q_OBJECT
private slots:
    void showOptions()
    {
        if (!qEnvironmentVariableIsSet(kLocaleChild)) QSKIP("runs only as the child of AboutOptionsTest");
        // This class derives from plain QObject, not ProgramTest, so it has to reset the program
        // state itself.
        ResetProgramState();
        mirvotest::windows().expect(QStringLiteral("frmOptions"), [&](QDialog* dialog) {
            // Written as UTF-8 because the parent decodes it with fromUtf8. The temporary byte
            // arrays live until the printf call ends, so the constData pointers are valid.
            std::printf("país=[%s] lenguaje=[%s]\n",
                        dialog->findChild<QLabel*>(QStringLiteral("lblPais"))->text().toUtf8().constData(),
                        dialog->findChild<QLabel*>(QStringLiteral("lblLenguaje"))->text().toUtf8().constData());
            // Standard output to a pipe is buffered, so the line is pushed out before the window
            // closes.
            std::fflush(stdout);
            dialog->findChild<QPushButton*>(QStringLiteral("SScmdCancel"))->click();
        });
        ShowOptions();
    }
};

// Both classes are registered in one executable, which lets the parent test start its own program
// file to run the child. The .moc include is needed because the Q_OBJECT classes are declared in a
// .cpp file.
MIRVO_TEST_CLASS(AboutOptionsTest)
MIRVO_TEST_CLASS(OptionsLocaleChild)
#include "tst_aboutoptions.moc"
