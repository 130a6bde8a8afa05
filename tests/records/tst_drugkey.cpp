// The toolbar key "Fármacos": the drug catalogue opens over the main window, and the view's
// keys come back when it closes.
#include "tst_drugwindowfixture.h"

#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/vbtimer.h"
#include "support/drugwindowaccess.h"
#include "support/testmain.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace notefixture;

class DrugKeyTest : public notefixture::DrugWindowFixture {
    Q_OBJECT

private slots:
    void keyOpensTheCatalogueAndGivesBackTheViewsKeys_data()
    {
        QTest::addColumn<QString>("view");
        // The value is the toolbar key of the view, used both to open it and to know which key
        // stays disabled.
        QTest::newRow("pets") << "ID";
        QTest::newRow("notes") << "Hist";
    }
    void keyOpensTheCatalogueAndGivesBackTheViewsKeys()
    {
        QFETCH(QString, view);
        QVERIFY(startProgram({QStringLiteral("Bruno")},
                             {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Otitis"),
                               QStringLiteral("Otitis externa"), QStringLiteral("Amoxicilina")}}));
        w->Toolbar_ButtonClick(view);
        // Kept to show that opening and closing the catalogue leaves the program state as it was.
        const int state = Prog().HistoriaState;
        QVERIFY(Inside(w).toolbarButton(QStringLiteral("Farmacos"))->isEnabled());
        // Set by the handler and compared after the window has closed: the catalogue's parent must
        // be the main window.
        QWidget* opened = nullptr;
        // Registered before the toolbar key is pressed, because the handler closes the catalogue
        // with its own back key.
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            opened = f->parentWidget();
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QVERIFY(!Inside(f).prescriptionMode());
            QTest::mouseClick(Inside(f)->cmdBackTofrmHistoria, Qt::LeftButton);
            QVERIFY(!f->isVisible());
        });
        w->Toolbar_ButtonClick(QStringLiteral("Farmacos"));
        QCOMPARE(opened, static_cast<QWidget*>(w));
        QCOMPARE(Prog().HistoriaState, state);
        // Only the key of the view in front is disabled. In the pets view that is "ID"; in the
        // notes view it would be "Hist", which is not in this list, so all three must be enabled.
        for (const char* key : {"ID", "Exit", "Farmacos"})
            QCOMPARE(Inside(w).toolbarButton(QLatin1String(key))->isEnabled(), QLatin1String(key) != view);
        exitProgram();
    }
};

MIRVO_TEST_CLASS(DrugKeyTest)
#include "tst_drugkey.moc"
