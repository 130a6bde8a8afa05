// The pet search panel on a small clinic: the pets each search finds, its query's text form,
// its refusals, and the search brought back.
#include "tst_petfixture.h"

#include "platform/sys/clock.h"
#include "support/testmain.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"

#include <QAction>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace notefixture;

namespace {
// Drives the pet search panel through the main window, against a database of eight pets built anew
// for a test. The clock is held at this moment, so ages and the birth date bounds in the expected
// queries don't depend on the day of the run. A test fills the clinic, starts the program, works
// the boxes and buttons, then compares the listed pets, the counts, the button states and often
// the query text. Messages are announced before the click that raises them, and changes from
// another workstation are made straight in the database.
const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 7));
// The query with no search in force. A search that finds nothing must fall back to exactly this
// text, so it is compared both as Jet text and as a record source.
const QString kAllPets = QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas");
// Kept in name order, because the lists are compared element by element and the queries end in
// ORDER BY Mascotas. A pet added to the clinic must be added here at its sorted place.
const QStringList kEveryPet = {"Bebé", "Kira", "Luna", "Michi", "Nala", "Rex", "Sin", "Tom"};

// One row of the clinic. The pets are chosen so that near misses exist: "Gata" beside "Gato",
// "500" beside "50%", "Niño" beside "Nino", and birthdays one day apart. Changing a value can
// empty a search row of its meaning even if it still passes.
struct Pet {
    const char* name;
    const char* owner;
    const char* sex;
    const char* species;
    // An invalid date is stored as NULL, which makes the age unknown. Such a pet drops out of any
    // search with an age condition.
    QDate born;
    // A QVariant, so that a phone can be either NULL (an empty QVariant) or an empty string. The
    // "V" searches must find both kinds, and the "D" searches neither.
    QVariant tel;
    // Text and not a number, which lets "50%" be stored and searched for.
    const char* weight;
    const char* address;
    const char* notes;
};

// Ages on 15/03/2024: Bebé 0, Nala 2, Luna 3 (4 tomorrow), Tom 3, Kira 3, Rex 4, Michi 6
// (born that day), Sin unknown.
void makeClinic()
{
    const Pet pets[] = {
        {"Rex", "Juan PÉREZ", "M", "Perro", QDate(2019, 5, 1), "555-1234", "500", "Calle Niño 5", ""},
        {"Luna", "María Pérez", "H", "Gato", QDate(2020, 3, 16), "", "50%", "Av. Nino 3", "ver [a] ojo"},
        {"Michi", "Kevin O'Brien", "H", "Gato", QDate(2018, 3, 15), QVariant(), "4", "", ""},
        {"Nala", "Ana Ruiz", "H", "Gato", QDate(2022, 3, 15), "555-9", "3", "", ""},
        {"Tom", "Luis perez", "M", "Gato", QDate(2020, 6, 1), "", "6", "", ""},
        {"Kira", "Eva Sol", "H", "Gata", QDate(2021, 1, 1), "777", "2", "", ""},
        {"Sin", "Pepe", "H", "Perro", QDate(), QVariant(), "1", "", ""},
        {"Bebé", "Pepe", "M", "Perro", QDate(2023, 12, 1), "111", "1", "", ""},
    };
    QStringList names;
    for (const Pet& p : pets)
        names << QString::fromUtf8(p.name);
    // The names go in first, since the UPDATE below finds its row by Mascotas. The names must
    // therefore stay unique, and a name missing here would leave its UPDATE matching no row, which
    // is not an error.
    makeDatabases(names, {});
    dao::DatabasePtr db = dao::OpenDatabase(petfixture::mainDbPath());
    for (const Pet& p : pets)
        db->Execute("UPDATE Identificacion SET Propietario = ?, Sexo = ?, Especie = ?, BirthDate = ?, Tel = ?, "
                    "Peso = ?, Domicilio = ?, Notas = ? WHERE Mascotas = ?",
                    dao::dbFailOnError,
                    {QString::fromUtf8(p.owner), p.sex, p.species, p.born.isValid() ? QVariant(p.born) : QVariant(),
                     p.tel, p.weight, QString::fromUtf8(p.address), p.notes, QString::fromUtf8(p.name)});
    // The database is closed before the tests start the program, so that the fixture's own
    // connection is not left open beside it.
    db->Close();
    CloseAllDAO();
}

