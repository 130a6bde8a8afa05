// The main window's Agenda key: the appointments window opens for the pet shown and the
// main window comes back on the same pet and view.
#include "records/frmhistoria.h"
#include "records/frmshowid.h"
#include "records/programrun.h"
#include "tst_notefixture.h"
#include "tst_petfixture.h"

#include "agenda/frmagenda.h"
#include "core/globals.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/simplecombo.h"
#include "support/dbrows.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class AgendaKeyTest : public notefixture::MainWindowFixture {
    Q_OBJECT
private slots:
    void cleanup()
    {
        MainWindowFixture::cleanup();
        UnloadProgressWindow();
    }

    void opensForThePetShownAndComesBack()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString pet = w->txtAnimalName->text();
        QVERIFY(!pet.isEmpty());
        QVERIFY(w->toolbarButton(QStringLiteral("Agenda"))->isEnabled());
        bool exitsLocked = false;
        mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
            auto* agenda = qobject_cast<FrmAgenda*>(dialog);
            QVERIFY(agenda);
            QCOMPARE(agenda->lblNamePac->text(), pet);
            QCOMPARE(Prog().CurrentPetName, pet);
            exitsLocked = !w->toolbarButton(QStringLiteral("Exit"))->isEnabled() &&
                          !w->toolbarButton(QStringLiteral("Agenda"))->isEnabled();
            QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                     QStringList({QStringLiteral("No hay citas")}));
            QTest::mouseClick(agenda->Toolbar->widgetForAction(agenda->toolbarButton(QStringLiteral("Cancelar"))),
                              Qt::LeftButton);
        });
        QTest::mouseClick(w->toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QVERIFY(exitsLocked);
        // Back on the same pet, its keys given back, the normal pointer, no placeholder left.
        QCOMPARE(w->txtAnimalName->text(), pet);
        QCOMPARE(w->frontGroup(), 1);
        QVERIFY(w->toolbarButton(QStringLiteral("Agenda"))->isEnabled());
        QVERIFY(w->toolbarButton(QStringLiteral("Exit"))->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")), QStringList());
    }

    // An appointment given shows at once as the pet's next one; a line's pet opens the
    // identification window.
    void bookingReachesTheMainWindow()
    {
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString pet = w->txtAnimalName->text();
        mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
            auto* agenda = qobject_cast<FrmAgenda*>(dialog);
            QVERIFY(agenda);
            agenda->cboHora->setCurrentText(QStringLiteral("10"));
            emit agenda->cboHora->activated(agenda->cboHora->currentIndex());
            QTest::mouseClick(agenda->cmdSetAppoiment, Qt::LeftButton);
            QCOMPARE(w->txtProxCitaID->text(), QStringLiteral("12/12/2026 10:00"));
            mirvotest::windows().expect(QStringLiteral("frmShowID"), [&](QDialog* id) {
                auto* show = qobject_cast<FrmShowID*>(id);
                QVERIFY(show);
                QCOMPARE(show->txtAnimalName->text(), pet);
                id->close();
            });
            agenda->cboCitasAplicadas->setListIndex(0);
            QTest::mouseClick(agenda->cmdShowID, Qt::LeftButton);
            QTest::mouseClick(agenda->toolbarWidget(QStringLiteral("Salir")), Qt::LeftButton);
        });
        QTest::mouseClick(w->toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(w->txtAnimalName->text(), pet);
        QCOMPARE(w->txtProxCitaID->text(), QStringLiteral("12/12/2026 10:00"));
        QCOMPARE(Prog().RecipeNextAppointment, QStringLiteral("12/12/2026 10:00 hr"));
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                 QStringList({QStringLiteral("10:00  ") + pet + QStringLiteral("\r\n")}));
        SetClockForTests(QDateTime());
    }
};

MIRVO_TEST_CLASS(AgendaKeyTest)
#include "tst_agendakey.moc"
