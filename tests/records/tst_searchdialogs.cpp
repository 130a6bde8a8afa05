// The date, one-text and three-text search dialogs, driven as a user drives them.
#include "records/searchdialogs.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "platform/ui/modal.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {
// Drives the date, one-text and three-text search dialogs by key presses and mouse clicks, then
// checks what they leave in the shared program state. The tests go through runDialog, except the
// one that opens the dialog by its factory. runDialog queues a step for the named window, opens
// the dialog modally and lets the step act on it from inside. State the dialog reads at opening
// has to be seeded before that call. Results are checked partly inside the step, while the dialog
// is open, and partly after the call returns.
const QString kCritical = QStringLiteral("*");

// Adds one for each recorded box that is a beep, the comparison giving 0 or 1. The count runs over
// the whole recorded list, so it is a running total and not the beeps of the last action.
int beeps()
{
    int n = 0;
    for (const RecordedBox& box : mirvotest::boxes().shown())
        n += box.kind == RecordedBox::Beep;
    return n;
}

// Types text key by key (letters beyond ASCII included), as the keyboard sends it.
void typeText(QWidget* box, const QString& text)
{
    // Each character goes straight to the box as the text of a key press without a known key code.
    // The box therefore needs no focus, and letters such as "Ñ" need no key of their own.
    // sendEvent handles the event before it returns, so the event can live on the stack.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// The name and Dialog must belong together: the window is matched by the name and then cast to
// Dialog without a check.
template <class Dialog> void runDialog(const char* name, std::function<void(Dialog*)> step)
{
    // Queued before the dialog exists, because ShowModal does not return until the dialog is
    // closed. The step is copied into the handler.
    mirvotest::windows().expect(QLatin1String(name), [step](QDialog* dialog) {
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        step(static_cast<Dialog*>(dialog));
        // The step has to close the dialog itself, by accepting, cancelling or closing it. A check
        // that fails inside the step returns from the step only, and this line then reports a
        // dialog left open.
        QVERIFY(!dialog->isVisible());
    });
    Dialog dialog;
    ShowModal(&dialog);
}
} // namespace