// Reads the names from the pets combo in the order shown, so a comparison with it checks the
// sorting as well as the set of pets found.
QStringList listed(FrmHistoria* w)
{
    QStringList names;
    for (int i = 0; i < Inside(w)->DBComboIDNames->ListCount(); ++i)
        names << Inside(w)->DBComboIDNames->ListText(i);
    return names;
}

// Replaces a box's text by keystrokes, so the box sees the edits a user would make;
// QLineEdit::setText would not emit textEdited. The explicit Delete matters when the new text is
// empty: typing nothing over a selection would leave the old text there.
void retypeBox(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}
} // namespace

// The private slots are what Qt Test runs; openPanel and modeButton sit outside them, so they are
// helpers and not tests. Each test builds its own clinic, because several change or delete pets.
class PetSearchTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    void openPanel()
    {
        makeClinic();
        QVERIFY(startProgram());
        QVERIFY(Inside(w)->cmdSearchName->isEnabled());
        click(Inside(w)->cmdSearchName);
        QVERIFY(Inside(w)->PicSearchID->isVisible());
        // While the panel is open the notes can't be reached from the toolbar. Tests that go on to
        // the notes first choose a pet, which closes the panel.
        QVERIFY(!Inside(w).toolbarButton("Hist")->isEnabled());
    }
    // Maps the mode column to its button: "I" starts with, "F" ends with, "V" without data, "D"
    // with data, "<>" different. An empty mode gives nullptr, which search() takes as no click,
    // leaving the panel's starting mode, a match anywhere in the field.
    QPushButton* modeButton(const QString& mode)
    {
        if (mode == "I") return Inside(w)->cmdStart;
        if (mode == "F") return Inside(w)->cmdEnd;
        if (mode == "V") return Inside(w)->cmdNull;
        if (mode == "D") return Inside(w)->cmdWithData;
        if (mode == "<>") return Inside(w)->cmdDiferent;
        return nullptr;
    }

