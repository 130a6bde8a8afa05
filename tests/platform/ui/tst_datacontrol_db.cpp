// Record views over real database files: what the boxes store, read back on a second
// connection.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "support/daofields.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"
#include "typetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {
using mirvotest::field;

// The pets and agenda tables, with the fields the record views here need.
dao::DatabasePtr createClinic(const QString& path)
{
    dao::DatabasePtr db = dao::CreateDatabase(path);
    dao::TableDefPtr t = db->CreateTableDef("Identificacion");
    // The counter gives 1, 2, 3 and so on. The four pets that init adds use up 1 to 4, so the next
    // new row gets 5, the number newRowShowsItsKeyAndIsStored expects.
    t->AppendField(field(t, "IDPac", dao::dbLong, 0, false, false, dao::dbAutoIncrField));
    // Required and refusing "", so a row cannot be stored without a name. The width of 21 comes
    // back as the maxLength of the line edit bound to the field.
    t->AppendField(field(t, "Mascotas", dao::dbText, 21, true, false));
    t->AppendField(field(t, "BirthDate", dao::dbDate));
    // The last argument is false, so the field refuses "", but as it is not required it accepts
    // Null. That makes it the field where emptying a box cannot be stored.
    t->AppendField(field(t, "Propietario", dao::dbText, 35, false, false));
    // Left at its defaults, the field accepts both Null and "", so a cleared box can store an
    // empty string here where Propietario raises an error.
    t->AppendField(field(t, "Tel", dao::dbText, 100));
    t->AppendField(field(t, "Notas", dao::dbMemo));
    t->AppendField(field(t, "NoDepurable", dao::dbBoolean));
    dao::Index pk = t->CreateIndex("IDPac");
    pk.Primary = pk.Unique = true;
    pk.CreateField("IDPac");
    t->AppendIndex(pk);
    dao::Index name = t->CreateIndex("Mascotas");
    // Unique names let storedValue find a single row by name and make the database refuse a rename
    // to another pet's name. The comparison ignores case: "bruno" collides with "Bruno".
    name.Unique = true;
    name.CreateField("Mascotas");
    t->AppendIndex(name);
    db->AppendTableDef(t);

    dao::TableDefPtr a = db->CreateTableDef("Agenda");
    a->AppendField(field(a, "Fecha", dao::dbDate));
    a->AppendField(field(a, "Citas", dao::dbMemo));
    dao::Index day = a->CreateIndex("Fecha");
    // One row per day at most, with the date itself as the key.
    day.Primary = day.Unique = true;
    day.CreateField("Fecha");
    a->AppendIndex(day);
    db->AppendTableDef(a);
    return db;
}

// Sets nothing but the name, so the owner, phone and notes of an added pet start as Null. Names
// must be new to the table, because its name index is unique.
void addPets(const dao::DatabasePtr& db, const QStringList& names)
{
    dao::RecordsetPtr rs = db->OpenRecordset("Identificacion", dao::dbOpenTable);
    // All the rows go into one transaction instead of one commit per pet; comboOverThePetsView
    // adds a thousand names in a single call.
    db->BeginTrans();
    for (const QString& n : names) {
        rs->AddNew();
        rs->SetValue("Mascotas", n);
        rs->Update();
    }
    db->CommitTrans();
    rs->Close();
}

// Reads through a connection of its own, so it sees what has been written to the file and not what
// is still waiting in a box or in an edit on the test's connection. It finds the row by its
// current name, so after a rename the new name must be passed.
QVariant storedValue(const QString& path, const QString& pet, const QString& column)
{
    dao::DatabasePtr other = dao::OpenDatabase(path);
    dao::RecordsetPtr rs =
        other->OpenRecordset("SELECT * FROM Identificacion WHERE Mascotas = ?", dao::dbOpenSnapshot, 0, {pet});
    // An invalid QVariant tells the caller that no pet has this name; refusedUpdateValidatedAgain
    // relies on that to show that the old name is gone. The value is taken before the connection
    // closes.
    const QVariant v = rs->HasCurrent() ? rs->Value(column) : QVariant();
    other->Close();
    return v;
}

// The tests count on the resulting order Ángel, Bruno, Nube, Ñoño: the accent on Á does not push
// it to the end, and Ñ sorts after N as a letter of its own.
const QString kPetsByName = QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas");