// Slots ending in _data supply the rows for the slot of the same name, which runs once per row.
// Values a slot writes to Prog() before opening a dialog are part of its scenario.
class SearchDialogsTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // Proceder with the texts typed: the message shown (none: the dialog closes), where the
    // focus goes, and the range stored.
    void findDateValidation_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // A missing start stops the check before anything is stored, so the valid end date typed
        // here does not reach FindDateTo.
        QTest::newRow("no start") << ""
                                  << "01/12/2005"
                                  << "Falta la fecha de inicio de la búsqueda de las notas de consulta."
                                  << "txtDateStart"
                                  << ""
                                  << "";
        // 31 February has the right shape but is no calendar date, so the row needs a real date
        // check and not just a pattern.
        QTest::newRow("bad start") << "31/02/2005"
                                   << ""
                                   << "La fecha inicial de la nota de consulta no es válida. Ejemplo: 24/12/2005 "
                                      "(día/mes/año)"
                                   << "txtDateStart"
                                   << ""
                                   << "";
        // The start is stored before the end is examined. A refused end therefore leaves
        // "01/12/2005" in FindDateFrom and nothing in FindDateTo.
        QTest::newRow("bad end") << "01/12/2005"
                                 << "mañana"
                                 << "La fecha de terminación de la nota de consulta no es válida. Ejemplo: "
                                    "24/12/2005 (día/mes/año)"
                                 << "txtDateEnd"
                                 << "01/12/2005"
                                 << "";
        // Both dates are valid by themselves and are already stored when their order is compared,
        // so both are expected in the state although the dialog refuses them.
        QTest::newRow("end before start") << "24/12/2005"
                                          << "01/12/2005"
                                          << "La fecha de terminación es anterior a la del inicio de la búsqueda de "
                                             "las notas de consulta."
                                          << "txtDateEnd"
                                          << "24/12/2005"
                                          << "01/12/2005";
        // An empty end means a single day: the start "01/03/2005" is stored as the end as well.
        QTest::newRow("one day") << "01/03/2005"
                                 << ""
                                 << ""
                                 << ""
                                 << "01/03/2005"
                                 << "01/03/2005";
        QTest::newRow("range") << "01/12/2005"
                               << "31/12/2005"
                               << ""
                               << ""
                               << "01/12/2005"
                               << "31/12/2005";
    }
    void findDateValidation()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, from);
        QFETCH(QString, to);
        if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
        runDialog<FrmFindDate>("frmFindDate", [&](FrmFindDate* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("  Búsqueda de historiales por fecha"));
            typeText(d->txtDateStart, start);
            typeText(d->txtDateEnd, end);
            // Focus starts in the end box in all rows, so a row expecting "txtDateStart" shows
            // that the dialog moved it there.
            d->txtDateEnd->setFocus();
            QTest::keyClick(d->txtDateEnd, Qt::Key_Return); // the default key
            // A refused search leaves the dialog open, so it is cancelled here to let ShowModal
            // return. The state is compared before the cancel, as the refusal left it.
            if (!message.isEmpty()) {
                QVERIFY(d->isVisible());
                QCOMPARE(d->focusWidget()->objectName(), focus);
                QCOMPARE(Prog().FindDateFrom, from);
                QCOMPARE(Prog().FindDateTo, to);
                QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
                QVERIFY(Prog().FindCancelled);
            }
        });
        // An accepted search closes the dialog from within the key press, so its results are read
        // after the modal call has returned.
        if (message.isEmpty()) {
            QVERIFY(!Prog().FindCancelled);
            QCOMPARE(Prog().FindDateFrom, from);
            QCOMPARE(Prog().FindDateTo, to);
        }
    }

    // Reopened after a cancel: the stored texts, "Todas" again; the options give
    // FirstVisitOnly; the box being typed in is light yellow.
    void findDateReopensWithStoredRange()
    {
        // The seeds differ from what opening must produce: FirstVisitOnly goes from 2 to 0 and
        // FindCancelled from true to false, while the two dates have to survive.
        ProgramState& p = Prog();
        p.FindDateFrom = "01/12/2005";
        p.FindDateTo = "31/12/2005";
        p.FirstVisitOnly = 2;
        p.FindCancelled = true;
        runDialog<FrmFindDate>("frmFindDate", [&](FrmFindDate* d) {
            QCOMPARE(d->txtDateStart->text(), QStringLiteral("01/12/2005"));
            QCOMPARE(d->txtDateEnd->text(), QStringLiteral("31/12/2005"));
            QVERIFY(d->optSubsecuente[0]->isChecked());
            QCOMPARE(p.FirstVisitOnly, qint16(0));
            QVERIFY(!p.FindCancelled);
            d->txtDateEnd->setFocus();
            QCOMPARE(d->txtDateEnd->palette().color(QPalette::Base), QColor(255, 255, 192));
            // Moving the focus away must take the yellow off the box again, so the colour is
            // tested on the same box before and after.
            d->txtDateStart->setFocus();
            QVERIFY(d->txtDateEnd->palette().color(QPalette::Base) != QColor(255, 255, 192));
            QTest::mouseClick(d->optSubsecuente[1], Qt::LeftButton);
            QCOMPARE(p.FirstVisitOnly, qint16(1));
            // Accepting must not reset the option: the 1 set by the click is checked again after
            // the dialog has closed.
            QTest::mouseClick(d->cmdExec, Qt::LeftButton);
        });
        QCOMPARE(p.FirstVisitOnly, qint16(1));
    }

    // The calendar images stand at the end of their own box's row and fill that box with the
    // day picked.
    void findDateCalendarImages()
    {
        // The calendar gets its day from here. Enter on it unchanged must give "24/12/2005" in the
        // box.
        Prog().CalendarDate = QDate(2005, 12, 24);
        runDialog<FrmFindDate>("frmFindDate", [&](FrmFindDate* d) {
            for (const auto& [box, image] : {std::pair{d->txtDateStart, d->imgDateStart}, {d->txtDateEnd, d->imgDateEnd}}) {
                // Both rectangles are mapped into the dialog's own coordinates, so they can be
                // compared whichever parent the box and the image have.
                const QRect boxArea(box->mapTo(d, QPoint()), box->size());
                const QRect imageArea(image->mapTo(d, QPoint()), image->size());
                // The image must begin beyond the box's right edge, and its centre must lie
                // between the box's top and bottom, which puts it on the same row.
                QVERIFY(imageArea.left() > boxArea.right());
                QVERIFY(imageArea.center().y() > boxArea.top() && imageArea.center().y() < boxArea.bottom());
            }
            QCOMPARE(d->imgDateEnd->toolTip(), QStringLiteral("Muestra calendario"));
            // Expected before the click on the image, because that click does not return until the
            // calendar has closed.
            mirvotest::windows().expect(QStringLiteral("frmCalendar"), [](QDialog* calendar) {
                // The key has to reach the view inside the calendar widget that shows the days, so
                // that view is looked up and addressed directly.
                auto* days =
                    calendar->findChild<QCalendarWidget*>(QStringLiteral("Calendar"))->findChild<QAbstractItemView*>();
                QTest::keyClick(days, Qt::Key_Return);
            });
            QTest::mouseClick(d->imgDateEnd, Qt::LeftButton);
            QCOMPARE(d->txtDateEnd->text(), QStringLiteral("24/12/2005"));
            QCOMPARE(d->focusWidget(), d->txtDateEnd);
            // Shows that the day went to the box beside the clicked image and not to the other
            // one.
            QVERIFY(d->txtDateStart->text().isEmpty());
            d->close(); // the title bar's close cancels
        });
        QVERIFY(Prog().FindCancelled);
    }

    // Enter in this dialog's text box cancels, although the search key is enabled. The stored term
    // and last text are seeded with recognisable values and must be unchanged afterwards.
    void findDataEnterCancels()
    {
        Prog().LastFindText1 = "otitis";
        Prog().FindTerm1 = "LIKE '*antes*'";
        runDialog<FrmFindData>("frmFindData", [](FrmFindData* d) {
            QCOMPARE(d->txtName->text(), QStringLiteral("otitis"));
            QCOMPARE(d->txtName->selectedText(), QStringLiteral("otitis"));
            QVERIFY(d->cmdFindAny->isEnabled());
            QCOMPARE(d->StatusBar->currentMessage(), QStringLiteral(" Presione F1 para obtener ayuda"));
            // The old text is selected on opening, so typing replaces "otitis" instead of adding
            // to it.
            QTest::keyClicks(d->txtName, "sarna");
            QTest::keyClick(d->txtName, Qt::Key_Return);
        });
        QVERIFY(Prog().FindCancelled);
        QCOMPARE(Prog().FindTerm1, QStringLiteral("LIKE '*antes*'"));
        QCOMPARE(Prog().LastFindText1, QStringLiteral("otitis"));
    }

    // What "Buscar" hands back: the condition to bind, its text form, the text kept.
    void findDataTerms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressV");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("term");
        // The condition carries the text as a bound value between asterisks, while the term is the
        // same condition written out with quotes.
        QTest::newRow("text") << "otitis media" << false << "LIKE ?" << QVariantList{"*otitis media*"}
                              << "LIKE '*otitis media*'";
        // "%" and "?" in the typed text stay as they are inside the bound value. The "?" in "LIKE
        // ?" is the placeholder and is separate from the one typed.
        QTest::newRow("percent and ?") << "50%?" << false << "LIKE ?" << QVariantList{"*50%?*"} << "LIKE '*50%?*'";
        // The key for an empty field needs no typed text. The condition becomes IS NULL and binds
        // no value.
        QTest::newRow("V") << "" << true << "IS NULL" << QVariantList{} << "IS NULL";
        // Typing the words the key would insert has the same effect as pressing it.
        QTest::newRow("Campo vacío typed") << "Campo vacío" << false << "IS NULL" << QVariantList{} << "IS NULL";
    }
    void findDataTerms()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pressV);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(QString, term);
        runDialog<FrmFindData>("frmFindData", [&](FrmFindData* d) {
            // The box opens empty in these rows, so the search key is still disabled. Typing or
            // the empty-field key has to enable it before the click below.
            QVERIFY(!d->cmdFindAny->isEnabled());
            typeText(d->txtName, typed);
            if (pressV) {
                QTest::mouseClick(d->cmdNull, Qt::LeftButton);
                QCOMPARE(d->txtName->text(), QStringLiteral("Campo vacío"));
                QCOMPARE(d->cmdFindAny->text(), QStringLiteral("Proceder"));
            }
            QTest::mouseClick(d->cmdFindAny, Qt::LeftButton);
        });
        QVERIFY(!Prog().FindCancelled);
        QCOMPARE(Prog().FindCondition, dao::SqlQuery(sql, values));
        QCOMPARE(Prog().FindTerm1, term);
        QCOMPARE(Prog().LastFindText1, pressV ? QStringLiteral("Campo vacío") : typed);
    }

    // The drug window opens the dialog through the registered factory.
    void findDataOpensThroughItsFactory()
    {
        // Registration has to come first, because ShowFindDataModal opens the dialog without
        // naming its class. The step then finds the widgets by object name.
        RegisterFindDataWindow();
        mirvotest::windows().expect(QStringLiteral("frmFindData"), [](QDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("txtName")), "amoxi");
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdFindAny")), Qt::LeftButton);
        });
        ShowFindDataModal();
        QCOMPARE(Prog().FindTerm1, QStringLiteral("LIKE '*amoxi*'"));
    }

    // The boxes take the listed characters and Backspace; others are dropped with a beep.
    void keyFilterBeeps()
    {
        mirvotest::boxes().allowBeeps();
        runDialog<FrmFind2>("frmFind2", [](FrmFind2* d) {
            // Six of the thirteen characters are dropped: * # [ ] ' and ". The other seven,
            // "Ñu?ó(1)", stay in their order, which gives six beeps.
            typeText(d->txtFind1, "Ñu?*#[]'\"ó(1)");
            QCOMPARE(d->txtFind1->text(), QStringLiteral("Ñu?ó(1)"));
            QCOMPARE(beeps(), 6);
            // Backspace is let through without a beep, so the count is still six at the end.
            QTest::keyClick(d->txtFind1, Qt::Key_Backspace);
            QCOMPARE(d->txtFind1->text(), QStringLiteral("Ñu?ó(1"));
            QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        });
        QCOMPARE(beeps(), 6);
        QVERIFY(Prog().FindCancelled);
    }

    // A selection holding "*" and "[" is searched as it reads; "Y" then "O" leaves " OR ".
    void find2SelectionAndConnectors()
    {
        // The selected text must win over the last text searched, "antes". The old second text and
        // second connector are seeded to show that they are not taken over.
        ProgramState& p = Prog();
        p.FindSelectedText = "2*[a";
        p.LastFindText1 = "antes";
        p.LastFindText2 = "oral";
        p.FindConnector2 = " AND ";
        runDialog<FrmFind2>("frmFind2", [&](FrmFind2* d) {
            // The selection is put in whole, although "*" and "[" would be refused if typed into
            // this box.
            QCOMPARE(d->txtFind1->text(), QStringLiteral("2*[a"));
            QVERIFY(d->cmdFindAny->isEnabled());
            QVERIFY(d->cmdPlus1->isVisible() && d->cmdOR1->isVisible());
            QVERIFY(!d->txtFind2->isVisible() && !d->txtFind3->isVisible() && !d->cmdPlus2->isVisible());
            QVERIFY(d->txtFind2->text().isEmpty());
            QVERIFY(p.FindConnector2.isEmpty());
            // The first plus key shows the second box, gives it the focus and sets the connector
            // to " AND ". The OR key clicked later changes the connector and keeps "gota".
            QTest::mouseClick(d->cmdPlus1, Qt::LeftButton);
            QVERIFY(d->txtFind2->isVisible());
            QCOMPARE(d->focusWidget(), d->txtFind2);
            QCOMPARE(p.FindConnector1, QStringLiteral(" AND "));
            QTest::keyClicks(d->txtFind2, "gota");
            QVERIFY(d->cmdPlus2->isVisible());
            QTest::mouseClick(d->cmdOR1, Qt::LeftButton);
            QTest::keyClick(d->txtFind2, Qt::Key_Return); // "&Proceder" is the default key
        });
        QVERIFY(!p.FindCancelled);
        // The stored terms hold the text as it stands between two asterisks. Escaping is left to
        // FindTermPattern.
        QCOMPARE(p.FindTerm1, QStringLiteral("*2*[a*"));
        QCOMPARE(p.FindTerm2, QStringLiteral("*gota*"));
        QVERIFY(p.FindTerm3.isEmpty());
        QCOMPARE(p.FindConnector1, QStringLiteral(" OR "));
        QVERIFY(p.FindConnector2.isEmpty());
        // The outer asterisks stay wildcards, while the inner "*" and "[" become "[*]" and "[[]"
        // so that they match themselves. With true, "a" also widens to "[aá]". With false,
        // "*gota*" comes back unchanged.
        QCOMPARE(FindTermPattern(p.FindTerm1, true), QStringLiteral("*2[*][[][aá]*"));
        QCOMPARE(FindTermPattern(p.FindTerm2, false), QStringLiteral("*gota*"));
        QCOMPARE(p.LastFindText1, QStringLiteral("2*[a"));
        QCOMPARE(p.LastFindText2, QStringLiteral("gota"));
    }

    // Emptying box 1 disables "&Proceder", and Enter with it; the title bar's close cancels.
    void find2EmptyBoxAndTitleBarClose()
    {
        Prog().LastFindText1 = "perro";
        // Set to false so that the true found at the end must come from closing the dialog.
        Prog().FindCancelled = false;
        runDialog<FrmFind2>("frmFind2", [](FrmFind2* d) {
            QCOMPARE(d->txtFind1->selectedText(), QStringLiteral("perro"));
            // The text is selected on opening, so a single Delete empties the box.
            QTest::keyClick(d->txtFind1, Qt::Key_Delete);
            QVERIFY(!d->cmdFindAny->isEnabled());
            QVERIFY(!d->cmdPlus1->isVisible());
            QTest::keyClick(d->txtFind1, Qt::Key_Return);
            QVERIFY(d->isVisible());
            d->close();
        });
        QVERIFY(Prog().FindCancelled);
        QCOMPARE(Prog().LastFindText1, QStringLiteral("perro"));
    }
};

// The class is declared in a .cpp file, so the moc include below has to stay: it brings in the
// code that Q_OBJECT declares.
MIRVO_TEST_CLASS(SearchDialogsTest)
#include "tst_searchdialogs.moc"
