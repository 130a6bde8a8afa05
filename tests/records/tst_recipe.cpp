// The prescription of a note: what the drug window is handed, what comes back into the note,
// and the notes view's keys afterwards. The drug window is a stand-in that answers as the
// real one does on its "Volver a historiales".
#include "tst_drugwindowfixture.h"

#include "recordstore/notesize.h"

#include "core/windowutils.h"
#include "platform/sys/clock.h"
#include "platform/sys/vberror.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "support/agendawindowaccess.h"
#include "support/drugwindowaccess.h"
#include "support/testmain.h"

#include "agenda/frmagenda.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/printer.h"

#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using namespace notefixture;

namespace {
// What the drug window found when it opened.
struct Handed {
    // What the drug window reads from the program state; the lambda in expectDrugWindow fills
    // these fields by position, so their order here must match the order of its braces.
    QString petName;
    QString nextAppointment;
    QString ownerAddress;
    QString treatment;
    // Expected to be 10 while the drug window is open and 2 once the notes view has control again.
    int state = 0;
    bool anyExitEnabled = true;
};
} // namespace

class RecipeHandOffTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // The stand-in drug window: records what it was handed, then hands back `changed` and
    // `treatment` (kept as they were when `treatment` is null).
    void expectDrugWindow(Handed& handed, bool changed, const QString& treatment = QString())
    {
        // The lambda runs later, inside cmdRecipe_Click, so the caller's Handed must outlive that
        // click; the answer is captured by value because the arguments are gone by then.
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [this, &handed, changed, treatment](QDialog* d) {
            ProgramState& p = Prog();
            handed = {p.CurrentPetName, p.RecipeNextAppointment, p.RecipeOwnerAddress, p.RecipeTreatmentText,
                      p.HistoriaState, false};
            // One enabled key is enough to turn the flag true, and it stays true, so the test
            // passes only if all eight keys and the menu's exit are disabled.
            for (const char* key : {"ID", "Hist", "Farmacos", "Report", "Agenda", "Tools", "BackUp", "Exit"})
                handed.anyExitEnabled =
                    handed.anyExitEnabled || Inside(w).toolbarButton(QLatin1String(key))->isEnabled();
            handed.anyExitEnabled = handed.anyExitEnabled || Inside(w)->mnuFileExit->isEnabled();
            // The text is written even when the flag says nothing changed, which lets a test show
            // that the flag alone decides whether the note takes it.
            p.RecipeChanged = changed;
            if (!treatment.isNull()) p.RecipeTreatmentText = treatment;
            d->accept();
        });
    }

    // Bruno with one note (key 1) whose treatment is `tto`, and the pet fields given.
    void startWithNote(const QString& tto, const QVariant& next = QVariant(), const QVariant& address = QVariant(),
                       const QVariant& phones = QVariant())
    {
        // The note is written without images, and its key 1 is the one storedTreatment and the
        // tests read back.
        makeDatabases({QStringLiteral("Bruno")}, {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"),
                                                   QStringLiteral("Otitis"), QStringLiteral("Otitis externa"), tto}});
        {
            // The pet fields are added by a separate update, which needs no WHERE as Bruno is the
            // only pet. An argument left out is an invalid QVariant, bound as it is, so that a
            // missing value can be told from an empty string. The database is closed before the
            // program starts and opens it.
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
            db->Execute(QStringLiteral("UPDATE Identificacion SET ProxCita = ?, Domicilio = ?, Tel = ?"), 0,
                        {next, address, phones});
            db->Close();
            CloseAllDAO();
        }
        QVERIFY(startProgram());
        openNotes();
        QCOMPARE(Inside(w).frontGroup(), 2);
    }

    // The state must have gone from 10 back to 2, and the keys disabled during the prescription
    // must work again; ID and Exit stand for the toolbar, beside the menu's exit.
    void verifyNotesKeysBack()
    {
        QCOMPARE(Prog().HistoriaState, 2);
        for (const char* key : {"ID", "Exit"})
            QVERIFY2(Inside(w).toolbarButton(QLatin1String(key))->isEnabled(), key);
        QVERIFY(Inside(w)->mnuFileExit->isEnabled());
    }

    // Leaves the program answering No to the question about the shown note's changes.
    void exitDroppingChanges()
    {
        // Both answers are queued before close(), which asks the questions while it runs: Yes to
        // leaving, then No to saving. The closing message is queued afterwards, for FormTerminate.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(
            QStringLiteral("¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?."),
            vb::No);
        QVERIFY(w->close());
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
    }

    QString storedTreatment() { return storedNote(1).value(QStringLiteral("Tratamiento")).toString(); }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        // The dialog bears the object name under which expectDrugWindow registers its expectation.
        SetFarmacosWindowFactory([] {
            auto* window = new QDialog;
            window->setObjectName(QStringLiteral("frmFarmacos"));
            return window;
        });
    }
    void cleanup()
    {
        // The factory is not part of the test object and would outlast it. The end-to-end tests
        // cast the window to FrmFarmacos, which a plain dialog is not, so it is unset after each
        // test.
        SetFarmacosWindowFactory(nullptr);
        MainWindowFixture::cleanup();
    }

    void theButtonIsThere()
    {
        startWithNote(QStringLiteral("Gotas"));
        QVERIFY(Inside(w)->cmdRecipe->isVisible());
        QVERIFY(Inside(w)->cmdRecipe->isEnabled());
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->cmdRecipe),
                 QStringLiteral("Permite imprimir el tratamiento en una receta."));
        exitProgram();
    }

    void whatTheDrugWindowIsHanded_data()
    {
        // The pet's columns are QVariants because null and empty give different results: a null
        // appointment is handed over as nothing, an empty one as " hr".
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QVariant>("phones");
        QTest::addColumn<QString>("tto");
        QTest::addColumn<QString>("handedNext");
        QTest::addColumn<QString>("handedAddress");
        QTest::addColumn<QString>("handedTreatment");
        const QVariant null;
        const QString street = QStringLiteral("Calle Olmo 4");
        // The appointment gains " hr", and the phones follow the address on a second line: "Calle
        // Olmo 4", a line break, "Teléfono: 555 1234".
        QTest::newRow("all given") << QVariant(QStringLiteral("24/12/2005 10:30")) << QVariant(street)
                                   << QVariant(QStringLiteral("555 1234")) << QStringLiteral("Gotas\ncada 8 h")
                                   << QStringLiteral("24/12/2005 10:30 hr")
                                   << street + QStringLiteral("\r\nTeléfono: 555 1234")
                                   << QStringLiteral("Gotas\r\ncada 8 h");
        QTest::newRow("no appointment, no phones")
            << null << QVariant(street) << null << QStringLiteral("Gotas") << QString() << street
            << QStringLiteral("Gotas");
        QTest::newRow("empty appointment") << QVariant(QString()) << null << null << QStringLiteral("Gotas")
                                           << QStringLiteral(" hr") << QString() << QStringLiteral("Gotas");
        // Phones are handed over only as an addition to an address, so without one the whole text
        // stays empty.
        QTest::newRow("phones without address")
            << null << null << QVariant(QStringLiteral("555 1234")) << QStringLiteral("Gotas") << QString()
            << QString() << QStringLiteral("Gotas");
        // "No anotado" is the notes' wording for a missing treatment and must not reach a
        // prescription, so an empty text is handed over.
        QTest::newRow("treatment not noted")
            << null << null << null << QStringLiteral("No anotado") << QString() << QString() << QString();
    }
    void whatTheDrugWindowIsHanded()
    {
        QFETCH(QVariant, next);
        QFETCH(QVariant, address);
        QFETCH(QVariant, phones);
        QFETCH(QString, tto);
        QFETCH(QString, handedNext);
        QFETCH(QString, handedAddress);
        QFETCH(QString, handedTreatment);
        // The rows write a plain line feed; the database gets CR LF, and the drug window is
        // expected to be handed CR LF too.
        startWithNote(QString(tto).replace(QLatin1String("\n"), QLatin1String("\r\n")), next, address, phones);
        Handed handed;
        // Answering "not changed" leaves the note as stored, so the plain exitProgram at the end
        // meets no question about saving.
        expectDrugWindow(handed, false);
        Inside(w).cmdRecipe_Click();
        QCOMPARE(handed.petName, QStringLiteral("Bruno"));
        QCOMPARE(handed.nextAppointment, handedNext);
        QCOMPARE(handed.ownerAddress, handedAddress);
        QCOMPARE(handed.treatment, handedTreatment);
        QCOMPARE(handed.state, 10);
        QVERIFY(!handed.anyExitEnabled);
        verifyNotesKeysBack();
        exitProgram();
    }

    void whatComesBackIntoTheNote_data()
    {
        QTest::addColumn<QString>("tto");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("stored");
        QTest::newRow("unchanged") << QStringLiteral("Gotas") << false << QStringLiteral("ignored")
                                   << QStringLiteral("Gotas");
        QTest::newRow("replaced") << QStringLiteral("Gotas") << true << QStringLiteral("Amoxicilina 250 mg")
                                  << QStringLiteral("Amoxicilina 250 mg");
        // The drug window appends to the treatment it was handed, which was empty.
        QTest::newRow("appended to no treatment") << QStringLiteral("No anotado") << true
                                                  << QStringLiteral("\r\nAmoxicilina") << QStringLiteral("\r\nAmoxicilina");
    }
    void whatComesBackIntoTheNote()
    {
        QFETCH(QString, tto);
        QFETCH(bool, changed);
        QFETCH(QString, returned);
        QFETCH(QString, stored);
        startWithNote(tto);
        // A pending change of the diagnosis goes with the treatment when that is stored.
        Inside(w)->txtDx->setFocus();
        Inside(w)->txtDx->moveCursor(QTextCursor::End);
        typeText(Inside(w)->txtDx, QStringLiteral(" leve"));
        Handed handed;
        expectDrugWindow(handed, changed, returned);
        Inside(w).cmdRecipe_Click();
        QCOMPARE(storedTreatment(), stored);
        // The text box gives its lines with a bare line feed, so the stored "\r\nAmoxicilina" is
        // compared as "\nAmoxicilina".
        QCOMPARE(Inside(w)->txtTTO->toPlainText(),
                 QString(changed ? stored : tto).replace(QLatin1String("\r\n"), "\n"));
        // Storing the treatment saves the diagnosis typed above with it; with nothing changed no
        // save takes place, and the database keeps the old diagnosis.
        QCOMPARE(storedNote(1).value(QStringLiteral("Diagnostico")).toString(),
                 changed ? QStringLiteral("Otitis externa leve") : QStringLiteral("Otitis externa"));
        verifyNotesKeysBack();
        // After a save nothing is pending. Otherwise " leve" is still unsaved, and the program
        // asks about it on leaving.
        if (changed)
            exitProgram();
        else
            exitDroppingChanges();
    }

    void aNoteTooLargeKeepsTheTreatmentInItsBox()
    {
        startWithNote(QStringLiteral("Gotas"));
        // The plain text alone is already ten characters over the limit, so its RTF form, which
        // adds markup, is over it as well.
        Inside(w)->txtHistory->SetText(QString(kMaxNoteRtfLength + 10, QLatin1Char('a')));
        Handed handed;
        expectDrugWindow(handed, true, QStringLiteral("Amoxicilina"));
        mirvotest::boxes().expectMessage(NoteTooLargeMessage());
        Inside(w).cmdRecipe_Click();
        // The refused save leaves "Gotas" in the database while the box keeps the new text, so the
        // user can shorten the note and save again. The cancel flag must not stay set after the
        // refusal.
        QCOMPARE(storedTreatment(), QStringLiteral("Gotas"));
        QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("Amoxicilina"));
        QVERIFY(!Prog().CancelFlag);
        verifyNotesKeysBack();
        exitDroppingChanges();
    }

    void aFailureGivesTheExitsBack()
    {
        startWithNote(QStringLiteral("Gotas"));
        // The error comes in place of a window, so no window is expected. The return type is
        // written out because a lambda without a return statement would be deduced as void and not
        // fit the factory.
        SetFarmacosWindowFactory([]() -> QDialog* { RaiseVbError(7, QStringLiteral("Memoria insuficiente")); });
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 7 en frmHistoria/cmdRecipe_Click()..*"));
        Inside(w).cmdRecipe_Click();
        QCOMPARE(storedTreatment(), QStringLiteral("Gotas"));
        verifyNotesKeysBack();
        exitProgram();
    }
};

