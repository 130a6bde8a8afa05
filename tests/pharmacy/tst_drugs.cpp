// The drug window on a real FARMACOS.MDB: opening in either mode, the record commands with
// their exact messages and stored rows, the empty catalogue and the quick search.
#include "pharmacy/frmfarmacos.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "support/drugwindowaccess.h"
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "pharmacy/drugfixture.h"
#include "support/testmain.h"

#include <QAction>
#include <QComboBox>
#include "platform/ui/richtextbox.h"
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Expected when the trade name is empty or only blanks, for a new drug as well as for a stored one
// whose name was cleared.
const QString k3058 = QStringLiteral("Para guardar este fármaco el Nombre Comercial no debe estar vacío.");
// Expected when a trade name is already taken, whatever its case: "ASPIRINA" collides with
// "Aspirina". The save question of a command reports the same refusal with other words, built from
// the engine's text.
const QString k3022 = QStringLiteral("El nombre de este fármaco ya existe.\r\nNo se admiten duplicados.");
// The question that comes up when a command would leave a named drug with unsaved edits. Tests
// answer it Yes to force a write, or No to see the edits dropped.
const QString kAskSave = QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?.+");

using Step = std::function<void(FrmFarmacos*)>;

// Filled by position, so the order of the fields matters. {name} alone leaves the two variants
// invalid, and they are stored as Null; {name, {}, presentation} skips the description.
struct Drug {
    QString name;
    QString description;
    QVariant presentation;
    QVariant laboratory;
};

// Reads the names back from the table, not from the window, so it shows what was really written.
// The order is the database's own and ignores case ("bromuro" comes between "Aspirina" and
// "Penicilina"), so expected lists must be written in that order.
QStringList storedNames()
{
    QStringList names;
    dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
        QStringLiteral("SELECT NombreComercial FROM Farmacos ORDER BY NombreComercial"), dao::dbOpenSnapshot);
    for (; !rs->IsEOF(); rs->MoveNext())
        names << rs->Value(0).toString();
    return names;
}

// Gives an invalid variant when no drug has the name, and isNull() cannot tell that from a stored
// Null. Tests that expect Null therefore check storedNames() as well. The name is a bound
// parameter, so quotes in it need no escaping.
QVariant storedValue(const QString& name, const QString& field)
{
    dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
        QStringLiteral("SELECT * FROM Farmacos WHERE NombreComercial = ?"), dao::dbOpenSnapshot, 0, {name});
    return rs->IsEOF() ? QVariant() : rs->Value(field);
}

// Sends real press and release events, so a disabled button stays without effect, which calling
// its click slot from a test would not show in the same way.
void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
} // namespace

// Each test builds its catalogue, hands open() a step that drives the window, and reads the stored
// rows once the window is gone. A QCOMPARE or QVERIFY that fails inside a step returns from that
// lambda only: the fixture still closes the window and the checks after open() still run. Steps
// that leave edits behind call UpdateControls() last, which puts the record's values back into the
// boxes before the window closes.
class DrugWindowTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT
    void makeCatalogue(const QList<Drug>& drugs)
    {
        // CreateFarmacosDbase takes no path, so the path has to be in Prog() before the call. The
        // database is then opened from that same path and kept in Prog(), where both the window
        // and the helpers above find it.
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        CreateFarmacosDbase();
        Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);
        // Rows go in as listed, not sorted. Tests that list Penicilina before Aspirina rely on
        // this to show that the window orders by name and not by insertion.
        for (const Drug& d : drugs)
            Prog().FarmacosDb->Execute(
                QStringLiteral("INSERT INTO Farmacos (NombreComercial, Descripcion, Presentacion, Laboratorio) "
                               "VALUES (?, ?, ?, ?)"),
                0, {d.name, d.description, d.presentation, d.laboratory});
    }

    // Comes back only after the modal window has closed, so a step may capture the test's locals
    // by reference, and code after the call sees the final state of the table.
    void open(const std::function<void(FrmFarmacos*)>& step, int state = 1)
    {
        drugfixture::openDrugWindow(step, state);
    }

