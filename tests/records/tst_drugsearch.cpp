// The drug window's search by field through the one-text search dialog, on a real
// FARMACOS.MDB: what each text finds, the empty-field search, no match, and browsing a result.
#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/schema.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "records/searchdialogs.h"
#include "support/drugwindowaccess.h"
#include "support/focusback.h"
#include "support/scriptedboxes.h"
#include "support/scriptedwindows.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "pharmacy/drugfixture.h"
#include "support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {
// Name, laboratory (null: Null).
const QList<std::pair<QString, QVariant>> kDrugs = {
    {QStringLiteral("Penicilina"), QStringLiteral("Bayer")},
    {QStringLiteral("AMPICILINA"), QVariant()},
    {QStringLiteral("Ácido fólico"), QString()},
    {QStringLiteral("Aspirina"), QStringLiteral("Bayer")},
    {QStringLiteral("O'Neil [x]"), QStringLiteral("Lilly")},
};

// Gives the rows in list order, so comparing the result checks the sorting as well as the
// contents.
QStringList listed(DataCombo* combo)
{
    QStringList names;
    for (int i = 0; i < combo->ListCount(); ++i)
        names << combo->ListText(i);
    return names;
}

// Picks a row as a user does, with the mouse, and fails the test if no row has exactly this text.
void clickListRow(DataCombo* combo, const QString& text)
{
    QListView* list = combo->listView();
    for (int i = 0; i < combo->ListCount(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        if (index.data().toString() != text) continue;
        // A row scrolled out of view has its rectangle outside the viewport, and the click would
        // miss it.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return;
    }
    QFAIL(qPrintable(QStringLiteral("not listed: ") + text));
}
} // namespace

// Each test gets a new FARMACOS.MDB with the five drugs of kDrugs and runs its steps inside the
// open drug window. The expected lists rest on those rows: sorted, they are Ácido fólico,
// AMPICILINA, Aspirina, O'Neil [x], Penicilina. A row added to kDrugs can change several
// expectations at once.
class DrugSearchTest : public drugfixture::DrugWindowFixture {
    Q_OBJECT

    // "Buscar" on the search panel with field `caption`, answering the dialog with `text`
    // (null: the empty field); the state the dialog saw goes to `stateSeen`.
    void search(FrmFarmacos* f, const QString& caption, const QString& text, int& stateSeen)
    {
        Inside(f)->cboFarmaFields->setEditText(caption);
        // The handler must be in place before the click below, which is what opens the dialog. It
        // writes to the caller's stateSeen while the dialog is up, the one moment that value can
        // be read.
        mirvotest::windows().expect(QStringLiteral("frmFindData"), [&](QDialog* d) {
            auto* find = static_cast<FrmFindData*>(d);
            stateSeen = Prog().HistoriaState;
            // Null and empty strings differ here: only a null text asks for the empty field.
            if (text.isNull())
                find->cmdNull_Click();
            else
                find->txtName->setText(text); // as pasted: no typed-key filter
            // Skipped if the empty-field key has already closed the dialog; otherwise this starts
            // the search.
            if (find->isVisible()) find->cmdFindAny_Click();
        });
        QTest::mouseClick(Inside(f)->cmdSpecialSearchFarma, Qt::LeftButton);
    }

