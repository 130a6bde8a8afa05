// The help: the page the build makes beside the program from the windows' status-bar hints,
// and F1 or Ayuda opening it with the desktop.
#include "tst_programwindows.h"

#include "core/helppage.h"
#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "records/searchdialogs.h"
#include "platform/sys/desktopopen.h"
#include "platform/ui/statushints.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <memory>

namespace {
using programwindows::mainStandIn;
using programwindows::WindowMaker;

QString builtPage()
{
    QFile page(QStringLiteral(MIRVO_HELP_PAGE));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}
} // namespace

class HelpTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void init()
    {
        FreshFolderTest::init();
        programwindows::prepareDrugWindows();
    }
    void cleanup()
    {
        SetDesktopOpener([](const QUrl&) { return true; });
        FreshFolderTest::cleanup();
    }

    // The page the build wrote has a section for each window with every fixed hint of it.
    void builtPageHoldsEveryWindowsHints_data()
    {
        programwindows::addWindowRows({"main window", "pet search", "date and time", "agenda", "drug window",
                                       "prescription header options", "tools"});
    }
    void builtPageHoldsEveryWindowsHints()
    {
        QFETCH(WindowMaker, make);
        const QString page = builtPage();
        QVERIFY2(!page.isEmpty(), MIRVO_HELP_PAGE " was not built");
        std::unique_ptr<QWidget> window(make());
        QVERIFY(page.contains(QStringLiteral("<h2 id=\"%1\">").arg(window->objectName())));
        int hints = 0;
        for (const StatusHints* table : window->findChildren<StatusHints*>()) {
            for (const auto& [key, hint] : table->fixedHints()) {
                if (hint.trimmed().isEmpty() || hint.contains(QStringLiteral("F1"))) continue;
                QVERIFY2(page.contains(hint.simplified().toHtmlEscaped()), qPrintable(key + ": " + hint));
                ++hints;
            }
        }
        QVERIFY(hints > 0);
    }

    // A key's row names it as the window shows it, beside what it does; the function keys of
    // the menus are listed too; the hints that send the user to F1 are not.
    void rowsNameTheKeys()
    {
        const QString page = builtPage();
        QVERIFY(page.contains(
            QStringLiteral("<tr><th>Nuevo</th><td>Da de alta a una mascota que acude por primera vez</td></tr>")));
        QVERIFY(page.contains(QStringLiteral("<tr><th>F11</th><td>Abrir formato...</td></tr>")));
        QVERIFY(!page.contains(QStringLiteral("F1 para obtener ayuda")));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    }

    // With no help file in the program folder, F1 in any window and the menu Ayuda open the
    // page beside the program, with no box.
    void f1AndAyudaOpenThePageBesideTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("F1 in the pet search") << "F1 search";
        QTest::newRow("F1 in the drug window") << "F1 drugs";
        QTest::newRow("Ayuda, Contenido") << "menu";
    }
    void f1AndAyudaOpenThePageBesideTheProgram()
    {
        QFETCH(QString, how);
        const QString besideProgram = QCoreApplication::applicationDirPath() + '/' + HelpPageFileName();
        QVERIFY(!QFile::exists(besideProgram));
        QFile page(besideProgram);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        const auto removePage = qScopeGuard([&] { QFile::remove(besideProgram); });
        QList<QUrl> opened;
        SetDesktopOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        OpenHelpOnF1();
        if (how == QLatin1String("F1 search")) {
            FrmFindData window;
            window.show();
            QTest::keyClick(window.findChild<QLineEdit*>(), Qt::Key_F1);
        } else {
            FrmFarmacos window(&mainStandIn());
            window.show();
            if (how == QLatin1String("menu"))
                window.findChild<QAction*>(QStringLiteral("mnuHelpContent"))->trigger();
            else
                QTest::keyClick(&window, Qt::Key_F1);
        }
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(besideProgram)});
    }
};

MIRVO_TEST_CLASS(HelpTest)
#include "tst_help.moc"