private slots:
    // Qt Test calls this before each test function and before each data row. The clock is set
    // here, ahead of startProgram(), so the program runs on the fixed date from its start.
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }

    // One search: field, text (null: as the mode button leaves it), mode, ages, sex; the
    // message it shows, the pets listed and the text form of its query (empty: not compared).
    void search_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("jet");
        const QString none;
        // Ages 2 to 5 on 15/03/2024 mean born from 16/03/2018 (six years back, plus a day) to
        // 15/03/2022 (two years back), written month first for Jet. Michi, born 15/03/2018, is
        // already 6 and misses by a day; Nala turns 2 that day and is in. Kira is a "Gata", which
        // the pattern for "gato" does not match.
        QTest::newRow("species starts, ages, female")
            << "Especie"
            << "gato"
            << "I"
            << "2"
            << "5"
            << "H" << none << QStringList{"Luna", "Nala"}
            << "SELECT * FROM Identificacion WHERE Especie LIKE 'g[aá]t[oó]*' AND BirthDate Between #03/16/2018# AND "
               "#03/15/2022#  AND Sexo='H' ORDER BY Mascotas";
        // Plain vowels in the text become classes with their accented form, so "perez" meets
        // "PÉREZ", "Pérez" and "perez". With no mode the text is wrapped in * on both sides.
        QTest::newRow("owner perez: case and accents")
            << "Propietario"
            << "perez"
            << ""
            << ""
            << ""
            << "" << none << QStringList{"Luna", "Rex", "Tom"}
            << "SELECT * FROM Identificacion WHERE Propietario LIKE '*p[eé]r[eé]z*' ORDER BY Mascotas";
        QTest::newRow("owner perez, 2 to 5, female") << "Propietario"
                                                     << "perez"
                                                     << ""
                                                     << "2"
                                                     << "5"
                                                     << "H" << none << QStringList{"Luna"} << none;
        QTest::newRow("owner ends") << "Propietario"
                                    << "EZ"
                                    << "F"
                                    << ""
                                    << ""
                                    << "" << none << QStringList{"Luna", "Rex", "Tom"} << none;
        QTest::newRow("species different") << "Especie"
                                           << "perro"
                                           << "<>"
                                           << ""
                                           << ""
                                           << "" << none << QStringList{"Kira", "Luna", "Michi", "Nala", "Tom"}
                                           << "SELECT * FROM Identificacion WHERE Especie NOT LIKE '*p[eé]rr[oó]*' "
                                              "ORDER BY Mascotas";
        // A null text tells search() to leave the box as the mode button left it; an empty ""
        // would clear it and change the search. The two spaces after WHERE are part of the
        // expected text, which is compared character by character.
        QTest::newRow("D on phones") << "Teléfonos" << QString() << "D"
                                     << ""
                                     << ""
                                     << "" << none << QStringList{"Bebé", "Kira", "Nala", "Rex"}
                                     << "SELECT * FROM Identificacion WHERE  NOT IsNull(Tel) AND Tel<>'' ORDER BY "
                                        "Mascotas";
        // Luna and Tom have an empty phone, Michi and Sin a NULL one, so the condition needs both
        // halves.
        QTest::newRow("V on phones") << "Teléfonos" << QString() << "V"
                                     << ""
                                     << ""
                                     << "" << none << QStringList{"Luna", "Michi", "Sin", "Tom"}
                                     << "SELECT * FROM Identificacion WHERE (Tel IS NULL OR Tel='') ORDER BY Mascotas";
        // Of the four pets without a phone, Tom is male, Michi is 6 and Sin has no birth date,
        // which leaves Luna, aged 3.
        QTest::newRow("V narrowed by ages and sex") << "Teléfonos" << QString() << "V"
                                                    << "3"
                                                    << "5"
                                                    << "H" << none << QStringList{"Luna"} << none;
        QTest::newRow("V and D on birth dates") << "Edad" << QString() << "V"
                                                << ""
                                                << ""
                                                << "" << none << QStringList{"Sin"} << none;
        QTest::newRow("D on birth dates") << "Edad" << QString() << "D"
                                          << ""
                                          << ""
                                          << "M" << none << QStringList{"Bebé", "Rex", "Tom"} << none;
        // With no text the chosen field is dropped and the condition falls back to the name, LIKE
        // '*'. The clinic never fills Raza, so a condition left on that field could have hidden
        // pets.
        QTest::newRow("empty text, female") << "Raza"
                                            << ""
                                            << ""
                                            << ""
                                            << ""
                                            << "H" << none << QStringList{"Kira", "Luna", "Michi", "Nala", "Sin"}
                                            << "SELECT * FROM Identificacion WHERE Mascotas LIKE '*' AND Sexo='H' "
                                               "ORDER BY Mascotas";
        // Clearing the box after "V" ends the search for missing phones: of the males Tom alone
        // lacks one, yet Bebé and Rex are found too.
        QTest::newRow("V emptied: the name") << "Teléfonos"
                                             << ""
                                             << "V"
                                             << ""
                                             << ""
                                             << "M" << none << QStringList{"Bebé", "Rex", "Tom"} << none;
        // Here "D" outlives the cleared text but moves from the phones to the names, and since
        // every pet has a name the whole clinic is found.
        QTest::newRow("D emptied: names with data")
            << "Teléfonos"
            << ""
            << "D"
            << ""
            << ""
            << "" << none << kEveryPet
            << "SELECT * FROM Identificacion WHERE  NOT IsNull(Mascotas) AND Mascotas<>'' ORDER BY Mascotas";
        // Accents are ignored on vowels, but ñ is a letter of its own: "nino" finds Luna's "Av.
        // Nino 3" and not Rex's "Calle Niño 5".
        QTest::newRow("n is not ñ") << "Domicilio"
                                    << "nino"
                                    << ""
                                    << ""
                                    << ""
                                    << "" << none << QStringList{"Luna"} << none;
        // The apostrophe is doubled inside the SQL literal; left single, it would end the literal
        // after the o.
        QTest::newRow("quote") << "Propietario"
                               << "o'brien"
                               << ""
                               << ""
                               << ""
                               << "" << none << QStringList{"Michi"}
                               << "SELECT * FROM Identificacion WHERE Propietario LIKE '*[oó]''br[ií][eé]n*' ORDER BY "
                                  "Mascotas";
        QTest::newRow("? any letter") << "Nombre de Mascota"
                                      << "R?x"
                                      << ""
                                      << ""
                                      << ""
                                      << "" << none << QStringList{"Rex"} << none;
        // An unclosed [ must be taken as a plain character, not as the start of a LIKE class.
        // Luna's notes hold "ver [a] ojo".
        QTest::newRow("[ alone") << "Notas"
                                 << "[a"
                                 << ""
                                 << ""
                                 << ""
                                 << "" << none << QStringList{"Luna"} << none;
        // Rex weighs "500", so a % read as a wildcard would find him along with Luna's "50%".
        QTest::newRow("percent plain") << "Peso"
                                       << "50%"
                                       << ""
                                       << ""
                                       << ""
                                       << "" << none << QStringList{"Luna"} << none;
        // Birth dates are searched as dd/mm/yyyy text, which lets a part of the date, such as the
        // year, match.
        QTest::newRow("birth year")
            << "Edad"
            << "2018"
            << ""
            << ""
            << ""
            << "" << none << QStringList{"Michi"}
            << "SELECT * FROM Identificacion WHERE Format(BirthDate,'dd/mm/yyyy') LIKE '*2018*' "
               "ORDER BY Mascotas";
        // With "I" the text must open the date, so day and month find Michi and Nala, both born on
        // 15/03, while Luna, born on 16/03, stays out.
        QTest::newRow("birth day and month") << "Edad"
                                             << "15/03"
                                             << "I"
                                             << ""
                                             << ""
                                             << "" << none << QStringList{"Michi", "Nala"} << none;
        // 7 to 3 is searched as 3 to 7: Nala (2) and Bebé (0) fall outside. search() also checks
        // that the boxes themselves end up swapped.
        QTest::newRow("ages swapped") << "Nombre de Mascota"
                                      << ""
                                      << ""
                                      << "7"
                                      << "3"
                                      << "" << none << QStringList{"Kira", "Luna", "Michi", "Rex", "Tom"} << none;
        QTest::newRow("age 0") << "Nombre de Mascota"
                               << ""
                               << ""
                               << ""
                               << "0"
                               << "" << none << QStringList{"Bebé"} << none;
        // The highest age accepted. Sin is missing from the result although the range spans every
        // known age, because a NULL birth date satisfies no range.
        QTest::newRow("150 accepted") << "Nombre de Mascota"
                                      << ""
                                      << ""
                                      << ""
                                      << "150"
                                      << "" << none
                                      << QStringList{"Bebé", "Kira", "Luna", "Michi", "Nala", "Rex", "Tom"} << none;
        // A refusal leaves the list as it was, with every pet in it, and no query is recorded.
        QTest::newRow("151 refused") << "Nombre de Mascota"
                                     << ""
                                     << ""
                                     << ""
                                     << "151"
                                     << ""
                                     << "Introduzca números entre 0 y 150" << kEveryPet << none;
        // Field names are matched with their case, so "especie" is refused where "Especie" is
        // accepted.
        QTest::newRow("field typed in lower case")
            << "especie"
            << "gato"
            << ""
            << ""
            << ""
            << ""
            << "especie No es un campo aceptado para la búsqueda" << kEveryPet << none;
        // Unlike a refusal, this search does run. It finds nothing, and the recorded query ends up
        // as the one for all pets.
        QTest::newRow("no hit") << "Nombre de Mascota"
                                << "zzz"
                                << ""
                                << ""
                                << ""
                                << ""
                                << "No encontré los datos buscados." << kEveryPet << kAllPets;
    }
    // Plays one row through the panel and checks one of three outcomes: pets found (no message),
    // nothing found, or refused before searching. The last two both list every pet and differ in
    // whether a query was recorded.
    void search()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, mode);
        QFETCH(QString, start);
        QFETCH(QString, finish);
        QFETCH(QString, sex);
        QFETCH(QString, message);
        QFETCH(QStringList, found);
        QFETCH(QString, jet);
        openPanel();
        if (field != Inside(w)->comboSpecialSearchID->currentText()) {
            Inside(w)->comboSpecialSearchID->setFocus();
            Inside(w)->comboSpecialSearchID->lineEdit()->selectAll();
            typeText(Inside(w)->comboSpecialSearchID->lineEdit(), field);
        }
        // The mode comes before the text, since pressing its button affects the text box. In the
        // other order the rows that clear the box after "V" or "D" would test something else.
        if (QPushButton* b = modeButton(mode)) click(b);
        if (!text.isNull()) retypeBox(Inside(w)->txtTextToFind, text);
        retypeBox(Inside(w)->txtStartAge, start);
        retypeBox(Inside(w)->txtFinishAge, finish);
        click(sex == "M" ? Inside(w)->optSexMasc : sex == "H" ? Inside(w)->optSexFem : Inside(w)->optSexAll);
        // The no-hit message is the one message that follows a search that ran; any other means it
        // was refused.
        const bool searched = message.isEmpty() || message.startsWith("No encontré");
        // Announced before the click, as the message appears while the click is being handled.
        if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
        click(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(listed(w), found);
        QCOMPARE(Inside(w)->lblSearchNumPac->text(), QString::number(found.size()));
        if (!jet.isEmpty()) QCOMPARE(Inside(w)->LastSearchSQL.JetText(), jet);
        const bool hit = searched && message.isEmpty();
        QCOMPARE(Inside(w)->IDSearchView, hit);
        QCOMPARE(Inside(w)->cmdShowAllSearchID->isEnabled(), hit);
        // Bringing back a search is offered after leaving for the notes and returning, not
        // straight after the search itself.
        QVERIFY(!Inside(w)->cmdShowPreviousSearch->isEnabled());
        if (!searched) QVERIFY(Inside(w)->LastSearchSQL.isEmpty());
        // The start age 7 marks the "ages swapped" row. Another row starting at 7 would run into
        // these checks too.
        if (start == "7") {
            QCOMPARE(Inside(w)->txtStartAge->text(), QStringLiteral("3"));
            QCOMPARE(Inside(w)->txtFinishAge->text(), QStringLiteral("7"));
        }
    }

    // Found pets come back with "Búsqueda previa" after the notes and back; a choice in the
    // list goes to that pet; "Reset" empties every piece.
    void previousSearchAndReset()
    {
        openPanel();
        Inside(w)->comboSpecialSearchID->setEditText("Propietario");
        typeText(Inside(w)->txtTextToFind, "perez");
        click(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(listed(w), (QStringList{"Luna", "Rex", "Tom"}));
        // Taken as a copy, to compare with what the button brings back after the trip to the
        // notes.
        const dao::SqlQuery search = Inside(w)->LastSearchSQL;
        // Choosing a pet in the list shows it in the pets view.
        QListView* list = Inside(w)->DBComboIDNames->listView();
        // The list is Luna, Rex, Tom, so row 1 is Rex. The click goes to the viewport, where an
        // item view receives its mouse events and which visualRect() measures from.
        const QModelIndex rex = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rex).center());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Rex"));
        QVERIFY(!Inside(w)->PicSearchID->isVisible());
        openNotes(); // Rex has no notes: a new one is started
        mirvotest::boxes().expectMessage(
            "¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?.", vb::No);
        // Coming back from the notes shows all eight pets again; the search is not reapplied until
        // its button is pressed.
        w->Toolbar_ButtonClick("ID");
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("8"));
        QVERIFY(Inside(w)->cmdShowPreviousSearch->isEnabled());
        click(Inside(w)->cmdShowPreviousSearch);
        QCOMPARE(Inside(w)->datID->RecordSourceQuery(), search);
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("3"));
        QVERIFY(Inside(w)->IDSearchView);
        QVERIFY(!Inside(w)->cmdShowPreviousSearch->isEnabled());
        click(Inside(w)->cmdShowAllID);
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("8"));

        click(Inside(w)->cmdSearchName);
        // Mode, age and sex are moved off their defaults first, so that the checks below can tell
        // a real reset from a panel that was never touched.
        click(Inside(w)->cmdNull);
        retypeBox(Inside(w)->txtStartAge, "1");
        click(Inside(w)->optSexFem);
        click(Inside(w)->cmdReset[0]);
        QCOMPARE(Inside(w)->txtTextToFind->text(), QString());
        QCOMPARE(Inside(w)->txtStartAge->text(), QString());
        QCOMPARE(Inside(w)->comboSpecialSearchID->currentText(), QStringLiteral("Nombre de Mascota"));
        QVERIFY(Inside(w)->optSexAll->isChecked());
        QVERIFY(!Inside(w)->NullMode);
        // The pieces the query is built from must be emptied along with the boxes, or the next
        // search could carry an old condition.
        QVERIFY(Prog().SearchField.isEmpty() && Prog().TextCondition.isEmpty() && Prog().AgeCondition.isEmpty());
        QVERIFY(Inside(w)->ExtraCriteria.isEmpty());
        QVERIFY(Inside(w)->txtTextToFind->hasFocus());
    }

    // "Búsqueda previa" whose pets no longer match (the missing phone typed meanwhile): the
    // no-hit message and all pets, browsable and editable as after any search that finds nothing.
    void previousSearchThatNowFindsNothing()
    {
        openPanel();
        Inside(w)->comboSpecialSearchID->setEditText("Teléfonos");
        click(Inside(w)->cmdNull);
        click(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(listed(w), (QStringList{"Luna", "Michi", "Sin", "Tom"}));
        QListView* list = Inside(w)->DBComboIDNames->listView();
        const QModelIndex tom = list->model()->index(3, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(tom).center());
        openNotes();
        mirvotest::boxes().expectMessage(
            "¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?.", vb::No);
        w->Toolbar_ButtonClick("ID");
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Tom"));
        // Tom gets his phone through the program itself, and the update from elsewhere then fills
        // Luna, Michi and Sin. After both, no pet matches the remembered search.
        petfixture::retype(Inside(w)->txtTel, "555-0");
        click(Inside(w)->cmdEditID);
        QCOMPARE(petfixture::storedPet("Tom").value("Tel").toString(), QStringLiteral("555-0"));
        petfixture::executeElsewhere("UPDATE Identificacion SET Tel = '1' WHERE Tel IS NULL OR Tel = ''");

        QVERIFY(Inside(w)->cmdShowPreviousSearch->isEnabled());
        mirvotest::boxes().expectMessage("No encontré los datos buscados.");
        click(Inside(w)->cmdShowPreviousSearch);
        QCOMPARE(Inside(w)->datID->RecordSourceQuery(), dao::SqlQuery(kAllPets));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("8"));
        QVERIFY(!Inside(w)->IDSearchView);
        QVERIFY(!Inside(w)->cmdShowAllID->isEnabled());
        QVERIFY(!Inside(w)->cmdShowPreviousSearch->isEnabled());
        // Which pet is shown after the fallback is left open; it must just be one of the clinic's.
        QVERIFY(kEveryPet.contains(Inside(w)->txtAnimalName->text()));
        // The generic property lets one loop serve different kinds of widget. A widget without
        // readOnly gives an invalid QVariant, which reads as false.
        for (QWidget* box : Inside(w).petBoxes())
            QVERIFY2(!box->property("readOnly").toBool(), qPrintable(box->objectName()));
        QVERIFY(Inside(w)->cmdSearchName->isEnabled());
        for (const char* key : {"Hist", "Farmacos", "Agenda"})
            QVERIFY2(Inside(w).toolbarButton(key)->isEnabled(), key);

        // Starting a new pet and typing its name shows that the boxes really take input, beyond
        // their flags. The entry is cancelled, not saved.
        click(Inside(w)->cmdNewID);
        typeText(Inside(w)->txtAnimalName, "Coco");
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Coco"));
        click(Inside(w)->cmdCancelID);
    }

    // A table emptied at another workstation shows the empty state on "Refrescar datos"; once
    // pets are back, the next refresh undoes all of it.
    void emptyStateUndoneWhenPetsComeBack()
    {
        makeClinic();
        QVERIFY(startProgram());
        // The deletion goes past the program, which learns of it at the refresh. The message is
        // therefore expected on that click.
        petfixture::executeElsewhere("DELETE FROM Identificacion");
        mirvotest::boxes().expectMessage("No hay registros, proceda a agregar a una mascota, y guárdela. *");
        click(Inside(w)->cmdRefresh);
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("0"));
        QVERIFY(Inside(w)->txtTel->isReadOnly());
        QVERIFY(!Inside(w).toolbarButton("Hist")->isEnabled());

        petfixture::executeElsewhere("INSERT INTO Identificacion (Mascotas) VALUES ('Coco')");
        click(Inside(w)->cmdRefresh);
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("1"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Coco"));
        for (QWidget* box : Inside(w).petBoxes())
            QVERIFY2(!box->property("readOnly").toBool(), qPrintable(box->objectName()));
        QVERIFY(Inside(w)->cmdSearchName->isEnabled());
        QVERIFY(Inside(w)->cmdInsertFileFoto->isEnabled());
        QVERIFY(!Inside(w)->cmdEditID->isHidden());
        for (const char* key : {"Hist", "Farmacos", "Agenda", "Tools", "BackUp"})
            QVERIFY2(Inside(w).toolbarButton(key)->isEnabled(), key);
        // "ID" leads to the pets view, which is the one already on screen.
        QVERIFY(!Inside(w).toolbarButton("ID")->isEnabled());
        // Saving a phone and reading it back from the database shows that editing works again
        // right through to the stored row.
        petfixture::retype(Inside(w)->txtTel, "42");
        click(Inside(w)->cmdEditID);
        QCOMPARE(petfixture::storedPet("Coco").value("Tel").toString(), QStringLiteral("42"));
    }

    // Deleting the only pet a search found ends the search: all pets, counted, and no
    // "Búsqueda previa" after the notes and back.
    void deletingTheOnlyPetFoundEndsTheSearch()
    {
        openPanel();
        // The field is left at its default, the pet's name, and "Kira" matches one pet, so row 0
        // is the whole result.
        typeText(Inside(w)->txtTextToFind, "Kira");
        click(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(listed(w), QStringList{"Kira"});
        QListView* list = Inside(w)->DBComboIDNames->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Kira"));
        mirvotest::boxes().expectMessage("¿Está seguro que desea eliminar esta mascota?*", vb::OK);
        click(Inside(w)->cmdDeleteID);
        QVERIFY(!petfixture::storedNames().contains("Kira"));
        // Eight pets less Kira. A count of 0 would mean the view was still bound to the emptied
        // search.
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("7"));
        QVERIFY(!Inside(w)->IDSearchView);
        QVERIFY(!Inside(w)->cmdShowAllID->isEnabled());
        QVERIFY(kEveryPet.contains(Inside(w)->txtAnimalName->text()));

        openNotes();
        mirvotest::boxes().expectMessage(
            "¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?.", vb::No);
        w->Toolbar_ButtonClick("ID");
        // The finished search must also be forgotten, or the trip to the notes would offer it
        // again with no pet left to find.
        QVERIFY(!Inside(w)->cmdShowPreviousSearch->isEnabled());
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("7"));
    }

    // The owners directory presses the search in code, with the panel closed.
    void searchPressedInCodeWithThePanelHidden()
    {
        makeClinic();
        QVERIFY(startProgram());
        QVERIFY(!Inside(w)->PicSearchID->isVisible());
        Inside(w)->comboSpecialSearchID->setEditText("Propietario");
        // The handlers are called by hand, in the order field, mode, search, because
        // QComboBox::setEditText does not emit the signals of a user's choice.
        Inside(w).comboSpecialSearchID_Click();
        Inside(w).cmdWithData_Click();
        Inside(w).cmdSpecialSearchName_Click();
        QCOMPARE(listed(w), kEveryPet);
        // Every pet has an owner, so the list looks the same with or without a search. The query
        // text and IDSearchView are what prove that it ran.
        QCOMPARE(Inside(w)->LastSearchSQL.JetText(),
                 QStringLiteral("SELECT * FROM Identificacion WHERE  NOT IsNull(Propietario) AND Propietario<>'' "
                                "ORDER BY Mascotas"));
        QVERIFY(Inside(w)->IDSearchView);
    }

    // The age boxes take digits, Enter and Backspace; a letter, composed or not, is refused
    // with the convention's message. "|" does nothing in the search text.
    void ageBoxesAndSearchText()
    {
        openPanel();
        // Two refusals are expected: one for the typed "a", one for the composed "é" further down.
        mirvotest::boxes().expectMessage("Escriba solo números.");
        mirvotest::boxes().expectMessage("Escriba solo números.");
        // The "a" is dropped and the digits stay, giving "12"; Backspace then leaves "1".
        typeText(Inside(w)->txtStartAge, "1a2");
        QTest::keyClick(Inside(w)->txtStartAge, Qt::Key_Backspace);
        QCOMPARE(Inside(w)->txtStartAge->text(), QStringLiteral("1"));
        // Composed characters arrive as an input method event and not as a key press, so a filter
        // on keys alone would let them through. sendEvent delivers it at once, and the box can be
        // checked on the next line.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(Inside(w)->txtFinishAge, &composed);
        QCOMPARE(Inside(w)->txtFinishAge->text(), QString());
        const QList<RecordedBox>& shown = mirvotest::boxes().shown();
        QCOMPARE(shown.last().title, QStringLiteral("+ Convención +"));
        typeText(Inside(w)->txtTextToFind, "a|b");
        QCOMPARE(Inside(w)->txtTextToFind->text(), QStringLiteral("ab"));
    }
};

MIRVO_TEST_CLASS(PetSearchTest)
#include "tst_petsearch.moc"