// A window's pet boxes, each bound to its field of the view.
struct PetBoxes {
    // Must stay the first member. Members are destroyed in reverse order, so the boxes and the
    // view go first and take themselves off the window; a window destroyed before them would try
    // to delete children that are members, not heap objects.
    QWidget window;
    DataControl view{&window};
    QLineEdit name{&window}, birth{&window}, owner{&window};
    QPlainTextEdit tel{&window}, notes{&window};
    QCheckBox keep{&window};
    PetBoxes()
    {
        // Six of the table's seven fields get a box. IDPac has none, so a test that needs the key
        // binds its own label.
        view.bind(&name, "Mascotas");
        view.bind(&birth, "BirthDate");
        view.bind(&owner, "Propietario");
        view.bind(&tel, "Tel");
        view.bind(&notes, "Notas");
        view.bind(&keep, "NoDepurable");
    }
};
} // namespace

// Every test starts from a newly built clinic file with four pets. A test drives a view by moving,
// updating or clicking, then checks two sides: what the boxes show, and what another connection or
// a fresh query finds stored.
class DataControlDbTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QString m_path;
    // The connection most views here are given. Tests also use it directly to prepare rows, and in
    // some cases to play the part of someone else changing the file under a view that has its own
    // connection.
    dao::DatabasePtr m_db;

    // The view shows the rows of source, read from the test's database.
    void showRows(DataControl& view, const QString& source = kPetsByName)
    {
        // The database and the source have to be in place before Refresh, which runs the source
        // and fills the bound boxes from its first row. With the default source that row is Ángel.
        view.setDatabase(m_db);
        view.setRecordSource(source);
        view.Refresh();
    }