    // State 1 is the plain catalogue; prescriptionModeSurvivesTheSearch passes 10 for a
    // prescription.
    void open(const std::function<void(FrmFarmacos*)>& step, int state = 1)
    {
        drugfixture::openDrugWindow(step, state);
    }

private slots:
    void init()
    {
        DrugWindowFixture::init();
        RegisterFindDataWindow();
        mainStandIn->setGeometry(0, 0, 1000, 800);
        // Set before CreateFarmacosDbase, which takes no path, and then used to open the same
        // file.
        Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        CreateFarmacosDbase();
        Prog().FarmacosDb = dao::OpenDatabase(Prog().FarmacosDbPath);
        // The values are bound to the placeholders, so the apostrophe in O'Neil needs no doubling,
        // and a null QVariant is stored as Null, distinct from the empty laboratory of Ácido
        // fólico.
        for (const auto& [name, lab] : kDrugs)
            Prog().FarmacosDb->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, Laboratorio) VALUES (?, ?)"),
                                       0, {name, lab});
    }
    void cleanup()
    {
        // Takes back what init registered, before the base class cleans up.
        SetFindDataWindowFactory(nullptr);
        DrugWindowFixture::cleanup();
    }

    void searchByField_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Penicilina was inserted first but is listed second: the result is sorted by name.
        QTest::newRow("inside the name, any case")
            << "Nombre Comercial" << "cilina" << QStringList{QStringLiteral("AMPICILINA"), QStringLiteral("Penicilina")};
        // Ignoring case has to work beyond ASCII, Á and á included.
        QTest::newRow("accented capital") << "Nombre Comercial" << "ÁCIDO" << QStringList{QStringLiteral("Ácido fólico")};
        // "a?p" fits AMP in AMPICILINA and Asp in Aspirina, and nothing in the other three names.
        QTest::newRow("question mark is one character")
            << "Nombre Comercial" << "a?p" << QStringList{QStringLiteral("AMPICILINA"), QStringLiteral("Aspirina")};
        // The apostrophe must not end a string inside the query.
        QTest::newRow("apostrophe") << "Nombre Comercial" << "O'N" << QStringList{QStringLiteral("O'Neil [x]")};
        QTest::newRow("brackets") << "Nombre Comercial" << "[x]" << QStringList{QStringLiteral("O'Neil [x]")};
        // Both kinds of empty count: Ácido fólico has an empty string and AMPICILINA a Null. Á
        // sorts as A, so "Ác" comes before "AM".
        QTest::newRow("empty laboratory")
            << "Laboratorio" << QString() << QStringList{QStringLiteral("Ácido fólico"), QStringLiteral("AMPICILINA")};
        QTest::newRow("laboratory") << "Laboratorio" << "bay"
                                    << QStringList{QStringLiteral("Aspirina"), QStringLiteral("Penicilina")};
    }
    void searchByField()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        open([&](FrmFarmacos* f) {
            QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
            // No state has this value, so a handler that never ran cannot pass the check for 0.
            int stateSeen = -1;
            search(f, caption, text, stateSeen);
            // The state is 0 while the search dialog is open and is put back to 1 once it has
            // closed.
            QCOMPARE(stateSeen, 0);
            QCOMPARE(Prog().HistoriaState, 1);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraSearchFarma);
            QCOMPARE(listed(Inside(f)->DBComboFarma), found);
            // With a result on show, the keys back to the whole catalogue are enabled and
            // "Cancelar" is not; after a search without a match it is the other way round.
            QVERIFY(Inside(f)->cmdAllFarma->isEnabled() && Inside(f)->cmdShowAllFarma->isEnabled());
            QVERIFY(!Inside(f)->cmdCancelSearchFarma->isEnabled());
            // The text must travel as a parameter, not inside the SQL. For a null text a control
            // character stands in, because contains() is true for an empty string and the check
            // would then fail.
            QVERIFY(!Prog().CurrentSQL.sql.contains(text.isNull() ? QStringLiteral("\x01") : text));
        });
    }

    void noMatchShowsTheWholeCatalogueAgain()
    {
        open([&](FrmFarmacos* f) {
            QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
            int stateSeen = -1;
            // Announced before the search, as the message appears while search() is still running.
            mirvotest::boxes().expectMessage(QStringLiteral("No encontré los datos buscados."));
            search(f, QStringLiteral("Nombre Genérico"), QStringLiteral("zzz"), stateSeen);
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
            // All five drugs are back, not an empty list and not the result of an earlier search.
            QCOMPARE(listed(Inside(f)->DBComboFarma).size(), kDrugs.size());
            QVERIFY(!Inside(f)->cmdAllFarma->isEnabled());
            QVERIFY(Inside(f)->cmdCancelSearchFarma->isEnabled());
        });
    }

    void aChosenResultIsBrowsedUntilShowAll()
    {
        open([&](FrmFarmacos* f) {
            QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
            int stateSeen = -1;
            search(f, QStringLiteral("Nombre Comercial"), QStringLiteral("cilina"), stateSeen);
            // Clicking a result leaves the search panel for the drug's own page, where the browse
            // keys stay within the result.
            clickListRow(Inside(f)->DBComboFarma, QStringLiteral("AMPICILINA"));
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("AMPICILINA"));
            QTest::mouseClick(Inside(f)->cmdLastFarma, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            // The first of the result. In the whole catalogue the first would be Ácido fólico.
            QTest::mouseClick(Inside(f)->cmdFirstFarma, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("AMPICILINA"));
            QVERIFY(Inside(f)->cmdAllFarma->isEnabled());
            QTest::mouseClick(Inside(f)->cmdAllFarma, Qt::LeftButton);
            // Going back to the whole catalogue keeps the drug on show and does not jump to the
            // first one.
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("AMPICILINA"));
            QVERIFY(!Inside(f)->cmdAllFarma->isEnabled());
            QTest::mouseClick(Inside(f)->cmdLastFarma, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Penicilina"));
            // This step tells the two lists apart, since Penicilina ends both: before it comes
            // O'Neil [x] in the catalogue, but AMPICILINA in the result.
            QTest::mouseClick(Inside(f)->cmdPreviousFarma, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("O'Neil [x]"));
        });
    }

    // The result list getting the focus back after the search dialog is no pick: Enter shows
    // no drug until the user moves to a row.
    void theResultListGetsTheFocusWithoutAPick()
    {
        open([&](FrmFarmacos* f) {
            QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
            int stateSeen = -1;
            search(f, QStringLiteral("Nombre Comercial"), QStringLiteral("cilina"), stateSeen);
            QListView* list = Inside(f)->DBComboFarma->listView();
            QCOMPARE(listed(Inside(f)->DBComboFarma).size(), 2);
            mirvotest::focusBack(list);
            // Having the focus must not make a row current, or the Enter below would open that
            // drug.
            QVERIFY(!list->currentIndex().isValid());
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraSearchFarma);
            // With no current row, Down goes to the first one, so Enter now opens AMPICILINA.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("AMPICILINA"));
        });
    }

    // The dialog sees state 0; a prescription stays a prescription after it.
    void prescriptionModeSurvivesTheSearch()
    {
        open(
            [&](FrmFarmacos* f) {
                // The window opens in prescription mode, so the test goes to the catalogue page
                // before it can search.
                QTest::mouseClick(Inside(f)->cmdToFarmacos, Qt::LeftButton);
                QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
                int stateSeen = -1;
                search(f, QStringLiteral("Nombre Comercial"), QStringLiteral("asp"), stateSeen);
                QCOMPARE(stateSeen, 0);
                // Back to 10, the value from before the dialog, and not to the catalogue's usual
                // 1.
                QCOMPARE(Prog().HistoriaState, 10);
                // In prescription mode the window refuses to close, so its still being visible
                // shows that the mode has survived beyond the state number.
                f->close();
                QVERIFY(f->isVisible());
            },
            10);
    }

    // The search panel by keyboard. Tab goes through the result list, the field list and the
    // enabled keys; after "Todos los fármacos" the focus is in the list (not in the trade-name
    // box behind the panel) and Tab reaches "Cancelar", the way back.
    void searchPanelByKeyboard()
    {
        open([&](FrmFarmacos* f) {
            QTest::mouseClick(Inside(f)->cmdSearchFarma, Qt::LeftButton);
            // The walk is compared by object name, so the two parts of the combo need names of
            // their own.
            Inside(f)->DBComboFarma->textPart()->setObjectName(QStringLiteral("DBComboFarma/text"));
            Inside(f)->DBComboFarma->listView()->setObjectName(QStringLiteral("DBComboFarma/list"));
            const QStringList panel{"DBComboFarma/text", "DBComboFarma/list", "cboFarmaFields",
                                    "cmdSpecialSearchFarma"};
            // Tab passes over disabled keys. Before a search "Cancelar" is the enabled one; after
            // a result cmdShowAllFarma takes its place, and after showing all "Cancelar" is back.
            QCOMPARE(mirvotest::tabCycle(), panel + QStringList{"cmdCancelSearchFarma"});
            int stateSeen = -1;
            search(f, QStringLiteral("Nombre Comercial"), QStringLiteral("cilina"), stateSeen);
            QApplication::setActiveWindow(f); // as the desktop does when the dialog has closed
            QCOMPARE(mirvotest::tabCycle(), panel + QStringList{"cmdShowAllFarma"});

            Inside(f)->cmdShowAllFarma->setFocus();
            QTest::keyClick(Inside(f)->cmdShowAllFarma, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraSearchFarma);
            QCOMPARE(listed(Inside(f)->DBComboFarma).size(), kDrugs.size());
            QCOMPARE(QApplication::focusWidget(), Inside(f)->DBComboFarma->textPart());
            // Remembers the trade name behind the panel, to prove that the letter typed below does
            // not land there.
            const QString shown = Inside(f)->txtNombreComercial->text();
            QCOMPARE(mirvotest::tabCycle(), panel + QStringList{"cmdCancelSearchFarma"});
            // Typed into whatever has the focus, so a focus left on the hidden page would show up
            // as a changed name.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
            QCOMPARE(Inside(f)->txtNombreComercial->text(), shown);
            Inside(f)->cmdCancelSearchFarma->setFocus();
            QTest::keyClick(Inside(f)->cmdCancelSearchFarma, Qt::Key_Return);
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            // Once the panel has gone, the trade-name box is the right place for the focus.
            QCOMPARE(QApplication::focusWidget(), Inside(f)->txtNombreComercial);
        });
    }
};

MIRVO_TEST_CLASS(DrugSearchTest)
#include "tst_drugsearch.moc"
