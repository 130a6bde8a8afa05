#include "core/frmabout.h"
#include "core/frmoptions.h"
#include "core/globals.h"
#include "core/options.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class AboutOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        mirvotest::freshProgramFolder();
        ResetProgramState();
    }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void versionLine()
    {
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
        Prog().AboutAsSplash = true;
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
        Prog().BackUpPath = QStringLiteral("/media/usb");
        mirvotest::windows().expect(QStringLiteral("frmOptions"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Opciones de QZ"));
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("chkImpresionDirecta"));
            QCOMPARE(box->text(), QStringLiteral("No mostrar ventana para configurar impresora"));
            QVERIFY(!box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        ShowOptions();
        QCOMPARE(Prog().DirectPrint, stored);
        QCOMPARE(GetSetting("BackUp", "DirectPrint"), stored ? QStringLiteral("True") : QString());
        QCOMPARE(GetSetting("BackUp", "BackUpPath"), stored ? QStringLiteral("/media/usb") : QString());
        const int keys = int(GetAllSettings(QStringLiteral("BackUp")).size());
        QCOMPARE(keys, stored ? 4 : 0);
    }

    // The country and language are those of the locale at the moment the window opens.
    void optionsShowLocaleOfTheMoment_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("language");
        QTest::newRow("Spain") << QLocale(QLocale::Spanish, QLocale::Spain) << "España" << "Español de España";
        QTest::newRow("Mexico") << QLocale(QLocale::Spanish, QLocale::Mexico) << "México" << "Español de México";
    }
    void optionsShowLocaleOfTheMoment()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, country);
        QFETCH(QString, language);
        QLocale::setDefault(locale);
        Prog().DirectPrint = true;
        mirvotest::windows().expect(QStringLiteral("frmOptions"), [&](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblPais"))->text(), country);
            QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblLenguaje"))->text(), language);
            QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("chkImpresionDirecta"))->isChecked());
            dialog->findChild<QPushButton*>(QStringLiteral("SScmdCancel"))->click();
        });
        ShowOptions();
        QVERIFY(Prog().DirectPrint);
    }
};

MIRVO_TEST_CLASS(AboutOptionsTest)
#include "tst_aboutoptions.moc"