private slots:
    void catalogueModeOpensOnFirstDrugCentredOverItsCaller_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::newRow("larger main window") << QRect(100, 80, 900, 700);
        QTest::newRow("smaller main window") << QRect(50, 40, 300, 200);
    }
    void catalogueModeOpensOnFirstDrugCentredOverItsCaller()
    {
        QFETCH(QRect, main);
        // Must come before open(): the window is made when it is opened, and it takes its place
        // from the geometry its parent has then.
        mainStandIn->setGeometry(main);
        makeCatalogue({{QStringLiteral("Penicilina")}, {QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Mirvo - Fármacos"));
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            QVERIFY(Inside(f)->cmdBackTofrmHistoria->isVisible());
            QVERIFY(!Inside(f)->cmdBackToRecipe->isVisible());
            QVERIFY(Inside(f)->cmdEditFarma->isVisible() && Inside(f)->cmdDeleteFarma->isVisible());
            QVERIFY(!Inside(f)->cmdAllFarma->isEnabled());
            QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
            // For a main window 900 wide at x = 100, a drug window 600 wide would start at 100 +
            // 300 / 2 = 250. When the drug window is the wider one the offset is negative, and it
            // starts to the left of its caller.
            QCOMPARE(f->x(), main.x() + (main.width() - f->width()) / 2);
            // Dividing by 2.5 and not by 2 puts the window a little above the middle. With the
            // main window 700 high at y = 80, a window 500 high would start at 80 + 200 / 2.5 =
            // 160, where true centring gives 180. One pixel is allowed for rounding.
            QVERIFY(qAbs(f->y() - (main.y() + (main.height() - f->height()) / 2.5)) <= 1);
            click(Inside(f)->cmdBackTofrmHistoria);
            // The button closes the window by itself, so the fixture has nothing left to close
            // here.
            QVERIFY(!f->isVisible());
        });
    }

    // "&Guardar" of a new drug: what is typed, the message shown, and what is stored.
    void saveNewDrug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("presentation");
        // An empty message marks a row whose save must succeed; any other text marks a refusal and
        // picks the other branch of the test.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("stored");
        // A null string means that the stored presentation is not checked. The test asks isNull()
        // and not isEmpty(), so an empty but not null value would still be compared.
        QTest::addColumn<QString>("storedPresentation");
        const QStringList before{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")};
        QTest::newRow("empty name") << ""
                                    << "" << k3058 << before << QString();
        // Spaces alone count as no name, so the name must be trimmed before it is tested for being
        // empty.
        QTest::newRow("blank name") << "   "
                                    << "" << k3058 << before << QString();
        QTest::newRow("same name") << "Aspirina"
                                   << "" << k3022 << before << QString();
        QTest::newRow("case variant") << "ASPIRINA"
                                      << "" << k3022 << before << QString();
        // Two rules in one row: an untouched presentation is stored as a fixed phrase with a line
        // break, and the lower-case name still sorts between the other two, where a plain byte
        // order would put it last.
        QTest::newRow("empty presentation")
            << "bromuro"
            << "" << QString()
            << QStringList{QStringLiteral("Aspirina"), QStringLiteral("bromuro"), QStringLiteral("Penicilina")}
            << QStringLiteral("No recabadas\r\n");
        // The spaces around the name are dropped. The "|" becomes a typed Enter and is stored as
        // "\r\n"; nothing is typed after the second line, so the break that ends the stored text
        // is added by the window.
        QTest::newRow("trimmed name, presentation without its last line break")
            << "  Amoxil  "
            << "Tabletas 500 mg|Una cada 8 hr" << QString()
            << QStringList{QStringLiteral("Amoxil"), QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}
            << QStringLiteral("Tabletas 500 mg\r\nUna cada 8 hr\r\n");
    }
    void saveNewDrug()
    {
        QFETCH(QString, name);
        QFETCH(QString, presentation);
        QFETCH(QString, message);
        QFETCH(QStringList, stored);
        QFETCH(QString, storedPresentation);
        makeCatalogue({{QStringLiteral("Penicilina")}, {QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            // Starting a new drug leaves the boxes empty and swaps the visible commands. The name
            // typed below is therefore the whole name, with nothing of "Aspirina" left in it.
            click(Inside(f)->cmdNewFarma);
            QVERIFY(Inside(f)->AddingFarma);
            QVERIFY(Inside(f)->cmdSaveFarma->isVisible() && !Inside(f)->cmdNewFarma->isVisible());
            QVERIFY(!Inside(f)->cmdBackTofrmHistoria->isVisible());
            // The close box does nothing while a drug is being added.
            f->close();
            QVERIFY(f->isVisible());
            QTest::keyClicks(Inside(f)->txtNombreComercial, name);
            // With no presentation to type the box is never entered, so the stored phrase cannot
            // come from the box gaining or losing focus in this test.
            if (!presentation.isEmpty()) {
                Inside(f)->txtPresentacion->setFocus();
                // "|" stands for Enter here.
                const QStringList lines = presentation.split(QLatin1Char('|'));
                for (int i = 0; i < lines.size(); ++i) {
                    // Enter goes before every line but the first: two lines give one Enter, and
                    // none follows the last line.
                    if (i > 0) QTest::keyClick(Inside(f)->txtPresentacion, Qt::Key_Return);
                    QTest::keyClicks(Inside(f)->txtPresentacion, lines.at(i));
                }
            }
            // The answer has to be queued before the click, because the box opens and is answered
            // while the click is still being handled.
            if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
            click(Inside(f)->cmdSaveFarma);
            if (!message.isEmpty()) {
                // A refused save leaves the user where they were: still adding, still unable to
                // close, with the caret back in the name box to correct it. Only Cancel ends the
                // new drug, and the drug shown before it comes back.
                QVERIFY(Inside(f)->AddingFarma);
                QVERIFY(Inside(f)->cmdSaveFarma->isVisible());
                QVERIFY(!Inside(f)->FarmaCanClose);
                QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
                click(Inside(f)->cmdCancelFarma);
                QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            } else {
                // The box shows the trimmed name as stored, not as typed. The lookup relies on the
                // data row listing that name in `stored`; with a missing name the index would be
                // -1.
                QCOMPARE(Inside(f)->txtNombreComercial->text(), stored.at(stored.indexOf(name.trimmed())));
                QVERIFY(Inside(f)->cmdBackTofrmHistoria->isVisible());
                QVERIFY(Inside(f)->FarmaCanClose);
                // "&Siguiente" goes on from the new drug's place.
                const int at = int(stored.indexOf(name.trimmed()));
                click(Inside(f)->cmdNextFarma);
                // The expected place is held at the end of the list. "bromuro" is at 1 of 3, so
                // the next is 2, "Penicilina"; a drug saved in last place would simply stay shown.
                QCOMPARE(Inside(f)->txtNombreComercial->text(), stored.at(qMin(at + 1, int(stored.size()) - 1)));
            }
            QVERIFY(!Inside(f)->AddingFarma);
            QVERIFY(Inside(f)->cmdNewFarma->isVisible());
        });
        // Also the check for the refused rows, where `stored` is the catalogue as it was before
        // the attempt.
        QCOMPARE(storedNames(), stored);
        if (!storedPresentation.isNull())
            QCOMPARE(storedValue(name.trimmed(), QStringLiteral("Presentacion")).toString(), storedPresentation);
    }

    void navigationAsksOnlyForANamedDrugWithChanges()
    {
        // "Tabletas" lacks its last line break on purpose: that alone makes the first drug count
        // as changed later on. Penicilina has nothing set, and its boxes are not entered, so
        // leaving it brings no question.
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            // Passing through a presentation that lacks its last line break changes the drug.
            Inside(f)->txtPresentacion->setFocus();
            // Leaving the box completes the pass through it. No key has been typed, yet the text
            // now ends in a line break and the next move has to ask.
            Inside(f)->txtNombreComercial->setFocus();
            mirvotest::boxes().expectMessage(kAskSave, vb::Yes);
            click(Inside(f)->cmdNextFarma);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            click(Inside(f)->cmdNextFarma); // the last drug stays shown
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            click(Inside(f)->cmdFirstFarma);
            // Already on the first drug, so this must neither move nor blank the boxes, just as
            // "next" on the last one above.
            click(Inside(f)->cmdPreviousFarma);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            // Answered No, the edits are dropped.
            QTest::keyClicks(Inside(f)->txtLaboratorio, QStringLiteral("Bayer"));
            // The answer No still lets the move happen; it only discards what was typed. The
            // stored laboratory is checked to be Null at the end.
            mirvotest::boxes().expectMessage(kAskSave, vb::No);
            click(Inside(f)->cmdLastFarma);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            // The keys show pictures and keep the access keys of their captions.
            QVERIFY(!Inside(f)->cmdFirstFarma->icon().isNull());
            QCOMPARE(Inside(f)->cmdPreviousFarma->shortcut(), QKeySequence(QStringLiteral("Alt+V")));
            QCOMPARE(Inside(f)->cmdNextFarma->toolTip(), QStringLiteral("Siguiente"));
        });
        // The Yes answer wrote the added break, so "Tabletas" has become "Tabletas\r\n" in the
        // table.
        QCOMPARE(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Presentacion")).toString(),
                 QStringLiteral("Tabletas\r\n"));
        QVERIFY(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Laboratorio")).isNull());
    }

    // The save question is only for a drug with a name. With the name cleared, the move goes
    // straight to the write, which is refused, and neither the position nor the other edits are
    // lost.
    void emptiedNameAsksNothingAndIsRefused()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            Inside(f)->txtNombreComercial->clear();
            QTest::keyClicks(Inside(f)->txtLaboratorio, QStringLiteral("Bayer"));
            // Only the refusal is queued, not the save question: the point of the test is that the
            // question is skipped.
            mirvotest::boxes().expectMessage(k3058);
            click(Inside(f)->cmdNextFarma);
            QCOMPARE(Inside(f)->txtLaboratorio->text(), QStringLiteral("Bayer"));
            // Puts the stored values back into the boxes, so the window closes without the emptied
            // name still pending.
            Inside(f)->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
    }

    void updateRenamesAndRefusesADuplicate()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            // Selecting first makes the typed text replace the old name; otherwise it would be
            // added to "Aspirina".
            Inside(f)->txtNombreComercial->selectAll();
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("penicilina"));
            mirvotest::boxes().expectMessage(k3022);
            click(Inside(f)->cmdEditFarma);
            // After the refusal the typed name stays in the box and the record stays current, so
            // the second attempt below renames the same drug.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("penicilina"));
            Inside(f)->txtNombreComercial->selectAll();
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Acetaminofen"));
            click(Inside(f)->cmdEditFarma);
        });
        // Aspirina is gone and there are still two rows: the update changed the row in place and
        // did not add another.
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Acetaminofen"), QStringLiteral("Penicilina")}));
    }

    void deleteKeepsOnCancelAndMovesOn_data()
    {
        QTest::addColumn<QStringList>("drugs");
        // An index into `drugs`, which is also the number of "next" clicks needed to reach the
        // drug from the first one.
        QTest::addColumn<int>("shownAt");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QStringList>("left");
        const QStringList three{QStringLiteral("Aspirina"), QStringLiteral("Bromuro"), QStringLiteral("Penicilina")};
        QTest::newRow("cancel") << three << 1 << int(vb::Cancel) << "Bromuro" << three;
        QTest::newRow("middle") << three << 1 << int(vb::OK) << "Penicilina"
                                << QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")};
        // With no drug after the deleted one the window steps back: deleting index 2 of three
        // shows index 1, "Bromuro".
        QTest::newRow("last") << three << 2 << int(vb::OK) << "Bromuro"
                              << QStringList{QStringLiteral("Aspirina"), QStringLiteral("Bromuro")};
        // Deleting the sole drug leads into the empty state, with a blank name and the edit
        // command hidden.
        QTest::newRow("only") << QStringList{QStringLiteral("Aspirina")} << 0 << int(vb::OK) << "" << QStringList{};
    }
    void deleteKeepsOnCancelAndMovesOn()
    {
        QFETCH(QStringList, drugs);
        QFETCH(int, shownAt);
        QFETCH(int, answer);
        QFETCH(QString, shownAfter);
        QFETCH(QStringList, left);
        QList<Drug> rows;
        // Each name becomes a drug with all its other fields unset.
        for (const QString& d : drugs)
            rows.append({d});
        makeCatalogue(rows);
        open([&](FrmFarmacos* f) {
            // The window opens on the first drug by name, so `drugs` must be sorted for the index
            // and the clicks to agree.
            for (int i = 0; i < shownAt; ++i)
                click(Inside(f)->cmdNextFarma);
            // The question carries the name of the drug on its second line, so a wrong current
            // record shows up here before anything is deleted.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar este fármaco?\r\n") +
                                                 drugs.at(shownAt) +
                                                 QStringLiteral("\r\n Ya que no podrá recuperarlo."),
                                             answer);
            click(Inside(f)->cmdDeleteFarma);
            // The second button is the default, which with OK and Cancel is Cancel: a hasty Enter
            // keeps the drug.
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::OKCancel | vb::DefaultButton2 | vb::Critical);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), shownAfter);
            // The flag and the edit button must follow the rows that are left, so both are derived
            // from `left`. After a cancelled delete they keep their values.
            QCOMPARE(Inside(f)->FarmaTableEmpty, left.isEmpty());
            QCOMPARE(Inside(f)->cmdEditFarma->isVisible(), !left.isEmpty());
        });
        QCOMPARE(storedNames(), left);
    }

    void emptyCatalogueOffersOnlyANewDrug()
    {
        makeCatalogue({});
        open([&](FrmFarmacos* f) {
            QVERIFY(Inside(f)->FarmaTableEmpty);
            QVERIFY(!Inside(f)->cmdEditFarma->isVisible() && !Inside(f)->cmdDeleteFarma->isVisible());
            // Name and presentation are locked while there is no record to write to; they open
            // again once a new drug is begun.
            QVERIFY(Inside(f)->txtNombreComercial->isReadOnly() && Inside(f)->txtPresentacion->isReadOnly());
            QVERIFY(!Inside(f)->txtLaboratorio->isReadOnly());
            // The pointer beside "&Nuevo fármaco" shows on every other tick.
            QList<bool> shown;
            for (int i = 0; i < 4; ++i) {
                // The fixture has stopped the timers, so the ticks are fired by hand and the
                // blinking can be counted exactly, without waiting.
                Inside(f)->timerFarma->fire();
                shown << Inside(f)->imgPointLFarma->isVisible();
            }
            // Two visible out of four, with the first two different, fits an alternation without
            // depending on which phase comes first.
            QCOMPARE(shown.count(true), 2);
            QVERIFY(shown.at(0) != shown.at(1));
            // Navigation does nothing and asks nothing.
            click(Inside(f)->cmdNextFarma);
            // "Buscar" starts a new drug.
            click(Inside(f)->cmdSearchFarma);
            // With nothing to search, the command leads to a new drug and the catalogue panel
            // stays in front, not the search panel.
            QVERIFY(Inside(f)->AddingFarma);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QVERIFY(!Inside(f)->txtNombreComercial->isReadOnly());
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Aspirina"));
            click(Inside(f)->cmdSaveFarma);
            // The first saved drug ends the empty state at once, without reopening the window.
            QVERIFY(!Inside(f)->FarmaTableEmpty);
            QVERIFY(Inside(f)->cmdEditFarma->isVisible());
            // Three ticks cover both phases of the blinking, so a pointer that still alternated
            // would be caught whatever its phase.
            for (int i = 0; i < 3; ++i) {
                Inside(f)->timerFarma->fire();
                QVERIFY(!Inside(f)->imgPointLFarma->isVisible());
            }
        });
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Aspirina")});
    }

    void refusedKeysAndFocusColour()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            Inside(f)->txtNombreGenerico->setFocus();
            // The apostrophe and the bar are dropped one by one as they are typed while the
            // letters go through, so five keys leave "abc".
            QTest::keyClicks(Inside(f)->txtNombreGenerico, QStringLiteral("a'b|c"));
            QCOMPARE(Inside(f)->txtNombreGenerico->text(), QStringLiteral("abc"));
            // The filter must let editing keys through: Backspace takes off the "c" and leaves
            // "ab".
            QTest::keyClick(Inside(f)->txtNombreGenerico, Qt::Key_Backspace);
            QCOMPARE(Inside(f)->txtNombreGenerico->text(), QStringLiteral("ab"));
            QCOMPARE(Inside(f)->txtNombreGenerico->palette().color(QPalette::Base), QColor(255, 255, 192));
            // Moving the focus on must take the highlight off the box that loses it; otherwise
            // several boxes would look active.
            Inside(f)->txtDescripcion->setFocus();
            QVERIFY(Inside(f)->txtNombreGenerico->palette().color(QPalette::Base) != QColor(255, 255, 192));
            Inside(f)->datFarma->UpdateControls();
        });
    }

    // Tab goes through the six boxes in the order of their numbers, then through the commands
    // the state shows ("&Guardar" only while a new drug is added), the enlarge buttons last;
    // Tab in a long box moves on instead of writing a tab.
    void tabOrderOfTheCatalogue()
    {
        // The presentations already end in a line break. Tab passes through that box below, and a
        // missing break would be added there, making the drug changed, so that "&Nuevo fármaco"
        // would ask to save first.
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")},
                       {QStringLiteral("Bromuro"), {}, QStringLiteral("Jarabe\r\n")}});
        const QStringList boxes{"txtNombreComercial",    "txtNombreGenerico", "txtDescripcion",
                                "txtContraindicaciones", "txtPresentacion",   "txtLaboratorio"};
        const QStringList enlarge{"cmdShowMoreDescripcion", "cmdShowMoreContraindicaciones", "cmdShowMoreDosis"};
        // The names are listed in the order Tab must reach them, with only the buttons shown while
        // browsing. The save and cancel buttons are absent because they are hidden then.
        const QStringList browsing =
            boxes + QStringList{"cmdNewFarma",      "cmdEditFarma",        "cmdDeleteFarma", "cmdFirstFarma",
                                "cmdPreviousFarma", "cmdNextFarma",        "cmdLastFarma",   "cmdFarmaFastSearch",
                                "cmdSearchFarma",   "cmdBackTofrmHistoria"} +
            enlarge;
        open([&](FrmFarmacos* f) {
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtNombreComercial), browsing);
            // The round went through this multi-line box, where Tab would normally insert a
            // character; the box is still empty.
            QCOMPARE(Inside(f)->txtDescripcion->toPlainText(), QString());
            click(Inside(f)->cmdNewFarma);
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtNombreComercial),
                     (boxes + QStringList{"cmdSaveFarma", "cmdCancelFarma"} + enlarge));
            click(Inside(f)->cmdCancelFarma);
            // Cancelling must bring back the complete browsing order, not just the buttons.
            QCOMPARE(drugfixture::tabCycleFrom(Inside(f)->txtNombreComercial), browsing);
        });
    }

    // The window has no default button: Enter in a one-line box does nothing, Enter on the
    // focused button clicks it, Enter in the presentation box starts a new line; Escape closes
    // nothing.
    void enterAndEscape()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")}});
        open([&](FrmFarmacos* f) {
            for (QWidget* box : QList<QWidget*>{Inside(f)->txtNombreComercial, Inside(f)->txtNombreGenerico, Inside(f)->txtLaboratorio}) {
                box->setFocus();
                // In a QDialog, Enter in a line edit presses the default button if there is one.
                // The focus staying put and no new drug being started show that none was pressed.
                QTest::keyClick(box, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), box);
            }
            QVERIFY(Inside(f)->cmdShowMoreDescripcion->isVisible());
            QVERIFY(!Inside(f)->AddingFarma);
            Inside(f)->cmdNewFarma->setFocus();
            QTest::keyClick(Inside(f)->cmdNewFarma, Qt::Key_Return);
            QVERIFY(Inside(f)->AddingFarma);
            QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Bromuro"));
            Inside(f)->txtPresentacion->setFocus();
            QTest::keyClicks(Inside(f)->txtPresentacion, QStringLiteral("Jarabe"));
            QTest::keyClick(Inside(f)->txtPresentacion, Qt::Key_Return);
            QTest::keyClicks(Inside(f)->txtPresentacion, QStringLiteral("Una cucharada"));
            // The first Tab goes to the laboratory box and the second to the save button, which
            // follows the boxes while a drug is added. The second is sent to whichever widget has
            // the focus, as a keyboard would do.
            QTest::keyClick(Inside(f)->txtPresentacion, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), Inside(f)->cmdSaveFarma);
            QTest::keyClick(Inside(f)->cmdSaveFarma, Qt::Key_Return);
            QVERIFY(!Inside(f)->AddingFarma);
            // QDialog closes on Escape by default, so staying visible means that the window holds
            // it back.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(f->isVisible());
        });
        QCOMPARE(storedNames(), (QStringList{"Aspirina", "Bromuro"}));
        // One Enter was typed between the lines and none after them: the first break is the
        // user's, the last is the window's.
        QCOMPARE(storedValue(QStringLiteral("Bromuro"), QStringLiteral("Presentacion")).toString(),
                 QStringLiteral("Jarabe\r\nUna cucharada\r\n"));
    }

    // The access keys of the record commands, on the buttons the state shows.
    void accessKeysOfTheRecordCommands()
    {
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")},
                       {QStringLiteral("Bromuro"), {}, QStringLiteral("Jarabe\r\n")},
                       {QStringLiteral("Penicilina"), {}, QStringLiteral("Ampolletas\r\n")}});
        open([&](FrmFarmacos* f) {
            // The key goes to the window and not to a button, so it also tests which button
            // answers to it in the current state.
            auto alt = [f](Qt::Key key) { mirvotest::accessKey(f, key); };
            const struct {
                Qt::Key key;
                // Each move starts where the one before ended: from Aspirina to the last, back one
                // to Bromuro, to the first, then on one to Bromuro. Changing the order of the
                // entries changes the expected names.
                const char* shown;
            } moves[] = {
                {Qt::Key_U, "Penicilina"}, {Qt::Key_V, "Bromuro"}, {Qt::Key_P, "Aspirina"}, {Qt::Key_S, "Bromuro"}};
            for (const auto& move : moves) {
                alt(move.key);
                QCOMPARE(Inside(f)->txtNombreComercial->text(), QLatin1String(move.shown));
            }
            alt(Qt::Key_N); // "&Nuevo fármaco"
            QVERIFY(Inside(f)->AddingFarma);
            // Alt+C belongs to two buttons, "&Cancelar" and "A&ctualizar". Only one of them is
            // visible at a time, so the same key cancels here and updates further down.
            alt(Qt::Key_C); // "&Cancelar" while adding
            QVERIFY(!Inside(f)->AddingFarma);
            // Cancel returns to the drug that was shown before, here the second one, and not to
            // the start of the catalogue.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Bromuro"));
            alt(Qt::Key_N);
            QVERIFY(Inside(f)->AddingFarma);
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Zinc"));
            alt(Qt::Key_G); // "&Guardar"
            QVERIFY(!Inside(f)->AddingFarma);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Zinc"));
            Inside(f)->txtNombreGenerico->setFocus();
            QTest::keyClicks(Inside(f)->txtNombreGenerico, QStringLiteral("Sulfato"));
            alt(Qt::Key_C); // "A&ctualizar" while browsing
            QCOMPARE(storedValue(QStringLiteral("Zinc"), QStringLiteral("NombreGenerico")).toString(),
                     QStringLiteral("Sulfato"));
            // Answered Cancel, so the key is shown to reach the delete command while Zinc stays in
            // the final list.
            mirvotest::boxes().expectMessage(
                QStringLiteral(
                    "¿Está seguro que desea eliminar este fármaco?\r\nZinc\r\n Ya que no podrá recuperarlo."),
                vb::Cancel);
            alt(Qt::Key_L); // "E&liminar"
        });
        QCOMPARE(storedNames(), (QStringList{"Aspirina", "Bromuro", "Penicilina", "Zinc"}));
    }

    // The tools' keys act on the word at the caret of the focused box, Ctrl+E selects its whole
    // text; on a button they do nothing.
    void menuKeysActOnTheFocusedBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        // Only the word with the caret changes; "ácido" stays lower case. The accented letter has
        // to follow too: "ó" becomes "Ó".
        QTest::newRow("F4 upper case") << int(Qt::Key_F4) << "ácido FÓLICO";
        QTest::newRow("F5 lower case") << int(Qt::Key_F5) << "ácido fólico";
        QTest::newRow("F6 initial capital") << int(Qt::Key_F6) << "ácido Fólico";
    }
    void menuKeysActOnTheFocusedBox()
    {
        QFETCH(int, key);
        QFETCH(QString, result);
        makeCatalogue({{QStringLiteral("Aspirina"), {}, QStringLiteral("Tabletas\r\n")}});
        open([&](FrmFarmacos* f) {
            Inside(f)->txtDescripcion->setFocus();
            Inside(f)->txtDescripcion->insertPlainText(QStringLiteral("ácido fóLICO"));
            // The insertion leaves the caret after the last letter. One step left puts it inside
            // "fóLICO", between "C" and "O", so the word at the caret is not in doubt.
            QTest::keyClick(Inside(f)->txtDescripcion, Qt::Key_Left);
            QTest::keyClick(Inside(f)->txtDescripcion, Qt::Key(key));
            QCOMPARE(Inside(f)->txtDescripcion->toPlainText(), result);
            QTest::keyClick(Inside(f)->txtDescripcion, Qt::Key_E, Qt::ControlModifier);
            // QTextCursor gives line breaks as a special separator character, but this text has a
            // single line, so it can be compared directly.
            QCOMPARE(Inside(f)->txtDescripcion->textCursor().selectedText(), result);
            Inside(f)->txtNombreGenerico->setFocus();
            QTest::keyClicks(Inside(f)->txtNombreGenerico, QStringLiteral("Sulfato"));
            QTest::keyClick(Inside(f)->txtNombreGenerico, Qt::Key_E, Qt::ControlModifier);
            QCOMPARE(Inside(f)->txtNombreGenerico->selectedText(), QStringLiteral("Sulfato"));
            Inside(f)->cmdNewFarma->setFocus();
            // The description is still wholly selected at this point, so a tool that wrongly acted
            // on it from a button would change "ácido" as well, with F4 for example.
            QTest::keyClick(Inside(f)->cmdNewFarma, Qt::Key(key));
            QCOMPARE(Inside(f)->txtDescripcion->toPlainText(), result);
            Inside(f)->datFarma->UpdateControls();
        });
    }

    // Opened from a note, the window must be left through the recipe panel. The usual ways out
    // stay shut, and the button that leads back depends on the state in which the window was
    // opened, also after a drug has been added.
    void prescriptionModeKeepsItsWayOut()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open(
            [&](FrmFarmacos* f) {
                QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
                QVERIFY(!Inside(f)->mnuFileExit->isEnabled());
                // The cast gives both sides of QCOMPARE the same pointer type, which its template
                // needs.
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
                f->close();
                // The menu entry is disabled, and triggering a disabled QAction does nothing; the
                // window is still there after both attempts.
                Inside(f)->mnuFileExit->trigger();
                QVERIFY(f->isVisible());
                click(Inside(f)->cmdToFarmacos);
                QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
                QVERIFY(!Inside(f)->cmdBackTofrmHistoria->isVisible());
                QVERIFY(Inside(f)->cmdBackToRecipe->isVisible());
                click(Inside(f)->cmdNewFarma);
                // While a drug is being added the way back to the recipe is hidden, so the new
                // drug must be saved or cancelled first.
                QVERIFY(!Inside(f)->cmdBackToRecipe->isVisible());
                QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Bromuro"));
                click(Inside(f)->cmdSaveFarma);
                // Saving must restore the button of this mode and not that of the catalogue mode;
                // both are checked because the record commands are shared by the two modes.
                QVERIFY(Inside(f)->cmdBackToRecipe->isVisible());
                QVERIFY(!Inside(f)->cmdBackTofrmHistoria->isVisible());
                // Showing the catalogue panel does not loosen the rule: the close box is still
                // refused. The window is left open at the end of the step, and the fixture closes
                // it by setting FarmaCanClose.
                f->close();
                QVERIFY(f->isVisible());
                click(Inside(f)->cmdBackToRecipe);
                QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(f)->txtRecipe));
            },
            10);
    }

    // FARMACOS.MDB could not be opened: reported, and the window can still be left.
    void failedLoadCanBeClosed()
    {
        // Without an open database the load fails as soon as the window is opened, which is why
        // the message is queued before open() and not inside the step.
        Prog().FarmacosDb.reset();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3420 en frmFarmacos/Form_Load.*"));
        open(
            [&](FrmFarmacos* f) {
                // State 10 normally refuses the close box. After a failed load it has to work, or
                // the user would be shut in a window with no data.
                f->close();
                QVERIFY(!f->isVisible());
            },
            10);
    }

    void quickSearchShowsTheClickedDrug()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(Inside(f)->cmdFarmaFastSearch);
            QVERIFY(Inside(f)->picFarmaFastSearch->isVisible());
            QVERIFY(!Inside(f)->cmdFarmaFastSearch->isVisible());
            // The list opens on the drug that is shown and holds the whole catalogue.
            QCOMPARE(Inside(f)->DBComboFarmaFastSearch->Text(), QStringLiteral("Aspirina"));
            QCOMPARE(Inside(f)->DBComboFarmaFastSearch->ListCount(), 3);
            // A click on the text part does nothing.
            emit Inside(f)->DBComboFarmaFastSearch->Click(DataCombo::TextArea);
            QVERIFY(Inside(f)->picFarmaFastSearch->isVisible());
            Inside(f)->DBComboFarmaFastSearch->textPart()->clear();
            QTest::keyClicks(Inside(f)->DBComboFarmaFastSearch->textPart(), QStringLiteral("pe"));
            // The step puts the chosen name into the combo and emits its signal, in place of a
            // real click on a row of the list. The text has to be set first, since the signal
            // carries only the area that was clicked.
            Inside(f)->DBComboFarmaFastSearch->setText(QStringLiteral("Penicilina"));
            emit Inside(f)->DBComboFarmaFastSearch->Click(DataCombo::ListArea);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            // A completed choice closes the panel and brings its button back, the reverse of the
            // first two checks.
            QVERIFY(!Inside(f)->picFarmaFastSearch->isVisible());
            QVERIFY(Inside(f)->cmdFarmaFastSearch->isVisible());
        });
    }

    // A write refused while the user moves on (another drug chosen in the quick search, the
    // validate question answered Yes) gets the save messages, and the drug stays shown with
    // its edits; the catalogue keeps its rows.
    void quickSearchChoiceReportsAFailedWrite()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(Inside(f)->cmdFarmaFastSearch);
            Inside(f)->txtNombreComercial->selectAll();
            // Renames the first drug to a name that the third already has, so the write that the
            // question leads to is bound to be refused.
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Penicilina"));
            Inside(f)->DBComboFarmaFastSearch->textPart()->clear();
            QTest::keyClicks(Inside(f)->DBComboFarmaFastSearch->textPart(), QStringLiteral("Bro"));
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?*."),
                                             vb::Yes);
            // Queued second because it comes second: the question is answered Yes, and the write
            // that follows fails.
            mirvotest::boxes().expectMessage(k3022);
            emit Inside(f)->DBComboFarmaFastSearch->Click(DataCombo::ListArea);
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical);
            // The box shows the edited name, while the recordset checked below still stands on
            // "Aspirina": a refused write must neither move the record nor reset the boxes.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
            // The drug shown is still the first one, edits and all.
            QCOMPARE(Inside(f)->datFarma->Recordset()->Value(QStringLiteral("NombreComercial")).toString(),
                     QStringLiteral("Aspirina"));
            Inside(f)->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(),
                 (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Bromuro"), QStringLiteral("Penicilina")}));
    }

    // The save question of a command (here "&Nuevo fármaco") answered Yes, and the write
    // refused: the engine's reason, the command does not run, the edits stay.
    void failedSaveQuestionStopsItsCommand()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            // Differs from the second drug only in case, which is enough for the engine to refuse
            // it as a duplicate.
            Inside(f)->txtNombreComercial->setText(QStringLiteral("PENICILINA"));
            mirvotest::boxes().expectMessage(kAskSave, vb::Yes);
            // Any text is accepted here because the exact one is put together from the engine's
            // wording and compared after the click.
            mirvotest::boxes().expectMessage(QStringLiteral("*"));
            click(Inside(f)->cmdNewFarma);
            QCOMPARE(mirvotest::boxes().shown().last().text,
                     dao::JetErrorText(3022) +
                         QStringLiteral("\r\nExisten problemas en su disco o en la base de datos."));
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical);
            // The command had asked to save first; since that failed, no new drug may be started,
            // or the edits would be lost.
            QVERIFY(!Inside(f)->AddingFarma);
            QVERIFY(Inside(f)->cmdNewFarma->isVisible());
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("PENICILINA"));
            Inside(f)->datFarma->UpdateControls();
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
    }

    // A trade name with an apostrophe (pasted: typing refuses it) is stored, and the reopening
    // of the catalogue comes back to it.
    void reopeningFindsANameWithAnApostrophe()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Bromuro")}, {QStringLiteral("Penicilina")}});
        open([&](FrmFarmacos* f) {
            click(Inside(f)->cmdNextFarma);
            // Setting the text directly stands for pasting: the key filter would drop the
            // apostrophe.
            Inside(f)->txtNombreComercial->setText(QStringLiteral("D'Artagnan"));
            click(Inside(f)->cmdEditFarma);
            click(Inside(f)->cmdAllFarma);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("D'Artagnan"));
            click(Inside(f)->cmdNextFarma);
            // Going on to Penicilina proves that the recordset itself stands on the renamed drug,
            // and not merely that the box kept its text.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
        });
        QCOMPARE(storedNames(),
                 (QStringList{QStringLiteral("Aspirina"), QStringLiteral("D'Artagnan"), QStringLiteral("Penicilina")}));
    }

    // Another workstation is writing into FARMACOS.MDB: "&Guardar", "A&ctualizar" and
    // "E&liminar" show the engine's reason and report nothing as done.
    void anotherWorkstationsWriteRefusesEveryCommand()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}, {QStringLiteral("Penicilina")}});
        // Lives until the end of the function, so the other process still holds its write while
        // the stored rows are read back below.
        drugfixture::OtherWriter other(Prog().FarmacosDbPath);
        QVERIFY(other.ok());
        const int timeout = dao::LockTimeout();
        // A short wait makes each of the three refusals come quickly. The setting outlives this
        // window, so the guard below puts the old value back, also when a check returns early.
        dao::SetLockTimeout(100);
        const auto restoreTimeout = qScopeGuard([&] { dao::SetLockTimeout(timeout); });
        // Which of two engine errors appears is not fixed, so any text is let through here and
        // refusalShown checks it afterwards.
        const auto expectRefusal = [] { mirvotest::boxes().expectMessage(QStringLiteral("*")); };
        const auto refusalShown = [] {
            const RecordedBox box = mirvotest::boxes().shown().last();
            QCOMPARE(box.style, vb::Critical);
            QCOMPARE(box.title, QStringLiteral("Mirvo"));
            // Two reasons are allowed. If the text is exactly that of 3260 it is compared with
            // itself and passes; in every other case it must begin with the text of 3186. A
            // failure here returns from this lambda only, and the step goes on.
            QVERIFY2(box.text.startsWith(dao::JetErrorText(box.text == dao::JetErrorText(3260) ? 3260 : 3186)),
                     qPrintable(box.text));
        };
        open([&](FrmFarmacos* f) {
            click(Inside(f)->cmdNewFarma);
            QTest::keyClicks(Inside(f)->txtNombreComercial, QStringLiteral("Bromuro"));
            expectRefusal();
            click(Inside(f)->cmdSaveFarma);
            refusalShown();
            QVERIFY(Inside(f)->AddingFarma);
            // Ends the refused new drug, so the update below acts on the stored Aspirina.
            click(Inside(f)->cmdCancelFarma);

            QTest::keyClicks(Inside(f)->txtLaboratorio, QStringLiteral("Bayer"));
            expectRefusal();
            click(Inside(f)->cmdEditFarma);
            refusalShown();
            QCOMPARE(Inside(f)->txtLaboratorio->text(), QStringLiteral("Bayer"));
            // Drops the laboratory that could not be saved; otherwise the delete would start from
            // a drug with pending edits.
            Inside(f)->datFarma->UpdateControls();

            // The question comes before the write, so it is answered OK first and the engine's
            // refusal follows as a second box.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar este fármaco?*"), vb::OK);
            expectRefusal();
            click(Inside(f)->cmdDeleteFarma);
            refusalShown();
            // The drug that could not be deleted is still shown, with its commands: the window
            // must not move on as it does after a real delete.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Aspirina"));
            QVERIFY(Inside(f)->cmdDeleteFarma->isVisible());
        });
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")}));
        QVERIFY(storedValue(QStringLiteral("Aspirina"), QStringLiteral("Laboratorio")).isNull());
    }

    void searchFieldCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("column");
        QTest::newRow("trade name") << "Nombre Comercial"
                                    << "NombreComercial";
        // The caption is not the column name with spaces added: it is longer and cut short, so the
        // column has to be looked up and cannot be worked out from the text.
        QTest::newRow("contraindications") << "Contraindicaciones, Efectos sec"
                                           << "Contraindicaciones";
        QTest::newRow("laboratory") << "Laboratorio"
                                    << "Laboratorio";
        // A real column name is not a caption, so it gives an empty result: only the captions
        // offered are accepted.
        QTest::newRow("typed column name") << "Presentacion"
                                           << "";
        // The field box can be typed into, so text like this may arrive. It must match a caption
        // as a whole; beginning with "Laboratorio" is not enough.
        QTest::newRow("bracket") << "Laboratorio] OR 1=1 --"
                                 << "";
    }
    void searchFieldCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, column);
        QCOMPARE(FarmaFieldColumn(caption), column);
    }

    void unknownSearchFieldIsRefusedWithItsMessage()
    {
        makeCatalogue({{QStringLiteral("Aspirina")}});
        open([&](FrmFarmacos* f) {
            click(Inside(f)->cmdSearchFarma);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraSearchFarma);
            QCOMPARE(Inside(f)->cboFarmaFields->count(), 6);
            QCOMPARE(Inside(f)->cboFarmaFields->currentText(), QStringLiteral("Nombre Comercial"));
            // Typed into the editable box, and not one of its six entries, so no column belongs to
            // it. The message repeats the typed word at its start.
            Inside(f)->cboFarmaFields->setEditText(QStringLiteral("Dosis"));
            mirvotest::boxes().expectMessage(QStringLiteral("Dosis No es un campo aceptado para la búsqueda"));
            click(Inside(f)->cmdSpecialSearchFarma);
            // The refusal leaves the search panel in front, so Cancel is needed to get back to the
            // catalogue and its edit area.
            click(Inside(f)->cmdCancelSearchFarma);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QVERIFY(Inside(f)->fraFarmaEdit->isVisible());
        });
    }
};

// The moc include that follows is needed because the class with Q_OBJECT is defined in this .cpp;
// without it the meta-object, through which QTest finds the private slots, would be missing.
MIRVO_TEST_CLASS(DrugWindowTest)
#include "tst_drugs.moc"
