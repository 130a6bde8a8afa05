// Composing a prescription in the drug window opened from a note: what the panel shows when it
// opens, drugs and doses picked from the catalogue, the separator, the owner's address, the
// keys of the prescription box, the next appointment through the agenda, and the hand-back
// questions of "Volver a historiales".
#include "pharmacy/frmfarmacos.h"

#include "core/globals.h"
#include "core/options.h"
#include "core/windowutils.h"
#include "pharmacy/drugfixture.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/modal.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "support/drugwindowaccess.h"
#include "support/focusback.h"
#include "support/scriptedboxes.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using drugfixture::makeDrugCatalogue;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Asked first when leaving with a changed prescription. Yes leads on to the second question; No
// and Cancel settle the matter here.
const QString kCarryQuestion =
    QStringLiteral("¿Desea que los cambios de esta receta pasen al tratamiento de la nota de consulta de la mascota?.");
const QString kReplaceQuestion = QStringLiteral("¿Desea que esta receta reemplace el tratamiento en la nota de "
                                                "consulta?\r\nResponda [No] para que esta receta se agregue al "
                                                "tratamiento.");

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A click on the drug's row in the open list of the drug combo.
void chooseDrug(FrmFarmacos* f, const QString& name)
{
    // The list has to be open before its rows can be clicked.
    DataCombo* combo = Inside(f)->DBComboFarmaRecipe;
    combo->showList();
    int row = -1;
    // The loop stops at the first row with that name, and row stays -1 when there is none. The
    // check that follows then leaves this helper, but the step that called it goes on.
    for (int i = 0; i < combo->ListCount() && row < 0; ++i)
        if (combo->ListText(i) == name) row = i;
    QVERIFY2(row >= 0, qPrintable(name));
    QListView* list = combo->listView();
    const QModelIndex index = list->model()->index(row, 0);
    // visualRect() gives a place in the visible part of the list. Without scrolling first, a row
    // further down would lie outside it and the click would miss.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void choosePresentation(FrmFarmacos* f, int row)
{
    // Rows count from 0. Nothing is scrolled here, so the row has to exist and be in view.
    QListWidget* list = Inside(f)->ListPresentacion;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

QStringList presentations(FrmFarmacos* f)
{
    QStringList rows;
    for (int i = 0; i < Inside(f)->ListPresentacion->count(); ++i)
        rows << Inside(f)->ListPresentacion->item(i)->text();
    return rows;
}
} // namespace

class RecipePanelTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT

    // The note's side of the hand-off, as the "Receta" key of a note leaves it.
    void handIn(const QString& treatment, const QString& next = QString(), const QString& address = QString())
    {
        ProgramState& p = Prog();
        p.CurrentPetName = QStringLiteral("Firulais");
        p.RecipeTreatmentText = treatment;
        p.RecipeNextAppointment = next;
        p.RecipeOwnerAddress = address;
        // Cleared so that a true value after the window closes can have come from the window
        // itself.
        p.RecipeChanged = false;
    }

    void open(const std::function<void(FrmFarmacos*)>& step) { drugfixture::openDrugWindow(step, 10); }

private slots:
    void init()
    {
        DrugWindowFixture::init();
        // Gives the prescription its date: opensFilledFromTheNote() expects "05/sep/2024".
        SetClockForTests(QDateTime(QDate(2024, 9, 5), QTime(9, 30)));
        // One drug has two presentations with an empty line between them, the other a null value.
        // They serve to show that empty lines make no row and that a missing text gets the "No
        // recabadas" row.
        makeDrugCatalogue({{QStringLiteral("Amoxil"), QStringLiteral("Tabletas 500 mg\r\n\r\nUna cada 8 hr")},
                           {QStringLiteral("Bromuro"), QVariant()}});
    }

    void cleanup()
    {
        // The openers set by the tests hold references to local variables of the test function.
        // They have to go before another test could call them.
        SetAgendaWindowOpener(nullptr);
        DrugWindowFixture::cleanup();
    }

    void opensFilledFromTheNote()
    {
        handIn(QStringLiteral("Gotas\r\ncada 8 h"), QStringLiteral("24/12/2025 10:30 hr"));
        // Saved before opening, since the window loads its options then. The body's margin below
        // becomes 8, while the header's margin is a separate option and stays at 35.
        SaveSetting("RecipeText", "RecipeLeftMargin", "8");
        open([&](FrmFarmacos* f) {
            const ProgramState& p = Prog();
            QCOMPARE(Inside(f)->txtRecipeName->Text(), QStringLiteral("Firulais"));
            QCOMPARE(Inside(f)->txtRecipeName->toolTip(), QStringLiteral("Nombre de la mascota"));
            QCOMPARE(p.RecipeDate, QStringLiteral("05/sep/2024"));
            QCOMPARE(Inside(f)->txtRecipeDate->Text(), p.RecipeDate);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\ncada 8 h"));
            // Right after opening, the working copy and the treatment handed in are equal.
            QCOMPARE(p.RecipeDraftText, p.RecipeTreatmentText);
            QCOMPARE(Inside(f)->txtProxC->text(), QStringLiteral("24/12/2025 10:30 hr"));
            QCOMPARE(p.RecipeOptions.RecipeLeftMargin, 8);
            QCOMPARE(p.RecipeHeaderOptions.RecipeLeftMargin, 35);
            QCOMPARE(Inside(f)->txtRecipe->font().family(), QStringLiteral("Courier New"));
            QVERIFY(Inside(f)->cmdHeaderOptions->isVisible() && Inside(f)->cmdHeaderOptions->isEnabled());
            QVERIFY(Inside(f)->cmdRecipe->isEnabled());
            QCOMPARE(Inside(f)->hints->hintFor(Inside(f)->cmdAgenda), QStringLiteral("Abre la agenda para dar la próxima cita."));
            QCOMPARE(Inside(f)->hints->hintFor(Inside(f)->cmdBackToRecipe),
                     QStringLiteral("Para volver al área de elaboración de la receta."));
            // This is the colour a box has while it holds the focus, as
            // leavingTheBoxesCommitsThem() shows, so the window opens ready for typing in the
            // prescription.
            QCOMPARE(Inside(f)->txtRecipe->palette().color(QPalette::Base), QColor(255, 255, 192));
        });
    }

    void handBack_data()
    {
        QTest::addColumn<QString>("treatment");
        QTest::addColumn<QString>("composed"); // null: left as handed in
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("handedBack");
        const QString gotas = QStringLiteral("Gotas\r\ncada 8 h\r\n");
        const QString reposo = QStringLiteral("Reposo");
        // The empty answer list means that no question may come up: the text in the box is still
        // the one handed in.
        QTest::newRow("untouched") << gotas << QString() << QList<int>{} << true << false << gotas;
        // An emptied box is not taken as a wish to erase the treatment. The window closes without
        // asking and the note keeps its text.
        QTest::newRow("emptied") << gotas << "" << QList<int>{} << true << false << gotas;
        // A lone line break is treated like an empty box.
        QTest::newRow("single line break") << gotas << kCrLf << QList<int>{} << true << false << gotas;
        QTest::newRow("replace") << gotas << reposo << QList<int>{vb::Yes, vb::Yes} << true << true << reposo;
        // Adding puts a line break between the old treatment and the new text. The old one already
        // ends in a break here, so the result has an empty line: "Gotas", "cada 8 h", "",
        // "Reposo".
        QTest::newRow("add") << gotas << reposo << QList<int>{vb::Yes, vb::No} << true << true
                             << gotas + kCrLf + reposo;
        // The line break is put in even when there is nothing before it, so the treatment then
        // starts with an empty line.
        QTest::newRow("add to an empty treatment")
            << "" << reposo << QList<int>{vb::Yes, vb::No} << true << true << kCrLf + reposo;
        // No to the first question still closes the window, but without passing anything on, and
        // the second question is not asked.
        QTest::newRow("not carried") << gotas << reposo << QList<int>{vb::No} << true << false << gotas;
        // Cancel at either question keeps the window open and the note's treatment as it was. In
        // the next row this holds although the first answer was Yes.
        QTest::newRow("cancel first") << gotas << reposo << QList<int>{vb::Cancel} << false << false << gotas;
        QTest::newRow("cancel second") << gotas << reposo << QList<int>{vb::Yes, vb::Cancel} << false << false
                                       << gotas;
    }
    void handBack()
    {
        QFETCH(QString, treatment);
        QFETCH(QString, composed);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        QFETCH(bool, changed);
        QFETCH(QString, handedBack);
        handIn(treatment);
        open([&](FrmFarmacos* f) {
            // A null value leaves the box alone, while an empty one clears it. The rows
            // "untouched" and "emptied" depend on that difference.
            if (!composed.isNull()) Inside(f)->txtRecipe->SetText(composed);
            const QStringList questions{kCarryQuestion, kReplaceQuestion};
            // The first answer belongs to the carry question and the second to the replace
            // question. The number of answers thus says how many questions are expected: {Yes, No}
            // announces both, {Cancel} the first alone.
            for (int i = 0; i < answers.size(); ++i)
                mirvotest::boxes().expectMessage(questions.at(i), answers.at(i));
            click(Inside(f)->cmdBackToHist);
            QCOMPARE(!f->isVisible(), closed);
            QCOMPARE(Prog().RecipeChanged, changed);
            QCOMPARE(Prog().RecipeTreatmentText, handedBack);
            // After a Cancel the user goes on working, so the composed text has to be still in the
            // box.
            if (!closed) QCOMPARE(Inside(f)->txtRecipe->Text(), composed);
        });
    }

    void drugsAndDosesFromTheCatalogue()
    {
        // The text ends in a line break, so the first drug begins a line of its own.
        handIn(QStringLiteral("Gotas\r\n"));
        open([&](FrmFarmacos* f) {
            QCOMPARE(Inside(f)->DBComboFarmaRecipe->toolTip(), QStringLiteral("Clic para pasar el medicamento a la receta"));
            chooseDrug(f, QStringLiteral("Amoxil"));
            // The name is followed by a blank and not by a line break, so that a dose picked next
            // lands on the same line.
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\nAmoxil "));
            // The empty line in the stored text gives no row, so the second dose is row 1.
            QCOMPARE(presentations(f), (QStringList{"Tabletas 500 mg", "Una cada 8 hr"}));
            QCOMPARE(Inside(f)->ListPresentacion->toolTip(),
                     QStringLiteral("Clic para pasar la presentación o dosis a la receta"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
            // The caret at the end of the text lets the user type on from there, and the next pick
            // is added after what is written.
            QCOMPARE(Inside(f)->txtRecipe->SelStart(), Inside(f)->txtRecipe->TextLength());
            // Row 1 is "Una cada 8 hr". A dose completes the line, so a line break comes after it
            // and the next drug starts on a new one.
            choosePresentation(f, 1);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\nAmoxil Una cada 8 hr\r\n"));
            chooseDrug(f, QStringLiteral("Amoxil"));
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\nAmoxil Una cada 8 hr\r\nAmoxil "));
            // No presentations recorded; the catalogue follows the chosen drug.
            chooseDrug(f, QStringLiteral("Bromuro"));
            // The placeholder stands in the list for a drug without presentations. The choice also
            // moves the catalogue panel to that drug, though the panel is not in front.
            QCOMPARE(presentations(f), QStringList{"No recabadas"});
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Bromuro"));
        });
    }

    void separatorLine_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("dashes");
        // The count is the line length less the margin less 3: 88 - 16 - 3 = 69, and in the next
        // row 20 - 16 - 3 = 1.
        QTest::newRow("defaults") << 88 << 16 << 69;
        QTest::newRow("one left") << 20 << 16 << 1;
        // 19 - 16 - 3 = 0 leaves no room for a dash, and a fixed 20 are written. The negative
        // result in the last row, 31 - 80 - 3 = -52, gets the same 20.
        QTest::newRow("nothing left") << 19 << 16 << 20;
        QTest::newRow("margin past the line") << 31 << 80 << 20;
    }
    void separatorLine()
    {
        QFETCH(int, length);
        QFETCH(int, margin);
        QFETCH(int, dashes);
        // Both values are stored before the window opens, because the separator is worked out from
        // the options loaded there.
        SaveSetting("RecipeText", "RecipeLenOfLine", QString::number(length));
        SaveSetting("RecipeText", "RecipeLeftMargin", QString::number(margin));
        handIn(QStringLiteral("Amoxil\r\nReposo"));
        open([&](FrmFarmacos* f) {
            // The selected "Reposo" is replaced.
            Inside(f)->txtRecipe->SetSelStart(8);
            // "Amoxil" and its line break take 6 + 2 = 8 characters, so the selection set here
            // covers exactly the six letters of "Reposo".
            Inside(f)->txtRecipe->SetSelLength(6);
            click(Inside(f)->cmdSeparator);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Amoxil\r\n") + QString(dashes, '-') + kCrLf);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
        });
    }

    void ownersAddressAboveTheText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("address and phones") << QStringLiteral("Calle Olmo 4\r\nTeléfono: 555 1234");
        // Without an address the label and the empty lines are written all the same, leaving room
        // for the user to fill in.
        QTest::newRow("none known") << QString();
    }
    void ownersAddressAboveTheText()
    {
        QFETCH(QString, address);
        handIn(QStringLiteral("Amoxil 500 mg"), QString(), address);
        // Label line, address, and two line breaks: one ends the address and the other leaves an
        // empty line before the prescription.
        const QString block = QStringLiteral("Domicilio: \r\n") + address + kCrLf + kCrLf;
        open([&](FrmFarmacos* f) {
            // "Amoxil" in bold keeps its bold below the address.
            Inside(f)->txtRecipe->SetSelStart(0);
            Inside(f)->txtRecipe->SetSelLength(6);
            Inside(f)->txtRecipe->SetSelBold(true);
            // "Amoxil" is still selected when the box is ticked. The block goes in at the top and
            // does not replace the selection.
            click(Inside(f)->SSCheckDom);
            QCOMPARE(Inside(f)->txtRecipe->Text(), block + QStringLiteral("Amoxil 500 mg"));
            // The block's length is also the new position of "Amoxil", since line breaks count as
            // two characters in both.
            const int amoxil = int(block.size());
            Inside(f)->txtRecipe->SetSelStart(amoxil);
            Inside(f)->txtRecipe->SetSelLength(6);
            QCOMPARE(Inside(f)->txtRecipe->SelBold(), std::optional<bool>(true));
            Inside(f)->txtRecipe->SetSelStart(0);
            // The nine letters of "Domicilio" have to be plain: the block must not take on the
            // bold of the text it was put in front of.
            Inside(f)->txtRecipe->SetSelLength(9);
            QCOMPARE(Inside(f)->txtRecipe->SelBold(), std::optional<bool>(false));
            // Unticking changes nothing; ticking again writes the block again.
            click(Inside(f)->SSCheckDom);
            QCOMPARE(Inside(f)->txtRecipe->Text(), block + QStringLiteral("Amoxil 500 mg"));
            click(Inside(f)->SSCheckDom);
            // The text is not searched for an earlier block, so a second tick puts another copy
            // above the first.
            QCOMPARE(Inside(f)->txtRecipe->Text(), block + block + QStringLiteral("Amoxil 500 mg"));
        });
    }

    void prescriptionBoxKeysAndRightButton()
    {
        handIn(QStringLiteral("Amoxil"));
        open([&](FrmFarmacos* f) {
            RichTextBox* box = Inside(f)->txtRecipe;
            box->setFocus();
            box->SetSelStart(box->TextLength());
            Clipboard::SetText(QStringLiteral(" 500 mg"));
            // With Shift held the paste does not happen; the same key with Control alone pastes in
            // the next step. The text is compared after each key, so a failure points to one key.
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(box->Text(), QStringLiteral("Amoxil"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(box->Text(), QStringLiteral("Amoxil 500 mg"));
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), QStringLiteral("Amoxil"));
            box->SetSelStart(0);
            box->SetSelLength(3);
            // Cutting has two results to check, the text left in the box and the letters now in
            // the clipboard. They replace the " 500 mg" put there before.
            QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(box->Text(), QStringLiteral("xil"));
            QCOMPARE(Clipboard::GetText(), QStringLiteral("Amo"));

            // The focus is moved away first. Otherwise the last check could not tell whether the
            // right click brought it to the prescription.
            Inside(f)->txtProxC->setFocus();
            QTest::mouseClick(box->viewport(), Qt::RightButton, {}, QPoint(10, 10));
            QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(Inside(f)->mnuEdit));
            // The open menu holds the input while it is up, so it is closed before the focus is
            // looked at.
            Inside(f)->mnuEdit->close();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        });
    }

    // Leaving the name, date and appointment boxes changes what the header and body print.
    void leavingTheBoxesCommitsThem()
    {
        handIn(QString(), QStringLiteral("24/12/2025 10:30 hr"));
        open([&](FrmFarmacos* f) {
            Inside(f)->txtRecipeName->setFocus();
            Inside(f)->txtRecipeName->SetText(QStringLiteral("Firulais II"));
            // Setting the text does not commit it; moving the focus to the next box does. The same
            // pattern follows for the date and the appointment, each checked in the shared state
            // after its box is left.
            Inside(f)->txtRecipeDate->setFocus();
            QCOMPARE(Prog().CurrentPetName, QStringLiteral("Firulais II"));
            QCOMPARE(Inside(f)->txtRecipeDate->palette().color(QPalette::Base), QColor(255, 255, 192));
            // The highlight moves with the focus, so the box just left has lost it.
            QVERIFY(Inside(f)->txtRecipeName->palette().color(QPalette::Base) != QColor(255, 255, 192));
            Inside(f)->txtRecipeDate->SetText(QStringLiteral("06/sep/2024"));
            Inside(f)->txtProxC->setFocus();
            QCOMPARE(Prog().RecipeDate, QStringLiteral("06/sep/2024"));
            Inside(f)->txtProxC->setText(QStringLiteral("01/01/2026 09:00 hr"));
            Inside(f)->txtRecipe->setFocus();
            QCOMPARE(Prog().RecipeNextAppointment, QStringLiteral("01/01/2026 09:00 hr"));
        });
    }

    // The agenda stores an appointment (or not) and the box shows what it left.
    void nextAppointmentThroughTheAgenda_data()
    {
        QTest::addColumn<QString>("typed");  // committed in the box before the agenda
        QTest::addColumn<QString>("booked"); // null: closed without storing one
        QTest::addColumn<QString>("shown");
        const QString handed = QStringLiteral("24/12/2025 10:30 hr");
        // The opener adds " hr" to what is booked, which is why the text shown is longer than the
        // one in the booked column.
        QTest::newRow("booked") << QString() << QStringLiteral("07/10/2024 16:00") << "07/10/2024 16:00 hr";
        QTest::newRow("nothing stored") << QString() << QString() << handed;
        // The typed words have to be committed before the agenda opens. The box shows the shared
        // state again afterwards, and without the commit the appointment handed in would come back
        // over them.
        QTest::newRow("typed, nothing stored") << "Revisión en una semana" << QString() << "Revisión en una semana";
    }
    void nextAppointmentThroughTheAgenda()
    {
        QFETCH(QString, typed);
        QFETCH(QString, booked);
        QFETCH(QString, shown);
        handIn(QString(), QStringLiteral("24/12/2025 10:30 hr"));
        QWidget* agendaParent = nullptr;
        QString agendaPet;
        // Takes the place of the agenda window. It notes what it was given at the moment of the
        // call, and writes an appointment just when the row has one.
        SetAgendaWindowOpener([&](QWidget* parent) {
            agendaParent = parent;
            agendaPet = Prog().CurrentPetName;
            if (!booked.isNull()) Prog().RecipeNextAppointment = booked + QStringLiteral(" hr");
        });
        open([&](FrmFarmacos* f) {
            // The new name is still uncommitted in the rows without typed text when the agenda
            // button is clicked. The agenda has to see "Firulais II" and not the name handed in.
            Inside(f)->txtRecipeName->setFocus();
            Inside(f)->txtRecipeName->SetText(QStringLiteral("Firulais II"));
            if (!typed.isNull()) {
                Inside(f)->txtProxC->setFocus();
                Inside(f)->txtProxC->setText(typed);
            }
            click(Inside(f)->cmdAgenda);
            QCOMPARE(agendaParent, static_cast<QWidget*>(f));
            QCOMPARE(agendaPet, QStringLiteral("Firulais II"));
            QCOMPARE(Inside(f)->txtProxC->text(), shown);
        });
    }

    // The dose list getting the focus back (a box closed over it) is no pick: Enter passes
    // nothing into the prescription until the user moves to a dose.
    void theDoseListGetsTheFocusWithoutAPick()
    {
        handIn(QStringLiteral("Gotas"));
        open([&](FrmFarmacos* f) {
            chooseDrug(f, QStringLiteral("Amoxil"));
            // Kept for comparison, so the checks below show just what the Enter key adds.
            const QString chosen = Inside(f)->txtRecipe->Text();
            mirvotest::focusBack(Inside(f)->ListPresentacion);
            // No row is current, so the Enter key that follows has nothing to pass on. If the
            // focus made the first row current, that key would write a dose nobody chose.
            QCOMPARE(Inside(f)->ListPresentacion->currentRow(), -1);
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Return);
            QCOMPARE(Inside(f)->txtRecipe->Text(), chosen);
            // From no current row, one Down goes to the first dose, and now Enter passes it on
            // with its line break.
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Down);
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Return);
            QCOMPARE(Inside(f)->txtRecipe->Text(), chosen + QStringLiteral("Tabletas 500 mg\r\n"));
        });
    }

    // The agenda closing over the prescription gives the focus back to the prescription text,
    // each time it is opened.
    void theFocusGoesBackToThePrescriptionAfterTheAgenda()
    {
        handIn(QStringLiteral("Gotas"));
        // A real modal window is needed here: the focus has to leave the prescription window and
        // come back when the dialog closes.
        SetAgendaWindowOpener([](QWidget* parent) {
            QDialog agenda(parent);
            agenda.setObjectName(QStringLiteral("frmAgenda"));
            ShowModal(&agenda);
        });
        open([&](FrmFarmacos* f) {
            for (int opening = 1; opening <= 2; ++opening) {
                // The handler is registered before the key press and again in each round, because
                // the dialog opens and is rejected while that key is being handled.
                mirvotest::windows().expect(QStringLiteral("frmAgenda"), [](QDialog* agenda) { agenda->reject(); });
                Inside(f)->cmdAgenda->setFocus();
                QTest::keyClick(Inside(f)->cmdAgenda, Qt::Key_Return);
                // The window's own focus widget is asked for, not the application's, so the check
                // does not depend on the window being the active one again. The button had the
                // focus before, so finding the text box here means it was moved.
                QCOMPARE(f->focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
            }
        });
    }

    // Tab goes through the prescription panel's controls and, from "Fármacos", through the
    // catalogue's, with "Recetas" in place of "Historiales"; "Recetas" brings the panel's
    // back. Tab moves on from the three text boxes instead of writing a tab.
    void tabStopsFollowThePanelInFront()
    {
        handIn(QStringLiteral("Gotas"));
        // The order is part of the check: it is the path of the Tab key starting from the name
        // box, and a control added to the panel needs its place in this list.
        const QStringList prescription{
            "txtRecipeName",    "txtRecipeDate",    "txtRecipe",     "DBComboFarmaRecipe/text",
            "ListPresentacion", "txtProxC",         "cmdAgenda",     "SSCheckDom",
            "cmdSeparator",     "cmdHeaderOptions", "cmdRecipe",     "cmdToFarmacos",
            "cmdPreview",       "cmdPrintRecipe",   "cmdRecipeCopy", "cmdRecipeToWord",
            "cmdBackToHist"};
        const QStringList catalogue{"txtNombreComercial",    "txtNombreGenerico",      "txtDescripcion",
                                    "txtContraindicaciones", "txtPresentacion",        "txtLaboratorio",
                                    "cmdNewFarma",           "cmdEditFarma",           "cmdDeleteFarma",
                                    "cmdFirstFarma",         "cmdPreviousFarma",       "cmdNextFarma",
                                    "cmdLastFarma",          "cmdFarmaFastSearch",     "cmdSearchFarma",
                                    "cmdBackToRecipe",       "cmdShowMoreDescripcion", "cmdShowMoreContraindicaciones",
                                    "cmdShowMoreDosis"};
        open([&](FrmFarmacos* f) {
            // The combo is a compound control and the focus goes to its text part. Naming that
            // part lets the walk report it under the name used in the list above.
            Inside(f)->DBComboFarmaRecipe->textPart()->setObjectName(QStringLiteral("DBComboFarmaRecipe/text"));
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtRecipeName), prescription);
            // The walk went through the prescription box, and its text is unchanged, so Tab moved
            // on without writing a character.
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas"));
            Inside(f)->cmdToFarmacos->setFocus();
            QTest::keyClick(Inside(f)->cmdToFarmacos, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtNombreComercial), catalogue);
            // Leaving the presentation box gave its text the missing last line break.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?.+"),
                                             vb::No);
            // The walk through the catalogue left a change behind, so going back asks about
            // saving. The answer No lets the return go ahead without storing it.
            Inside(f)->cmdBackToRecipe->setFocus();
            QTest::keyClick(Inside(f)->cmdBackToRecipe, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
            // Checked again after the round trip, as the stops of the two panels are exchanged in
            // both directions.
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtRecipeName), prescription);
        });
    }

    // Enter adds no line to the header's name and date, opens nothing from the appointment box
    // and makes a new line in the prescription; Escape leaves the window open.
    void enterAndEscape()
    {
        handIn(QStringLiteral("Gotas"), QStringLiteral("24/12/2025 10:30 hr"));
        int agendaOpenings = 0;
        // Counts the openings instead of showing a window, which lets the test tell an Enter that
        // opens the agenda from one that does not.
        SetAgendaWindowOpener([&](QWidget*) { ++agendaOpenings; });
        open([&](FrmFarmacos* f) {
            for (RichTextBox* box : {Inside(f)->txtRecipeName, Inside(f)->txtRecipeDate}) {
                const QString before = box->Text();
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
                // The header's name and date are single lines in the printed header, so a break
                // typed there would push the layout down.
                QCOMPARE(box->Text(), before);
            }
            Inside(f)->txtProxC->setFocus();
            QTest::keyClick(Inside(f)->txtProxC, Qt::Key_Return);
            QCOMPARE(agendaOpenings, 0);
            Inside(f)->txtRecipe->setFocus();
            // The caret goes to the end so that the new line comes after "Gotas" and does not
            // split it.
            Inside(f)->txtRecipe->SetSelStart(Inside(f)->txtRecipe->TextLength());
            QTest::keyClick(Inside(f)->txtRecipe, Qt::Key_Return);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\n"));
            QTest::keyClick(Inside(f)->txtRecipe, Qt::Key_Escape);
            QVERIFY(f->isVisible());
            // The same key that did nothing in the appointment box does work on the button itself,
            // and the count goes from 0 to 1.
            Inside(f)->cmdAgenda->setFocus();
            QTest::keyClick(Inside(f)->cmdAgenda, Qt::Key_Return);
            QCOMPARE(agendaOpenings, 1);
            // A presentation chosen with the arrow keys and Enter.
            chooseDrug(f, QStringLiteral("Amoxil"));
            Inside(f)->ListPresentacion->setFocus();
            // Two presses are needed for the second dose: the first goes from no current row to
            // row 0, the second to row 1, "Una cada 8 hr".
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Down);
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Down);
            QTest::keyClick(Inside(f)->ListPresentacion, Qt::Key_Return);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Gotas\r\nAmoxil Una cada 8 hr\r\n"));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
            // The catalogue's access keys do nothing while its panel lies behind.
            mirvotest::accessKey(f, Qt::Key_N);
            // The access key would begin a new drug if the catalogue were in front. Neither the
            // adding state nor the panel in front may change while the prescription is being
            // written.
            QVERIFY(!Inside(f)->AddingFarma);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
        });
    }
};

MIRVO_TEST_CLASS(RecipePanelTest)
#include "tst_recipepanel.moc"