private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so one
    // case never sees what another stored.
    void init()
    {
        FreshFolderTest::init();
        m_path = AppFolder() + "MIRVODAT.MDB";
        // Added out of alphabetical order on purpose for the sort: Bruno is 1, Ñoño 2, Ángel 3 and
        // Nube 4, while a view ordered by name starts at 3.
        DBTRY(m_db = createClinic(m_path); addPets(m_db, {"Bruno", "Ñoño", "Ángel", "Nube"});)
    }
    // Called by Qt Test after each case, also when a check in it failed, so the connection does
    // not carry over to the next case.
    void cleanup()
    {
        FreshFolderTest::cleanup();
        m_db.reset();
    }

    // Follows Ángel's row from box to file and back. Nothing calls Update: MoveNext alone makes
    // the view write the changed boxes before it leaves the row. The Return typed in the phone box
    // is "\n" on screen, "\r\n" in the file and "\n" again after MovePrevious. A plain text edit
    // has no maxLength of its own, so the limit of 100 is asked of its binding. The owner box was
    // never touched, so its field is still Null and not "".
    void boxesStoreWhatTheyShow()
    {
        DBTRY({
            PetBoxes b;
            showRows(b.view);
            // Spanish order: Ángel, Bruno, Nube, Ñoño.
            QCOMPARE(b.name.text(), QStringLiteral("Ángel"));
            QCOMPARE(b.name.maxLength(), 21);
            QCOMPARE(b.owner.maxLength(), 35);
            QCOMPARE(b.view.binding(&b.tel)->maxLength(), 100);

            b.birth.setText("24/12/2005");
            b.tel.setFocus();
            typeText(&b.tel, "555 1234");
            QTest::keyClick(&b.tel, Qt::Key_Return);
            typeText(&b.tel, "555 9876");
            b.keep.setChecked(true);
            b.view.Recordset()->MoveNext();
            QCOMPARE(b.name.text(), QStringLiteral("Bruno"));

            QCOMPARE(storedValue(m_path, "Ángel", "Tel").toString(), QStringLiteral("555 1234\r\n555 9876"));
            QCOMPARE(storedValue(m_path, "Ángel", "BirthDate").toDate(), QDate(2005, 12, 24));
            QCOMPARE(storedValue(m_path, "Ángel", "NoDepurable").toBool(), true);
            QVERIFY(dao::IsNull(storedValue(m_path, "Ángel", "Propietario"))); // untouched: still Null

            // Coming back shows the stored values, line ends as the box uses them.
            b.view.Recordset()->MovePrevious();
            QCOMPARE(b.tel.toPlainText(), QStringLiteral("555 1234\n555 9876"));
            QCOMPARE(b.birth.text(), QStringLiteral("24/12/2005"));
            QVERIFY(b.keep.isChecked());
            QCOMPARE(b.owner.text(), QString());
        })
    }

    // Emptying a box, per kind of field, and what the file then holds.
    void emptiedBoxStored_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored"); // invalid: Null
        QTest::addColumn<int>("refused");     // the database's error, 0 when stored
        // Text and memo fields that accept "" keep it, so an emptied box can be told from one
        // never filled in, which stays Null.
        QTest::newRow("text") << "Tel" << QVariant(QString("")) << 0;
        QTest::newRow("memo") << "Notas" << QVariant(QString("")) << 0;
        // A date has no empty value, so clearing the box stores Null.
        QTest::newRow("date") << "BirthDate" << QVariant() << 0;
        QTest::newRow("boolean") << "NoDepurable" << QVariant(false) << 0;
        // The view does not turn the empty box into Null to get round the field's rule. The write
        // fails with ZeroLength and the file keeps 'Ana'.
        QTest::newRow("text refusing \"\"") << "Propietario" << QVariant() << int(jet::ZeroLength);
    }
    // Bruno's row is first given a value in all five fields, so clearing one box is a real change
    // in every case. Only the box named by column is cleared; after the move back the others must
    // still show '1', 'x', the date or the tick, which proves that the write touched one field
    // alone.
    void emptiedBoxStored()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(int, refused);
        DBTRY({
            m_db->Execute("UPDATE Identificacion SET Tel = '1', Notas = 'x', BirthDate = #12/24/2005#, "
                          "NoDepurable = True, Propietario = 'Ana' WHERE Mascotas = 'Bruno'");
            PetBoxes b;
            showRows(b.view, "SELECT * FROM Identificacion WHERE Mascotas = 'Bruno' OR Mascotas = 'Nube'");
            QCOMPARE(b.name.text(), QStringLiteral("Bruno"));
            QVERIFY(b.keep.isChecked());
            if (column == "Tel") b.tel.clear();
            if (column == "Notas") b.notes.clear();
            if (column == "BirthDate") b.birth.clear();
            if (column == "NoDepurable") b.keep.setChecked(false);
            if (column == "Propietario") b.owner.clear();
            try {
                // Leaving the row is what writes the cleared box. For Propietario the database's
                // error comes out of this call and the move does not happen.
                b.view.Recordset()->MoveNext();
                // Reached only when the write went through, so a case that expects an error fails
                // here instead of passing unnoticed.
                QCOMPARE(refused, 0);
            } catch (const VbError& e) {
                QCOMPARE(e.number(), refused);
                QCOMPARE(b.name.text(), QStringLiteral("Bruno")); // the view stays, the box keeps its text
                QCOMPARE(storedValue(m_path, "Bruno", column).toString(), QStringLiteral("Ana"));
                // The checks after the catch compare a stored value and move back to the row; with
                // the write refused there is no such value and the view never left Bruno.
                return;
            }
            const QVariant back = storedValue(m_path, "Bruno", column);
            QCOMPARE(dao::IsNull(back), !stored.isValid());
            if (stored.isValid()) QCOMPARE(back, stored);
            // Shown again, the value comes back as an empty box.
            b.view.Recordset()->MovePrevious();
            QCOMPARE(b.tel.toPlainText(), column == "Tel" ? QString() : QStringLiteral("1"));
            QCOMPARE(b.notes.toPlainText(), column == "Notas" ? QString() : QStringLiteral("x"));
            QCOMPARE(b.birth.text(), column == "BirthDate" ? QString() : QStringLiteral("24/12/2005"));
            QCOMPARE(b.keep.isChecked(), column != "NoDepurable");
        })
    }

    // The label shows 5 right after AddNew, before anything is stored, because the counter value
    // is taken when the new row is opened. The same 5 must then appear in the view after Update
    // and on the second connection. The last part renames the stored row to "bruno", which differs
    // from an existing name only in case.
    void newRowShowsItsKeyAndIsStored()
    {
        DBTRY({
            DataControl view;
            QLineEdit name;
            BoundLabel id;
            view.bind(&name, "Mascotas");
            view.bind(&id, "IDPac");
            showRows(view);
            dao::RecordsetPtr rs = view.Recordset();
            rs->AddNew();
            QCOMPARE(id.text(), QStringLiteral("5"));
            name.setText("Rex");
            rs->Update();
            rs->MoveLast(); // the added row, at the end of the dynaset
            QCOMPARE(name.text(), QStringLiteral("Rex"));
            QCOMPARE(id.text(), QStringLiteral("5"));
            QCOMPARE(storedValue(m_path, "Rex", "IDPac").toInt(), 5);
            // A duplicate name is refused by the database when the view writes it.
            name.setText("bruno");
            try {
                // The pending rename is written before the move, so the refusal is raised from
                // MoveFirst and not from setText. The box still holds "bruno" afterwards, ready to
                // be corrected.
                rs->MoveFirst();
                QFAIL("duplicate stored");
            } catch (const VbError& e) {
                QCOMPARE(e.number(), int(jet::DuplicateKey));
            }
            QCOMPARE(name.text(), QStringLiteral("bruno"));
        })
    }

    // A new row is stored whole: an untouched check box stores False, never Null; an untouched
    // empty box leaves its field Null (a field refusing "" stays writable).
    void newRowStoresWhatItsBoxesShow_data()
    {
        // The states the box is set to, in order. An empty list leaves it untouched, which is the
        // case where no change event ever tells the view about the box.
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<bool>("stored");
        QTest::newRow("untouched") << QList<bool>{} << false;
        QTest::newRow("ticked") << QList<bool>{true} << true;
        // Ends where it began, with False, and must store the same as the untouched case.
        QTest::newRow("ticked then unticked") << QList<bool>{true, false} << false;
    }
    // Only the name is typed and, depending on the case, the box ticked. The check for Null comes
    // before the one for the value because toBool() on a Null would also give false and hide the
    // difference.
    void newRowStoresWhatItsBoxesShow()
    {
        QFETCH(QList<bool>, ticks);
        QFETCH(bool, stored);
        DBTRY({
            PetBoxes b;
            showRows(b.view);
            b.view.Recordset()->AddNew();
            b.name.setText("Rex");
            for (bool tick : ticks)
                b.keep.setChecked(tick);
            b.view.Recordset()->Update();
            const QVariant keep = storedValue(m_path, "Rex", "NoDepurable");
            QVERIFY(!dao::IsNull(keep));
            QCOMPARE(keep.toBool(), stored);
            QVERIFY(dao::IsNull(storedValue(m_path, "Rex", "Propietario")));
        })
    }

    // "Update" pressed with a name another row has: the database refuses it, the name stays
    // changed, and moving on validates it again and, once corrected, stores it.
    void refusedUpdateValidatedAgain()
    {
        // The owner is changed along with the name although nothing is wrong with it. Both boxes
        // must stay marked as changed after the failure; if the owner lost its mark, the later
        // MoveNext would store "Angelito" without "Ana Ruiz". At the end the name Ángel finds no
        // row, so the same row was renamed and no second one added.
        DBTRY({
            DataControl view;
            QLineEdit name;
            QLineEdit owner;
            view.bind(&name, "Mascotas");
            view.bind(&owner, "Propietario");
            showRows(view);
            QStringList saves;
            connect(&view, &DataControl::Validate, &view, [&](int& action, bool& save) {
                // Logs each event as the action number and the save flag. The expected list has
                // two entries: "6+" from the refused Update and "3+" from the MoveNext, so the
                // failed write does not switch off validation for the next one.
                saves << QStringLiteral("%1%2").arg(action).arg(save ? "+" : "-");
            });
            dao::RecordsetPtr rs = view.Recordset();
            name.setText("Bruno");
            owner.setText("Ana Ruiz");
            rs->Edit();
            try {
                // Fails because Bruno is already another row's name. The error must reach the code
                // that called Update.
                rs->Update();
                QFAIL("duplicate stored");
            } catch (const VbError& e) {
                QCOMPARE(e.number(), int(jet::DuplicateKey));
            }
            QVERIFY(view.DataChanged(&name));
            QVERIFY(view.DataChanged(&owner));
            name.setText("Angelito");
            rs->MoveNext();
            QCOMPARE(saves, (QStringList{"6+", "3+"}));
            QCOMPARE(storedValue(m_path, "Angelito", "Propietario").toString(), QStringLiteral("Ana Ruiz"));
            QVERIFY(!storedValue(m_path, "Ángel", "Mascotas").isValid());
        })
    }

    // Two workstations: the view writes over the row as its boxes showed it. Another
    // workstation's change to the field typed here refuses the write (the box keeps its text,
    // a reload shows what is stored); its change to another field stays; a row deleted, or
    // another row in the deleted row's place (same note number, another pet), is never written.
    void writeGoesOverTheRowShown_data()
    {
        QTest::addColumn<QString>("other");  // what the other workstation does meanwhile
        QTest::addColumn<QString>("write");  // how the view writes
        QTest::addColumn<int>("refused");    // the error, 0 when written
        QTest::addColumn<QString>("stored"); // note 2's rows afterwards: "pet/text/diagnosis"
        // Three ways to the same write: leaving the row, calling UpdateRecord on the view, and
        // Edit with Update on its recordset. Each is crossed with four kinds of interference,
        // which gives twelve cases with the same outcome whichever way is used.
        const QStringList writes{"move", "update record", "code's update"};
        for (const QString& w : writes) {
            // The other workstation's text wins, as the view's "dos (A)" is refused.
            QTest::addRow("same field, %s", qPrintable(w))
                << "same field" << w << int(jet::DataChanged) << "1/dos (B)/diag";
            // Both changes survive: the text comes from this view and the diagnosis from the other
            // workstation. Writing back the whole row as shown would have put the old 'diag' over
            // 'diag B'.
            QTest::addRow("other field, %s", qPrintable(w)) << "other field" << w << 0 << "1/dos (A)/diag B";
            QTest::addRow("deleted, %s", qPrintable(w)) << "delete" << w << int(jet::RecordDeleted) << "";
            // The new row has the same primary key, 2, but belongs to pet 7 instead of pet 1. It
            // has to be reported as deleted, not as changed, and left as the other workstation
            // stored it.
            QTest::addRow("place taken, %s", qPrintable(w))
                << "delete and add" << w << int(jet::RecordDeleted) << "7/nueva/diag";
        }
    }
    // The order of steps is the point: the view shows note 2 and has "dos (A)" typed before the
    // second connection changes the file, so the view works from an outdated row. IDPac has no
    // box, so setKeyFields names it for the view; it is the field that tells a row put in note 2's
    // place from the original. Afterwards a new snapshot reads the row, and an empty string stands
    // for no row at all.
    void writeGoesOverTheRowShown()
    {
        QFETCH(QString, other);
        QFETCH(QString, write);
        QFETCH(int, refused);
        QFETCH(QString, stored);
        DBTRY({
            dao::TableDefPtr t = m_db->CreateTableDef("Notes");
            t->AppendField(field(t, "IDHistoria", dao::dbLong, 0, true));
            t->AppendField(field(t, "IDPac", dao::dbLong, 0, true));
            t->AppendField(field(t, "Texto", dao::dbMemo));
            t->AppendField(field(t, "Diag", dao::dbText, 50));
            dao::Index pk = t->CreateIndex("IDHistoria");
            pk.Primary = pk.Unique = true;
            pk.CreateField("IDHistoria");
            t->AppendIndex(pk);
            m_db->AppendTableDef(t);
            m_db->Execute("INSERT INTO Notes (IDHistoria, IDPac, Texto, Diag) VALUES (1, 1, 'uno', 'diag')");
            m_db->Execute("INSERT INTO Notes (IDHistoria, IDPac, Texto, Diag) VALUES (2, 1, 'dos', 'diag')");

            QWidget window;
            DataControl view(&window);
            QPlainTextEdit text(&window), diag(&window);
            view.bind(&text, "Texto");
            view.bind(&diag, "Diag");
            view.setKeyFields({"IDPac"});
            showRows(view, "SELECT * FROM Notes ORDER BY IDHistoria");
            dao::RecordsetPtr rs = view.Recordset();
            rs->MoveLast();
            text.setPlainText("dos (A)");

            dao::DatabasePtr b = dao::OpenDatabase(m_path);
            if (other == "same field") b->Execute("UPDATE Notes SET Texto = 'dos (B)' WHERE IDHistoria = 2");
            if (other == "other field") b->Execute("UPDATE Notes SET Diag = 'diag B' WHERE IDHistoria = 2");
            if (other.startsWith("delete")) b->Execute("DELETE FROM Notes WHERE IDHistoria = 2");
            if (other == "delete and add")
                b->Execute("INSERT INTO Notes (IDHistoria, IDPac, Texto, Diag) VALUES (2, 7, 'nueva', 'diag')");
            b->Close();

            const int error = mirvotest::VbErrorNumberOf([&] {
                // Exactly one way of writing runs per case. An error number of 0 means that none
                // was raised, which is what the cases with refused 0 compare against.
                if (write == "move") {
                    rs->MoveFirst();
                } else if (write == "update record") {
                    view.UpdateRecord();
                } else {
                    // No field is set between the two calls: the typed text gets into the row
                    // because the view supplies its changed boxes during Update.
                    rs->Edit();
                    rs->Update();
                }
            });
            QCOMPARE(error, refused);
            if (refused) { // nothing typed is lost
                QCOMPARE(text.toPlainText(), QStringLiteral("dos (A)"));
                QVERIFY(view.DataChanged(&text));
            }
            dao::RecordsetPtr now = m_db->OpenRecordset("SELECT * FROM Notes WHERE IDHistoria = 2", dao::dbOpenSnapshot);
            const QString row = now->HasCurrent() ? QStringLiteral("%1/%2/%3")
                                                        .arg(now->Value("IDPac").toInt())
                                                        .arg(now->Value("Texto").toString(), now->Value("Diag").toString())
                                                  : QString();
            QCOMPARE(row, stored);
            if (other == "same field") {
                view.UpdateControls(); // the reload shows what is stored, and a write then goes over it
                QCOMPARE(text.toPlainText(), QStringLiteral("dos (B)"));
                text.setPlainText("dos (B) (A)");
                view.UpdateRecord();
                QCOMPARE(m_db->OpenRecordset("SELECT Texto FROM Notes WHERE IDHistoria = 2")->Value(0).toString(),
                         QStringLiteral("dos (B) (A)"));
            }
        })
    }

    // The agenda's record view: its own connection from DatabaseName, a bound date label whose
    // Change event writes the view's caption, and Refresh after a DELETE on another connection.
    // A source with bound values is opened with them, and Refresh runs it again with them,
    // on the window's database and on the view's own connection; a plain source set later
    // drops them.
    void boundSourceKeptByRefresh_data()
    {
        // Chooses between setDatabaseName, where the view opens the file itself, and setDatabase,
        // where it shares the test's connection.
        QTest::addColumn<bool>("ownConnection");
        QTest::newRow("window's database") << false;
        QTest::newRow("own connection") << true;
    }
    // The pattern *u* first matches Bruno and Nube, so 2 rows. Lulú is added through m_db and
    // makes 3 after a Refresh, which shows that the query ran again with its bound value. With the
    // plain source the count is 5, all the pets: a value left over from before would not fit a
    // query without a placeholder.
    void boundSourceKeptByRefresh()
    {
        QFETCH(bool, ownConnection);
        DBTRY({
            QWidget window;
            DataControl view(&window);
            QLineEdit name(&window);
            view.bind(&name, "Mascotas");
            if (ownConnection)
                view.setDatabaseName(m_path);
            else
                view.setDatabase(m_db);
            const dao::SqlQuery source("SELECT * FROM Identificacion WHERE Mascotas LIKE ? ORDER BY Mascotas",
                                       {QStringLiteral("*u*")});
            view.setRecordSource(source);
            QCOMPARE(view.RecordSource(), source.sql);
            view.Refresh();
            QCOMPARE(name.text(), QStringLiteral("Bruno"));
            QCOMPARE(view.Recordset()->RecordCount(), 2);
            addPets(m_db, {"Lulú"});
            view.Refresh();
            QCOMPARE(view.RecordSourceQuery(), source);
            QCOMPARE(view.Recordset()->RecordCount(), 3);
            view.setRecordSource(kPetsByName);
            view.Refresh();
            QCOMPARE(view.Recordset()->RecordCount(), 5);
        })
    }

    // The label's signal is connected before the first Refresh, so filling the label already
    // replaces the caption "Fechas" with 20/12/2030. Clicking next leads to the 21st. That row is
    // then deleted through m_db, and Refresh has to drop it and go back to the first row, taking
    // the caption along.
    void ownConnectionAndDateLabel()
    {
        DBTRY({
            dao::RecordsetPtr days = m_db->OpenRecordset("Agenda", dao::dbOpenTable);
            for (int d : {20, 21}) {
                days->AddNew();
                days->SetValue("Fecha", QDate(2030, 12, d));
                // Only the 21st gets this text, so the DELETE that looks for it removes one row
                // and leaves one.
                days->SetValue("Citas", d == 20 ? "10:00 Bruno" : "No hay citas");
                days->Update();
            }
            days->Close();
            DataControl view;
            view.setCaption("Fechas");
            BoundLabel fecha;
            view.bind(&fecha, "Fecha");
            connect(&fecha, &BoundLabel::changed, &view, [&] { view.setCaption(fecha.text()); });
            view.setDatabaseName(m_path);
            view.setRecordSource("SELECT * FROM Agenda ORDER BY Fecha");
            view.Refresh();
            QCOMPARE(fecha.text(), QStringLiteral("20/12/2030"));
            QCOMPARE(view.Caption(), QStringLiteral("20/12/2030"));
            view.show();
            QTest::mouseClick(view.nextButton(), Qt::LeftButton);
            QCOMPARE(view.Caption(), QStringLiteral("21/12/2030"));
            m_db->Execute("DELETE FROM Agenda WHERE Citas = 'No hay citas'");
            view.Refresh();
            QCOMPARE(view.Recordset()->RecordCount(), 1);
            QCOMPARE(view.Caption(), QStringLiteral("20/12/2030"));
        })
    }

    // The view is on Ángel when Bruno, the next row, is deleted elsewhere. The first click lands
    // on the missing row: one RecordDeleted error is reported and the name box goes empty. The
    // second click continues from there to Nube, so a deleted row does not block the way.
    void rowDeletedByAnotherUserAnsweredSilently()
    {
        DBTRY({
            QWidget window;
            DataControl view(&window);
            QLineEdit name(&window);
            view.bind(&name, "Mascotas");
            showRows(view);
            QList<int> errors;
            connect(&view, &DataControl::Error, &view, [&](int number, int& response) {
                errors << number;
                // The answer goes back through the reference parameter.
                response = DataControl::ErrContinue;
            });
            dao::DatabasePtr other = dao::OpenDatabase(m_path);
            other->Execute("DELETE FROM Identificacion WHERE Mascotas = 'Bruno'");
            other->Close();
            window.show();
            QTest::mouseClick(view.nextButton(), Qt::LeftButton);
            QCOMPARE(errors, QList<int>{jet::RecordDeleted});
            QCOMPARE(name.text(), QString());
            QTest::mouseClick(view.nextButton(), Qt::LeftButton);
            QCOMPARE(name.text(), QStringLiteral("Nube"));
        })
    }

    // The note box: a rich-text box bound through its interface stores RTF in a memo field;
    // a change of format alone is a change; an untouched note is not written back.
    void richTextNoteStoredAsRtf()
    {
        // Starts from a Null note, which must survive a move away and back as Null. Then "Otitis "
        // is typed and its first 6 characters, the word without the space, are made bold. The text
        // alone could not show whether the format was kept, so the selection is read again after
        // reloading. Italic is set last with the text unchanged, and a separate box that was never
        // bound checks the stored RTF.
        DBTRY({
            dao::TableDefPtr t = m_db->CreateTableDef("Historias");
            t->AppendField(field(t, "IDHistoria", dao::dbLong));
            t->AppendField(field(t, "Historia", dao::dbMemo));
            m_db->AppendTableDef(t);
            m_db->Execute("INSERT INTO Historias (IDHistoria, Historia) VALUES (1, NULL)");
            m_db->Execute("INSERT INTO Historias (IDHistoria) VALUES (2)");
            QWidget window;
            DataControl view(&window);
            RichTextBox note(&window);
            view.bind(static_cast<RtfBindable*>(&note), "Historia");
            showRows(view, "SELECT * FROM Historias ORDER BY IDHistoria");
            dao::RecordsetPtr rs = view.Recordset();
            QCOMPARE(note.Text(), QString()); // Null: an empty box
            QVERIFY(!view.anyDataChanged());
            rs->MoveNext();
            rs->MoveFirst();
            QVERIFY(dao::IsNull(rs->Value("Historia"))); // shown, not changed: not written

            note.setFocus();
            typeText(&note, "Otitis ");
            note.SetSelStart(0);
            note.SetSelLength(6);
            note.SetSelBold(true);
            QVERIFY(view.DataChanged(&note));
            rs->MoveNext();
            rs->MoveFirst();
            const QString stored = rs->Value("Historia").toString();
            QVERIFY2(stored.startsWith("{\\rtf1"), qPrintable(stored));
            QCOMPARE(note.Text(), QStringLiteral("Otitis "));
            QVERIFY(!view.DataChanged(&note));
            note.SetSelStart(0);
            note.SetSelLength(6);
            QCOMPARE(note.SelBold(), std::optional<bool>(true));

            // Only the format changes: still written.
            note.SetSelItalic(true);
            QVERIFY(view.DataChanged(&note));
            view.UpdateRecord();
            RichTextBox reader;
            reader.SetTextRTF(rs->Value("Historia").toString());
            reader.SetSelStart(0);
            reader.SetSelLength(6);
            QCOMPARE(reader.SelItalic(), std::optional<bool>(true));
            QCOMPARE(reader.Text(), QStringLiteral("Otitis "));
        })
    }

    // The diagnosis list: a DISTINCT snapshot handed to a view and refreshed feeds a combo
    // whose list is always shown; a Null diagnosis lists as an empty row.
    void comboOverADistinctSnapshot()
    {
        // Six rows hold three different diagnoses and a Null, so DISTINCT leaves four: the empty
        // row, Gastritis, Otitis and Sarna. Typing "sa" selects Sarna, and the combo's bookmark
        // works in the view's recordset because both use the same one. The second query matches
        // Gastritis and Otitis; the combo takes it over without a Refresh and gives up its
        // selection.
        DBTRY({
            dao::TableDefPtr t = m_db->CreateTableDef("Historias");
            t->AppendField(field(t, "IDHistoria", dao::dbLong));
            t->AppendField(field(t, "Diagnostico", dao::dbText, 210));
            m_db->AppendTableDef(t);
            int id = 0;
            for (const char* dx :
                 std::initializer_list<const char*>{"Otitis", "Sarna", "Otitis", nullptr, "Gastritis", "Sarna"})
                m_db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, Diagnostico) VALUES (?, ?)"), 0,
                              {++id, dx ? QVariant(QString::fromUtf8(dx)) : QVariant()});
            QWidget window;
            DataControl view(&window);
            QLineEdit dx(&window);
            view.bind(&dx, "Diagnostico");
            view.hide();
            DataCombo list(&window, DataCombo::Simple);
            list.setRowSource(&view, "Diagnostico");
            window.show();
            dao::RecordsetPtr rs = m_db->OpenRecordset(
                "SELECT DISTINCT [Diagnostico] FROM Historias  ORDER BY Diagnostico", dao::dbOpenSnapshot);
            view.setRecordset(rs);
            view.Refresh();
            QCOMPARE(list.ListCount(), 4);
            QCOMPARE(list.ListText(0), QString());
            QCOMPARE(list.ListText(1), QStringLiteral("Gastritis"));
            QCOMPARE(list.ListText(3), QStringLiteral("Sarna"));
            QCOMPARE(dx.text(), QString()); // the view stays on its first row
            list.textPart()->setFocus();
            typeText(list.textPart(), "sa");
            view.Recordset()->SetBookmark(list.SelectedItem());
            QCOMPARE(dx.text(), QStringLiteral("Sarna"));
            // A narrower list handed to the view: the combo follows.
            view.setRecordset(m_db->OpenRecordset(
                "Select DISTINCT Diagnostico FROM Historias WHERE Diagnostico LIKE '*itis*'  ORDER BY Diagnostico",
                dao::dbOpenDynaset));
            QCOMPARE(list.ListCount(), 2);
            QCOMPARE(list.ListText(0), QStringLiteral("Gastritis"));
            QVERIFY(!list.hasSelectedItem());
        })
    }

    // The quick-locate combo over the pets view: order, bookmarks valid in the view, and
    // nothing read while the combo is bound and its text set.
    void comboOverThePetsView()
    {
        // The names are padded to four digits so that text order equals number order. Ángel and
        // Bruno take places 0 and 1, the thousand cats 2 to 1001, Nube 1002 and Ñoño 1003.
        // rowsRead is checked before the first ListText, since asking for list entries makes the
        // combo read. "gato 05" fits Gato 0500 to 0599, and the first of them is selected whatever
        // its case.
        DBTRY({
            QStringList many;
            for (int i = 0; i < 1000; ++i)
                many << QStringLiteral("Gato %1").arg(i, 4, 10, QLatin1Char('0'));
            addPets(m_db, many);
            QWidget window;
            DataControl view(&window);
            QLineEdit name(&window);
            view.bind(&name, "Mascotas");
            showRows(view);
            DataCombo combo(&window);
            combo.setRowSource(&view, "Mascotas");
            combo.setText(name.text());
            window.show();
            QCOMPARE(combo.model()->rowsRead(), 0);
            QCOMPARE(combo.ListText(0), QStringLiteral("Ángel"));
            QCOMPARE(combo.ListText(1), QStringLiteral("Bruno"));
            QCOMPARE(combo.ListCount(), 1004);
            QCOMPARE(combo.ListText(1002), QStringLiteral("Nube"));
            QCOMPARE(combo.ListText(1003), QStringLiteral("Ñoño"));
            QCOMPARE(name.text(), QStringLiteral("Ángel")); // reading the list left the view alone
            combo.textPart()->setFocus();
            combo.textPart()->selectAll(); // typing replaces the name put there
            typeText(combo.textPart(), "gato 05");
            view.Recordset()->SetBookmark(combo.SelectedItem());
            QCOMPARE(name.text(), QStringLiteral("Gato 0500"));
        })
    }
};
// The include after this line brings in the code moc generates, which a Q_OBJECT class defined in
// a .cpp needs.
MIRVO_TEST_CLASS(DataControlDbTest)
#include "tst_datacontrol_db.moc"