// From the note to the prescription and back, through the real drug window: a drug and its
// dose added, the agenda opened over it, the prescription printed into PDF, and what
// "Volver a historiales" stores in the note.
class RecipeEndToEndTest : public notefixture::DrugWindowFixture {
    Q_OBJECT
    QTemporaryDir m_tmp;

private slots:
    void init()
    {
        DrugWindowFixture::init();
        // The prescription prints this day, which the test looks for as 05/mar/2026.
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    }
    void cleanup()
    {
        // The route would otherwise go on pointing at a PDF in this class's temporary folder.
        SetPrinterRouteForTests(PrinterRoute::System);
        DrugWindowFixture::cleanup();
    }

    void noteToPrescriptionAndBack_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("stored");
        // The prescription starts from the treatment it was handed, so it already holds "Gotas".
        // Added to the note it therefore gives "Gotas" twice, then the drug; replacing the
        // treatment gives it once. The length of each answer list is also the number of questions
        // asked: a No to the first leaves out the second.
        const QString recipe = QStringLiteral("Gotas\r\nAmoxil Tabletas 500 mg\r\n");
        QTest::newRow("added to the treatment") << QList<int>{vb::Yes, vb::No} << "Gotas\r\n" + recipe;
        QTest::newRow("replacing it") << QList<int>{vb::Yes, vb::Yes} << recipe;
        QTest::newRow("not carried") << QList<int>{vb::No} << "Gotas";
    }
    void noteToPrescriptionAndBack()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, stored);
        makeDatabases({QStringLiteral("Bruno")}, {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"),
                                                   QStringLiteral("Otitis"), QStringLiteral("Otitis externa"),
                                                   QStringLiteral("Gotas")}});
        {
            dao::DatabasePtr drugs = dao::OpenDatabase(AppFolder() + QStringLiteral("FARMACOS.MDB"));
            drugs->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, Presentacion) VALUES (?, ?)"), 0,
                           {QStringLiteral("Amoxil"), QStringLiteral("Tabletas 500 mg\r\n")});
            drugs->Close();
        }
        const QString pdf = m_tmp.filePath(QStringLiteral("receta.pdf"));
        // The temporary folder serves all the rows, so a PDF from the row before could pass for
        // this one's.
        QFile::remove(pdf);
        SetPrinterRouteForTests(PrinterRoute::Pdf, pdf);
        QVERIFY(startProgram());
        Prog().DirectPrint = true;
        openNotes();

        // This runs inside the click on cmdRecipe below, while the captured locals are still
        // alive. A failed check in it returns from the lambda only, not from the test, which then
        // goes on to its own checks.
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            QCOMPARE(Inside(f)->txtRecipeName->Text(), QStringLiteral("Bruno"));
            // The caret goes to the end and Return opens a new line, so that the drug lands below
            // "Gotas" and not within it.
            Inside(f)->txtRecipe->SetSelStart(Inside(f)->txtRecipe->TextLength());
            QTest::keyClick(Inside(f)->txtRecipe, Qt::Key_Return);
            DataCombo* combo = Inside(f)->DBComboFarmaRecipe;
            // The list has to be open before the click, as the click is aimed at the place where
            // its first row is drawn.
            combo->showList();
            QListView* list = combo->listView();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
            QListWidget* doses = Inside(f)->ListPresentacion;
            QTest::mouseClick(doses->viewport(), Qt::LeftButton, {}, doses->visualItemRect(doses->item(0)).center());

            // Registered from within the first window's handler and before the click on cmdAgenda,
            // since the agenda opens and is cancelled during that click.
            mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
                auto* agenda = qobject_cast<FrmAgenda*>(dialog);
                QVERIFY(agenda);
                QCOMPARE(Inside(agenda)->lblNamePac->text(), QStringLiteral("Bruno"));
                // The toolbar button is an action, which cannot be clicked with the mouse; the
                // widget showing it can.
                QTest::mouseClick(Inside(agenda)->Toolbar->widgetForAction(Inside(agenda).toolbarButton(QStringLiteral("Cancelar"))),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(Inside(f)->cmdAgenda, Qt::LeftButton);
            // A cancelled agenda must leave the next appointment empty.
            QCOMPARE(Inside(f)->txtProxC->text(), QString());

            // Printing comes before "Volver a historiales", which closes the window.
            QTest::mouseClick(Inside(f)->cmdPrintRecipe, Qt::LeftButton);
            const QStringList questions{
                QStringLiteral("¿Desea que los cambios de esta receta pasen al tratamiento de la nota de consulta de "
                               "la mascota?."),
                QStringLiteral("¿Desea que esta receta reemplace el tratamiento en la nota de consulta?*")};
            // Only as many questions are queued as the row has answers, in the order they are
            // asked.
            for (int i = 0; i < answers.size(); ++i)
                mirvotest::boxes().expectMessage(questions.at(i), answers.at(i));
            QTest::mouseClick(Inside(f)->cmdBackToHist, Qt::LeftButton);
            QVERIFY(!f->isVisible());
        });
        QTest::mouseClick(Inside(w)->cmdRecipe, Qt::LeftButton);
        // A window still pending would mean that the drug window or the agenda never opened, and
        // that the checks in its handler never ran.
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedNote(1).value(QStringLiteral("Tratamiento")).toString(), stored);

        QProcess text;
        // Needs pdftotext on the machine; the final dash sends the text to standard output, and
        // -layout keeps the name and the date on one line, as the pattern below expects. If it
        // cannot start, the output is empty and the checks fail.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        text.waitForFinished(20000);
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("Bruno +05/mar/2026"))), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Amoxil Tabletas 500 mg")));
        exitProgram();
    }
};

MIRVO_TEST_CLASS(RecipeHandOffTest)
MIRVO_TEST_CLASS(RecipeEndToEndTest)
#include "tst_recipe.moc"
