// Recordsets: positions, dynaset keysets, rows changed or deleted elsewhere, bookmarks,
// Find*, edits and snapshots.
#include "dbfixture.h"
#include "platform/sys/appfolder.h"
#include "support/craftedschema.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QTest>
#include <cstring>

using mirvotest::VbErrorNumberOf;

namespace {
// Lists the names in the recordset's own order, without a Requery, so rows added through it show
// up where it keeps them. An empty recordset is answered first because MoveFirst raises
// NoCurrentRecord on one. The recordset is left past its end, so a caller that needs a current row
// has to move afterwards.
QStringList names(const dao::RecordsetPtr& rs)
{
    QStringList out;
    if (rs->RecordCount() == 0) return out;
    rs->MoveFirst();
    for (; !rs->IsEOF(); rs->MoveNext())
        out << rs->Value("Mascotas").toString();
    return out;
}
} // namespace

class RecordsetTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    dao::DatabasePtr db;

private slots:
    // The pets get IDPac 1 to 5 in the order given: Rex 1, Misi 2, Toby 3, Kira 4, Bruno 5. By
    // name they come as Bruno, Kira, Misi, Rex, Toby, at positions 0 to 4. The positions, keys and
    // names expected throughout the class follow from these two orders.
    void init()
    {
        FreshFolderTest::init();
        db = dbtest::createSample(AppPath("MIRVODAT.MDB"));
        for (const char* n : {"Rex", "Misi", "Toby", "Kira", "Bruno"})
            dbtest::addPet(db, n);
    }
    void cleanup()
    {
        // The connection goes before the base class cleans up, so that this test no longer has the
        // database open by then. Recordsets are local to the tests and are gone already.
        db.reset();
        FreshFolderTest::cleanup();
    }

    // Len counts as VB does, in UTF-16 units: a letter beyond the basic plane counts twice.
    void lenCountsUtf16Units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // The expected numbers can be counted by hand. In the last row perro, gato and three
        // blanks make 12 units and the two animals 2 each, 16 in all. The row of three-byte
        // letters gives 5, where a count of UTF-8 bytes would give 13.
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("plain") << QStringLiteral("{\\rtf1 Rex}") << 11;
        QTest::newRow("accents") << QStringLiteral("Vacunación, oído, niño") << 22;
        QTest::newRow("three-byte letters") << QStringLiteral("犬と猫 €") << 5;
        QTest::newRow("beyond the basic plane") << QStringLiteral("perro 🐶 gato 🐱") << 16;
    }
    void lenCountsUtf16Units()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        // QString counts in UTF-16 units itself, so this checks the expected number before the
        // database is asked for it.
        QCOMPARE(text.size(), length);
        DBTRY({
            db->Execute("UPDATE Pets SET Notas = ? WHERE Mascotas = 'Rex'", 0, {text});
            dao::RecordsetPtr rs =
                db->OpenRecordset("SELECT Len(Notas) AS n FROM Pets WHERE Mascotas = 'Rex'", dao::dbOpenSnapshot);
            QCOMPARE(rs->Value("n").toInt(), length);
        })
    }

    void positions()
    {
        // BOF and EOF are real places one step outside the rows. From Bruno one MovePrevious
        // reaches BOF without an error, a second one raises NoCurrentRecord, and MoveNext comes
        // back to Bruno. The end works the same way behind Toby. Positions run from 0 to 4, so 5
        // is refused. On an empty recordset MoveFirst raises an error, while FindFirst only sets
        // NoMatch.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            QCOMPARE(rs->RecordCount(), 5);
            QVERIFY(!rs->IsBOF() && !rs->IsEOF());
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Bruno"));
            QCOMPARE(rs->AbsolutePosition(), 0);
            rs->MovePrevious();
            QVERIFY(rs->IsBOF() && !rs->IsEOF());
            QCOMPARE(VbErrorNumberOf([&] { rs->MovePrevious(); }), jet::NoCurrentRecord);
            QCOMPARE(VbErrorNumberOf([&] { rs->Value("Mascotas"); }), jet::NoCurrentRecord);
            rs->MoveNext();
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Bruno"));
            rs->MoveLast();
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Toby"));
            QCOMPARE(rs->AbsolutePosition(), 4);
            rs->MoveNext();
            QVERIFY(rs->IsEOF() && !rs->IsBOF());
            QCOMPARE(VbErrorNumberOf([&] { rs->MoveNext(); }), jet::NoCurrentRecord);
            rs->MovePrevious();
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Toby"));
            rs->SetAbsolutePosition(2);
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Misi"));
            rs->Move(-2);
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Bruno"));
            QCOMPARE(VbErrorNumberOf([&] { rs->SetAbsolutePosition(5); }), jet::InvalidArgument);
            QCOMPARE(VbErrorNumberOf([&] { rs->Value("Nada"); }), jet::ItemNotFound);

            dao::RecordsetPtr none = db->OpenRecordset("SELECT * FROM Pets WHERE IDPac = 0", dao::dbOpenDynaset);
            QVERIFY(none->IsBOF() && none->IsEOF());
            QCOMPARE(none->RecordCount(), 0);
            QCOMPARE(VbErrorNumberOf([&] { none->MoveFirst(); }), jet::NoCurrentRecord);
            none->FindFirst("IDPac = 1");
            QVERIFY(none->NoMatch());
            // A row added to it: no longer empty (BOF False), still past the end.
            none->AddNew();
            none->SetValue("Mascotas", "Ana");
            none->Update();
            QVERIFY(!none->IsBOF());
            QVERIFY(none->IsEOF());
            QCOMPARE(none->RecordCount(), 1);
            none->MovePrevious();
            QCOMPARE(none->Value("Mascotas").toString(), QString("Ana"));
        })
    }

    // Rows added through a dynaset come at its end whatever its order; rows added elsewhere
    // come only with Requery.
    void addedRowsAtTheEnd()
    {
        // AddNew and Update do not move the recordset: Toby is current before and after, and Ana
        // is reached only through LastModified. Zeus comes in through a second connection, so the
        // count stays at 6 until Requery, which reads the keys anew and puts all seven rows in
        // order, Ana now first.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            rs->MoveLast();
            const QByteArray before = rs->Bookmark();
            rs->AddNew();
            const int id = rs->Value("IDPac").toInt();
            QCOMPARE(id, 6); // the autonumber is there before Update
            QCOMPARE(rs->EditMode(), int(dao::dbEditAdd));
            rs->SetValue("Mascotas", "Ana");
            rs->Update();
            QCOMPARE(rs->EditMode(), int(dao::dbEditNone));
            QCOMPARE(rs->Bookmark(), before); // the current row is the one before AddNew
            rs->SetBookmark(rs->LastModified());
            QCOMPARE(rs->Value("IDPac").toInt(), id);
            QCOMPARE(rs->RecordCount(), 6);
            QCOMPARE(names(rs), QStringList({"Bruno", "Kira", "Misi", "Rex", "Toby", "Ana"}));

            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("INSERT INTO Pets (Mascotas) VALUES ('Zeus')");
            QCOMPARE(rs->RecordCount(), 6);
            rs->Requery();
            QCOMPARE(names(rs), QStringList({"Ana", "Bruno", "Kira", "Misi", "Rex", "Toby", "Zeus"}));
        })
    }

    // What another connection does shows in a dynaset when the row is reached; a row it deleted
    // gives 3167. A snapshot keeps its copy.
    void changesElsewhere()
    {
        // All four recordsets are opened before the deletion, so their key lists or copies still
        // include Kira. In the dynasets her place remains and counts, RecordCount stays 5, and
        // only reading or editing her fails. Misi is read afresh and shows H, while the snapshots
        // show the Null she had. In stored order Kira is three rows after Rex and Misi one, hence
        // the moves by 3 and back by 2.
        DBTRY({
            dao::RecordsetPtr dyn = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            dao::RecordsetPtr snap = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenSnapshot);
            dao::RecordsetPtr tableSnap = db->OpenRecordset("Pets", dao::dbOpenSnapshot);
            dao::RecordsetPtr whole = db->OpenRecordset("SELECT * FROM Pets", dao::dbOpenDynaset);
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("DELETE FROM Pets WHERE Mascotas = 'Kira'");
            other->Execute("UPDATE Pets SET Sexo = 'H' WHERE Mascotas = 'Misi'");
            QCOMPARE(dyn->Value("Mascotas").toString(), QString("Bruno"));
            dyn->MoveNext();
            QCOMPARE(VbErrorNumberOf([&] { dyn->Value("Mascotas"); }), jet::RecordDeleted);
            QCOMPARE(VbErrorNumberOf([&] { dyn->Edit(); }), jet::RecordDeleted);
            QCOMPARE(dyn->RecordCount(), 5);
            dyn->MoveNext();
            QCOMPARE(dyn->Value("Sexo").toString(), QString("H"));
            snap->MoveNext();
            QCOMPARE(snap->Value("Mascotas").toString(), QString("Kira"));
            snap->MoveNext();
            QVERIFY(dao::IsNull(snap->Value("Sexo")));
            // The same on a whole table in its stored order: Rex, Misi, Toby, Kira, Bruno.
            tableSnap->Move(3);
            QCOMPARE(tableSnap->Value("Mascotas").toString(), QString("Kira"));
            tableSnap->MovePrevious();
            tableSnap->MovePrevious();
            QVERIFY(dao::IsNull(tableSnap->Value("Sexo")));
            QCOMPARE(whole->Value("Mascotas").toString(), QString("Rex"));
            whole->Move(3);
            QCOMPARE(VbErrorNumberOf([&] { whole->Value("Mascotas"); }), jet::RecordDeleted);
            whole->Move(-2);
            QCOMPARE(whole->Value("Sexo").toString(), QString("H"));
            QCOMPARE(whole->RecordCount(), 5);
            QVERIFY(!snap->Updatable());
            QCOMPARE(VbErrorNumberOf([&] { snap->Edit(); }), jet::UpdateNotAllowed);
            dyn->Requery();
            QCOMPARE(names(dyn), QStringList({"Bruno", "Misi", "Rex", "Toby"}));
        })
    }

    // A bookmark belongs to the recordset that gave it and names a row, not a position.
    void bookmarks()
    {
        // Misi is at position 2 when the bookmark is taken and at 3 once Abel has come in front,
        // and the bookmark still leads to her. The second recordset has the same SQL and the same
        // rows and refuses the bookmark all the same. It has also changed nothing yet, so its
        // LastModified has no row to name.
        DBTRY({
            dao::RecordsetPtr a = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            dao::RecordsetPtr b = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            a->MoveNext();
            a->MoveNext();
            const QByteArray misi = a->Bookmark();
            a->MoveLast();
            a->SetBookmark(misi);
            QCOMPARE(a->Value("Mascotas").toString(), QString("Misi"));
            QCOMPARE(VbErrorNumberOf([&] { b->SetBookmark(misi); }), jet::InvalidBookmark);
            QCOMPARE(VbErrorNumberOf([&] { a->SetBookmark(QByteArray("xyz")); }), jet::InvalidBookmark);
            // Across Requery a bookmark still finds its row.
            db->Execute("INSERT INTO Pets (Mascotas) VALUES ('Abel')");
            a->Requery();
            QCOMPARE(a->Value("Mascotas").toString(), QString("Abel"));
            a->SetBookmark(misi);
            QCOMPARE(a->Value("Mascotas").toString(), QString("Misi"));
            QCOMPARE(a->AbsolutePosition(), 3);
            // A deleted row's bookmark is a deleted record's.
            a->Delete();
            QCOMPARE(VbErrorNumberOf([&] { a->SetBookmark(misi); }), jet::RecordDeleted);
            QCOMPARE(VbErrorNumberOf([&] { b->LastModified(); }), jet::NoCurrentRecord);
        })
    }

    void finds_data()
    {
        // By name the rows are Bruno, Kira, Misi, Rex, Toby, and the pattern *i* fits Kira and
        // Misi. From Toby, first gives Kira and previous gives Misi; from Kira, next gives Misi,
        // because the search starts behind the current row.
        QTest::addColumn<QString>("start"); // name of the current row before the finds
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("found"); // empty: NoMatch
        QTest::newRow("first") << "Toby"
                               << "first"
                               << "Mascotas Like '*i*'"
                               << "Kira";
        QTest::newRow("next from the current row") << "Kira"
                                                   << "next"
                                                   << "Mascotas Like '*i*'"
                                                   << "Misi";
        QTest::newRow("last") << "Bruno"
                              << "last"
                              << "Mascotas Like '*i*'"
                              << "Misi";
        QTest::newRow("previous") << "Toby"
                                  << "previous"
                                  << "Mascotas Like '*i*'"
                                  << "Misi";
        QTest::newRow("case-insensitive") << "Toby"
                                          << "first"
                                          << "Mascotas = 'REX'"
                                          << "Rex";
        QTest::newRow("number") << "Toby"
                                << "first"
                                << "IDPac = 4"
                                << "Kira";
        QTest::newRow("no match keeps the row") << "Misi"
                                                << "first"
                                                << "Mascotas = 'Nadie'"
                                                << "";
        QTest::newRow("next past the last match") << "Misi"
                                                  << "next"
                                                  << "Mascotas Like '*i*'"
                                                  << "";
        // The criteria fit every row, the current one included. The search still fails, as it
        // begins before the current row and Bruno is the first.
        QTest::newRow("previous before the first match") << "Bruno"
                                                         << "previous"
                                                         << "IDPac > 0"
                                                         << "";
    }
    void finds()
    {
        QFETCH(QString, start);
        QFETCH(QString, op);
        QFETCH(QString, criteria);
        QFETCH(QString, found);
        // The same finds on an updatable dynaset and on a query's rows (DISTINCT is read-only).
        for (const char* sql :
             {"SELECT * FROM Pets ORDER BY Mascotas", "SELECT DISTINCT * FROM Pets ORDER BY Mascotas"}) {
            // The first find only brings the recordset to the starting row, and has to succeed for
            // the rest to mean anything. When the find under test has no match the current row
            // must be the starting one, so an empty expected name is compared with that.
            DBTRY({
                dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenDynaset);
                rs->FindFirst("Mascotas = ?", {start});
                QVERIFY(!rs->NoMatch());
                if (op == "first")
                    rs->FindFirst(criteria);
                else if (op == "next")
                    rs->FindNext(criteria);
                else if (op == "last")
                    rs->FindLast(criteria);
                else
                    rs->FindPrevious(criteria);
                QCOMPARE(rs->NoMatch(), found.isEmpty());
                QCOMPARE(rs->Value("Mascotas").toString(), found.isEmpty() ? start : found);
            })
        }
    }

    void findNextWalk()
    {
        // Two criteria joined by OR, with values bound in the order of the question marks: Toby
        // and Bruno have an o, and Misi is number 2. By IDPac that gives Misi, Toby, Bruno.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY IDPac", dao::dbOpenDynaset);
            QStringList got;
            rs->FindFirst("Mascotas Like ? OR IDPac = ?", {"*o*", 2});
            while (!rs->NoMatch()) {
                got << rs->Value("Mascotas").toString();
                // The criteria and their values are passed again at each step; the recordset
                // supplies only the current row to go on from. As the search starts behind that
                // row, the walk moves forward each time and ends with NoMatch.
                rs->FindNext("Mascotas Like ? OR IDPac = ?", {"*o*", 2});
            }
            QCOMPARE(got, QStringList({"Misi", "Toby", "Bruno"}));
            QCOMPARE(VbErrorNumberOf([&] { rs->FindFirst("Mascotas = "); }), jet::SyntaxError);
        })
    }

    void edits()
    {
        // The row worked on is Bruno, the first by name. While an edit is open Value shows the new
        // value, and CancelUpdate or a move brings back the stored one, Null. After Delete there
        // is no current row, but the place is remembered: MoveNext goes to Kira, who is then the
        // first of four, so MovePrevious from her reaches BOF.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), jet::UpdateWithoutEdit);
            QCOMPARE(VbErrorNumberOf([&] { rs->SetValue("Sexo", "M"); }), jet::UpdateWithoutEdit);
            rs->Edit();
            QCOMPARE(rs->EditMode(), int(dao::dbEditInProgress));
            rs->SetValue("Sexo", "M");
            QCOMPARE(rs->Value("Sexo").toString(), QString("M"));
            rs->CancelUpdate();
            QVERIFY(dao::IsNull(rs->Value("Sexo")));
            rs->Edit();
            rs->SetValue("Sexo", "M");
            rs->MoveNext(); // moving away drops the edit
            rs->MovePrevious();
            QVERIFY(dao::IsNull(rs->Value("Sexo")));
            rs->Edit();
            rs->SetValue("Sexo", "M");
            rs->Update();
            QCOMPARE(rs->LastModified(), rs->Bookmark());
            QCOMPARE(db->OpenRecordset("SELECT Sexo FROM Pets WHERE Mascotas = 'Bruno'")->Value(0).toString(),
                     QString("M"));
            // Delete: no current row until a move (3021, not another user's deletion); the count drops.
            rs->Delete();
            QCOMPARE(VbErrorNumberOf([&] { rs->Value("Mascotas"); }), jet::NoCurrentRecord);
            QCOMPARE(VbErrorNumberOf([&] { rs->Edit(); }), jet::NoCurrentRecord);
            QCOMPARE(VbErrorNumberOf([&] { rs->Delete(); }), jet::NoCurrentRecord);
            rs->MoveNext();
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Kira"));
            QCOMPARE(rs->RecordCount(), 4);
            rs->MovePrevious();
            QVERIFY(rs->IsBOF());
        })
    }

    // Optimistic locking: a row changed by another user since Edit is not overwritten.
    void optimisticConflict()
    {
        // With SetLockEdits(false) Edit takes no lock, which is why the second connection can
        // write to the same row in between. Update finds that the row is no longer as Edit saw it
        // and refuses. The edit stays open after the failure; once it is cancelled the row shows
        // the other user's H.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            rs->SetLockEdits(false);
            rs->Edit();
            rs->SetValue("Sexo", "M");
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("UPDATE Pets SET Sexo = 'H' WHERE Mascotas = 'Bruno'");
            QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), jet::DataChanged);
            rs->CancelUpdate();
            QCOMPARE(rs->Value("Sexo").toString(), QString("H"));
        })
    }

    // The order of a dynaset, whether its keys are sorted on their own (whole table by its
    // fields) or with the rows (ordinals, aliases, criteria); rows show their own values.
    void orderings_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected"); // "name/sex"
        // Nulls come first in ascending order and last in descending. The test gives M to Rex and
        // Toby and H to Kira, and leaves Bruno and Misi without a value.
        const QStringList byName{"Bruno/Null", "Kira/H", "Misi/Null", "Rex/M", "Toby/M"};
        QTest::newRow("by name") << "SELECT * FROM Pets ORDER BY Mascotas" << byName;
        QTest::newRow("bracketed, descending") << "SELECT * FROM [Pets] ORDER BY [Mascotas] DESC"
                                               << QStringList{"Toby/M", "Rex/M", "Misi/Null", "Kira/H", "Bruno/Null"};
        // Sexo descending puts the two M first, then H, then the Nulls; within each group the
        // names ascend, so Rex comes before Toby and Bruno before Misi.
        QTest::newRow("two fields") << "SELECT * FROM Pets ORDER BY Sexo DESC, Mascotas"
                                    << QStringList{"Rex/M", "Toby/M", "Kira/H", "Bruno/Null", "Misi/Null"};
        // The ordinal counts the fields of the result from 1, and the second field of Pets is
        // Mascotas, so the order is the same as by name.
        QTest::newRow("ordinal") << "SELECT * FROM Pets ORDER BY 2" << byName;
        QTest::newRow("with criteria") << "SELECT * FROM Pets WHERE IDPac > 1 ORDER BY Mascotas DESC"
                                       << QStringList{"Toby/M", "Misi/Null", "Kira/H", "Bruno/Null"};
        QTest::newRow("chosen fields") << "SELECT Mascotas, Sexo FROM Pets ORDER BY Sexo, Mascotas DESC"
                                       << QStringList{"Misi/Null", "Bruno/Null", "Kira/H", "Toby/M", "Rex/M"};
    }
    // The walk starts without a MoveFirst, since a freshly opened recordset already stands on its
    // first row. After the Requery the bookmark of the last row must still lead to the same pet,
    // whose name is the part of the expected text before the slash.
    void orderings()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        DBTRY({
            db->Execute("UPDATE Pets SET Sexo = 'M' WHERE Mascotas IN ('Rex', 'Toby')");
            db->Execute("UPDATE Pets SET Sexo = 'H' WHERE Mascotas = 'Kira'");
            dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenDynaset);
            QStringList got;
            for (; !rs->IsEOF(); rs->MoveNext()) {
                const QVariant sex = rs->Value("Sexo");
                // A Null is written out as a word, so that it cannot be taken for an empty text in
                // the comparison.
                got << rs->Value("Mascotas").toString() + "/" + (dao::IsNull(sex) ? QString("Null") : sex.toString());
            }
            QCOMPARE(got, expected);
            // Requery runs the same way and keeps the bookmarks.
            rs->MoveLast();
            const QByteArray last = rs->Bookmark();
            rs->Requery();
            rs->SetBookmark(last);
            QCOMPARE(rs->Value("Mascotas").toString(), expected.last().section('/', 0, 0));
        })
    }

    // All rows by one text field: the layer sorts them itself, in the same Spanish order as
    // the engine's sort through the collation (Nulls first), for dynasets and snapshots.
    void textOrderSortedHere_data()
    {
        // The condition IDPac > 0 holds for every row, so both queries have the same result. Its
        // only effect is that the second one no longer asks for the whole table, and is therefore
        // sorted by the engine.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("engineSql"); // the same rows, sorted by the engine
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::newRow("dynaset by name") << "SELECT * FROM Pets ORDER BY Mascotas"
                                         << "SELECT * FROM Pets WHERE IDPac > 0 ORDER BY Mascotas"
                                         << "Mascotas" << int(dao::dbOpenDynaset);
        QTest::newRow("dynaset by memo, Nulls") << "SELECT * FROM [Pets] ORDER BY [Notas] ASC"
                                                << "SELECT * FROM Pets WHERE IDPac > 0 ORDER BY Notas"
                                                << "Notas" << int(dao::dbOpenDynaset);
        QTest::newRow("snapshot of names") << "SELECT Mascotas FROM Pets ORDER BY Mascotas"
                                           << "SELECT Mascotas FROM Pets WHERE IDPac > 0 ORDER BY Mascotas"
                                           << "Mascotas" << int(dao::dbOpenSnapshot);
        // The field sorted by is not the only one fetched here, so each text has to stay with the
        // other value of its row when the rows are put in order.
        QTest::newRow("snapshot, two fields") << "SELECT Notas, IDPac FROM Pets ORDER BY Notas"
                                              << "SELECT Notas, IDPac FROM Pets WHERE IDPac > 0 ORDER BY Notas"
                                              << "Notas" << int(dao::dbOpenSnapshot);
    }
    void textOrderSortedHere()
    {
        QFETCH(QString, sql);
        QFETCH(QString, engineSql);
        QFETCH(QString, field);
        QFETCH(int, type);
        // The two ways of sorting are compared with each other, and for the names also with a
        // written list. In that list signs and digits come before letters, accents and case decide
        // only between words otherwise equal, as in Angel and ángel, and Ñandú follows nube
        // because ñ is a letter of its own after n.
        DBTRY({
            db->Execute("DELETE FROM Pets");
            const QStringList names{"Ñandú", "😀 Feliz", "nube",  "Ana María", "Ana", "ángel", "Angel",
                                    "中文",  "9 vidas", "_raro", "Éclair",    "eco", "Zoe"};
            for (const QString& n : names) {
                const int id = dbtest::addPet(db, n);
                // A pet whose number divides by three keeps Notas as it was. Among thirteen
                // numbers in a row there are at least four of those, so the first three values by
                // Notas must be Null wherever the numbering starts.
                if (id % 3 != 0) db->Execute("UPDATE Pets SET Notas = ? WHERE IDPac = ?", 0, {n.toUpper(), id});
            }
            const auto values = [&](const QString& query) {
                // Reads the one field under test from the first row to the end. The marker for
                // Null keeps it apart from an empty text, which would otherwise look the same in
                // the list.
                QStringList out;
                dao::RecordsetPtr rs = db->OpenRecordset(query, type);
                for (; !rs->IsEOF(); rs->MoveNext()) {
                    const QVariant v = rs->Value(field);
                    out << (dao::IsNull(v) ? QStringLiteral("(Null)") : v.toString());
                }
                return out;
            };
            const QStringList got = values(sql);
            QCOMPARE(got, values(engineSql));
            if (field == QLatin1String("Mascotas"))
                QCOMPARE(got, QStringList({"_raro", "9 vidas", "Ana", "Ana María", "Angel", "ángel", "Éclair", "eco",
                                           "nube", "Ñandú", "Zoe", "中文", "😀 Feliz"}));
            else
                QCOMPARE(got.mid(0, 3), QStringList({"(Null)", "(Null)", "(Null)"}));
        })
    }

    // The list of names read right after the pets by name takes their order only while
    // nothing was written since, here or through another connection.
    void textOrderAfterWrites_data()
    {
        // The write renames Bruno, the first by name, to Zeus, the last. An order kept from before
        // the write would therefore show Zeus at the front, and the list could not match by
        // chance.
        QTest::addColumn<QString>("write"); // "", "here", "elsewhere"
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing written") << "" << QStringList{"Bruno", "Kira", "Misi", "Rex", "Toby"};
        QTest::newRow("renamed here") << "here" << QStringList{"Kira", "Misi", "Rex", "Toby", "Zeus"};
        QTest::newRow("renamed elsewhere") << "elsewhere" << QStringList{"Kira", "Misi", "Rex", "Toby", "Zeus"};
    }
    void textOrderAfterWrites()
    {
        QFETCH(QString, write);
        QFETCH(QStringList, expected);
        // The other connection is opened in every case, so the three rows differ only in the
        // write. The pets are read to the end before it, and the list of names is opened after it.
        // The final Requery asks the same question again, when the list's own order might be
        // reused.
        DBTRY({
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            dao::RecordsetPtr pets = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            QCOMPARE(names(pets), QStringList({"Bruno", "Kira", "Misi", "Rex", "Toby"}));
            if (write == QLatin1String("here"))
                db->Execute("UPDATE Pets SET Mascotas = 'Zeus' WHERE Mascotas = 'Bruno'");
            else if (write == QLatin1String("elsewhere"))
                other->Execute("UPDATE Pets SET Mascotas = 'Zeus' WHERE Mascotas = 'Bruno'");
            dao::RecordsetPtr list =
                db->OpenRecordset("SELECT Mascotas FROM Pets ORDER BY Mascotas", dao::dbOpenSnapshot);
            QCOMPARE(names(list), expected);
            list->Requery();
            QCOMPARE(names(list), expected);
        })
    }

    void tableAndQueryKinds()
    {
        // Without a type a table name opens as a table, in key order, and a SELECT as a dynaset.
        // Edit succeeds on a row with a computed column, and only setting that column fails. An
        // unknown name inside a query counts as a parameter without a value, hence
        // TooFewParameters and not an unknown field; an unknown table has its own number.
        DBTRY({
            dao::RecordsetPtr t = db->OpenRecordset("Pets");
            QCOMPARE(t->Type(), int(dao::dbOpenTable));
            QCOMPARE(t->Value("Mascotas").toString(), QString("Rex")); // key order
            QVERIFY(t->Updatable());
            dao::RecordsetPtr q = db->OpenRecordset("SELECT IDPac, UCase(Mascotas) AS Nombre FROM Pets ORDER BY 2");
            QCOMPARE(q->Type(), int(dao::dbOpenDynaset));
            QCOMPARE(q->Value("Nombre").toString(), QString("BRUNO"));
            q->Edit();
            QCOMPARE(VbErrorNumberOf([&] { q->SetValue("Nombre", "x"); }), jet::UpdateNotAllowed);
            QCOMPARE(VbErrorNumberOf([&] { db->OpenRecordset("Nada"); }), jet::TableNotFound);
            QCOMPARE(VbErrorNumberOf([&] { db->OpenRecordset("SELECT * FROM Pets WHERE Nada = 1"); }),
                     jet::TooFewParameters);
            dao::RecordsetPtr c = db->OpenRecordset("SELECT count(*) AS n FROM Pets", dao::dbOpenSnapshot);
            QCOMPARE(c->Value("n").toInt(), 5);
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("SELECT * FROM Pets"); }), jet::CannotExecuteSelect);
            // A table whose name holds a blank opens by its name, with or without brackets.
            db->Execute("CREATE TABLE [Mis Gatos] (Nombre TEXT(20))");
            db->Execute("INSERT INTO [Mis Gatos] (Nombre) VALUES ('Misi')");
            for (const char* source : {"Mis Gatos", "[Mis Gatos]", " mis gatos "}) {
                // The last of the three sources has blanks around the name and another case, so
                // the name is trimmed and compared without case before it is looked up. None of
                // them may be taken for SQL because of the blank inside.
                dao::RecordsetPtr g = db->OpenRecordset(source);
                QCOMPARE(g->Type(), int(dao::dbOpenTable));
                QCOMPARE(g->Value("Nombre").toString(), QString("Misi"));
            }
            QCOMPARE(VbErrorNumberOf([&] { db->OpenRecordset("Mis Perros"); }), jet::TableNotFound);
        })
    }

    // A walk that writes at every row, over more rows than are read ahead at once: each row
    // shows its own values, including what another connection changed ahead of the walk.
    void walkThatWritesEveryRow()
    {
        // The rows are saved in one transaction, which spares a commit for each. There is no ORDER
        // BY, so the walk meets them as they were added and the counter i of the second loop is
        // also the number in the pet's name.
        DBTRY({
            dao::RecordsetPtr add = db->OpenRecordset("Pets");
            db->BeginTrans();
            for (int i = 0; i < 130; ++i) {
                add->AddNew();
                // Three digits with leading zeros, so that number 100 is called Pet 100 and can be
                // named in the UPDATE below.
                add->SetValue("Mascotas", QStringLiteral("Pet %1").arg(i, 3, 10, QLatin1Char('0')));
                add->SetValue("Notas", QStringLiteral("n%1").arg(i));
                add->Update();
            }
            db->CommitTrans();
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets WHERE Notas Like 'n*'", dao::dbOpenDynaset);
            QCOMPARE(rs->RecordCount(), 130);
            for (int i = 0; !rs->IsEOF(); rs->MoveNext(), ++i) {
                // Row 100 is changed by the other connection while the walk is at row 70. It must
                // show the new text when reached, even if rows ahead of the walk have been fetched
                // by then.
                const QString expected = i == 100 ? QStringLiteral("cambiada") : QStringLiteral("n%1").arg(i);
                QCOMPARE(rs->Value("Notas").toString(), expected);
                rs->Edit();
                // The new text, such as Pet 005!, no longer fits the condition n* of the query.
                // The row stays in the recordset, since the keys were settled by the query, and
                // the walk still covers all 130.
                rs->SetValue("Notas", rs->Value("Mascotas").toString() + "!");
                rs->Update();
                // This comes after Update, when this connection has nothing pending, so the other
                // one can write at once. Row 100 gets its name and mark later like the rest, which
                // is why the final count is 130 and not 129.
                if (i == 70) other->Execute("UPDATE Pets SET Notas = 'cambiada' WHERE Mascotas = 'Pet 100'");
            }
            QCOMPARE(db->OpenRecordset("SELECT count(*) FROM Pets WHERE Notas = Mascotas & '!'")->Value(0).toInt(),
                     130);
        })
    }

    // An autonumber counter the program cannot have made (beyond a Long, not a number) is not
    // trusted: the next key goes on from the rows, also when the key shown was taken meanwhile.
    void aCounterNoProgramMakesIsNotTrusted_data()
    {
        // The values are pasted into the UPDATE as SQL, so 'x' with its quotes arrives as a text.
        // The first number is 2 to the power 40, while a Long ends at 2147483647. At the second,
        // SQLite itself would refuse to give out another automatic key.
        QTest::addColumn<QString>("seq");
        QTest::newRow("beyond a Long") << "1099511627776";
        QTest::newRow("the engine's largest number") << "9223372036854775807";
        QTest::newRow("text") << "'x'";
        QTest::newRow("below zero") << "-5";
    }
    void aCounterNoProgramMakesIsNotTrusted()
    {
        QFETCH(QString, seq);
        // The counter is changed from outside while the connection from init stays open, so the
        // layer cannot rely on a value it read earlier.
        QCOMPARE(crafted::Run(AppPath("MIRVODAT.MDB"), {"UPDATE sqlite_sequence SET seq = " + seq + " WHERE name = 'Pets'"}),
                 QString());
        // The highest key is 5, so Ana gets 6 and the next new row shows 7. Before that row is
        // saved another connection stores Kiko under 7. Update then does not fail or overwrite
        // him: Zeus is saved as 8, so the key shown after AddNew is not final until Update.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("Pets", dao::dbOpenTable);
            rs->AddNew();
            QCOMPARE(rs->Value("IDPac").toLongLong(), 6);
            rs->SetValue("Mascotas", "Ana");
            rs->Update();
            rs->AddNew();
            QCOMPARE(rs->Value("IDPac").toLongLong(), 7);
            rs->SetValue("Mascotas", "Zeus");
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("INSERT INTO Pets (IDPac, Mascotas) VALUES (7, 'Kiko')", dao::dbFailOnError);
            other->Close();
            rs->Update();
            QCOMPARE(db->OpenRecordset("SELECT IDPac FROM Pets WHERE Mascotas = 'Zeus'")->Value(0).toLongLong(), 8);
        })
    }

    // Keys far apart (a counter reseeded high): rows are still found by key, whether the gap
    // comes with a row added through the recordset or is there at open.
    void keysFarApart()
    {
        // Keys 1 to 5 are followed by 1000000, so finding a row by its key must not need a table
        // as long as the largest key. Ana is first added at the end, behind Toby, and after
        // Requery comes first by name, at position 0. The search for 999999, just below an
        // existing key, has to report no match and not the nearest row.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            rs->FindFirst("IDPac = 3");
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Toby"));
            db->Execute("ALTER TABLE Pets ALTER COLUMN IDPac COUNTER (1000000,1)", dao::dbFailOnError);
            rs->AddNew();
            rs->SetValue("Mascotas", "Ana");
            rs->Update();
            rs->SetBookmark(rs->LastModified());
            QCOMPARE(rs->Value("IDPac").toInt(), 1000000);
            rs->FindFirst("IDPac = 2");
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Misi"));
            rs->FindNext("IDPac > 5");
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Ana"));
            QCOMPARE(names(rs), QStringList({"Bruno", "Kira", "Misi", "Rex", "Toby", "Ana"}));
            rs->Requery();
            QCOMPARE(names(rs), QStringList({"Ana", "Bruno", "Kira", "Misi", "Rex", "Toby"}));
            rs->FindFirst("IDPac = 1000000");
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Ana"));
            const QByteArray ana = rs->Bookmark();
            rs->FindLast("IDPac = 4");
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Kira"));
            rs->FindFirst("IDPac = 999999");
            QVERIFY(rs->NoMatch());
            rs->SetBookmark(ana);
            QCOMPARE(rs->AbsolutePosition(), 0);
        })
    }

    // A whole table in its stored order reads its keys as the rows are reached: a row deleted
    // elsewhere before its key is read is not there, one added elsewhere after the open never
    // is, and counting, the last row, finding and adding read the rest at once.
    void wholeTableKeysAsReached()
    {
        // The three recordsets differ in how much they have read when the other connection deletes
        // 700 and 1000. Counting and adding have read every key, so those two places remain and
        // give RecordDeleted. The walked one has read only its first keys and misses the two,
        // ending with 998 rows. The last recordset is opened after all this: 899 is at position
        // 897, as 700 is gone, and the notes 5000 and 2000 follow in the order they were stored.
        DBTRY({
            db->BeginTrans();
            for (int i = 1; i <= 1000; ++i)
                db->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (?, 1)", 0, {i});
            db->CommitTrans();
            const auto rest = [](const dao::RecordsetPtr& rs) {
                // Collects from the current row onwards, without going back to the first, and
                // leaves the recordset past its end. The MovePrevious after it therefore lands on
                // the last row that was read.
                QList<int> ids;
                for (; !rs->IsEOF(); rs->MoveNext())
                    ids << rs->Value("IDHistoria").toInt();
                return ids;
            };
            const QString all = QStringLiteral("SELECT * FROM Notes");
            dao::RecordsetPtr walked = db->OpenRecordset(all, dao::dbOpenDynaset);
            dao::RecordsetPtr counted = db->OpenRecordset(all, dao::dbOpenDynaset);
            dao::RecordsetPtr adding = db->OpenRecordset(all, dao::dbOpenDynaset);
            QCOMPARE(counted->RecordCount(), 1000);
            adding->Move(10);
            adding->AddNew();
            adding->SetValue("IDHistoria", 5000);
            adding->SetValue("IDPac", 1);
            adding->Update();
            QCOMPARE(adding->Value("IDHistoria").toInt(), 11);
            walked->Move(100); // among the first keys read
            QCOMPARE(walked->AbsolutePosition(), 100);
            QCOMPARE(walked->Value("IDHistoria").toInt(), 101);

            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (2000, 1)");
            other->Execute("DELETE FROM Notes WHERE IDHistoria IN (700, 1000)");

            QList<int> expected;
            for (int i = 101; i < 1000; ++i)
                if (i != 700) expected << i;
            QCOMPARE(rest(walked), expected);
            QCOMPARE(walked->RecordCount(), 998);
            walked->MovePrevious();
            QCOMPARE(walked->Value("IDHistoria").toInt(), 999);

            // Keys read before the deletion: the rows give 3167 when reached.
            counted->SetAbsolutePosition(699);
            QCOMPARE(VbErrorNumberOf([&] { counted->Value("IDHistoria"); }), jet::RecordDeleted);
            QCOMPARE(counted->RecordCount(), 1000);
            adding->MoveLast();
            QCOMPARE(adding->Value("IDHistoria").toInt(), 5000);
            adding->MovePrevious();
            QCOMPARE(VbErrorNumberOf([&] { adding->Value("IDHistoria"); }), jet::RecordDeleted);
            QCOMPARE(adding->RecordCount(), 1001);

            dao::RecordsetPtr found = db->OpenRecordset(all, dao::dbOpenDynaset);
            found->FindLast("IDHistoria < 900");
            QCOMPARE(found->Value("IDHistoria").toInt(), 899);
            QCOMPARE(found->AbsolutePosition(), 897);
            found->SetAbsolutePosition(999);
            QCOMPARE(found->Value("IDHistoria").toInt(), 2000);
            found->Requery();
            QCOMPARE(rest(found).size(), 1000);
        })
    }

    // One field read alone gives the rows a walk of the recordset gives, in its order, with
    // bookmarks that lead to them, and leaves the recordset where it stood. Blocks of one row
    // go past the few read by key into the pass over the whole field.
    void readFieldAsAWalk_data()
    {
        // The sources cover the kinds of recordset and of column: a table, dynasets with and
        // without bound values, a snapshot, a computed column and a date. Whatever the source, the
        // reader is held to the same rule, a plain walk with Value.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantList>("params");
        QTest::newRow("ordered dynaset") << "SELECT * FROM Pets ORDER BY Mascotas" << int(dao::dbOpenDynaset)
                                         << "Mascotas" << QVariantList();
        QTest::newRow("table in key order") << "Pets" << int(dao::dbOpenTable) << "Mascotas" << QVariantList();
        // The value is bound when the recordset is opened, and the reader has to use it again for
        // its own query. It leaves out Rex, number 1, so eleven of the twelve pets remain.
        QTest::newRow("criteria bound") << "SELECT * FROM Pets WHERE IDPac > ? ORDER BY Mascotas"
                                        << int(dao::dbOpenDynaset) << "Mascotas" << QVariantList{1};
        QTest::newRow("snapshot") << "SELECT * FROM Pets ORDER BY Mascotas DESC" << int(dao::dbOpenSnapshot)
                                  << "Mascotas" << QVariantList();
        QTest::newRow("computed column") << "SELECT IDPac, UCase(Mascotas) AS Grande FROM Pets ORDER BY IDPac DESC"
                                         << int(dao::dbOpenDynaset) << "Grande" << QVariantList();
        QTest::newRow("date field") << "SELECT * FROM Pets ORDER BY Mascotas" << int(dao::dbOpenDynaset) << "BirthDate"
                                    << QVariantList();
    }
    void readFieldAsAWalk()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(QString, field);
        QFETCH(QVariantList, params);
        // Seven more pets make twelve. The date depends on the length of the name, so Luna gets 5
        // January and Duque 6 January; several pets share a date, and a bookmark cannot be checked
        // by its value being unique but only by leading to the same value.
        DBTRY({
            for (const char* n : {"Luna", "Nala", "Coco", "Duque", "Fito", "Gala", "Pipo"})
                dbtest::addPet(db, n, QDateTime(QDate(2020, 1, 1 + int(std::strlen(n))), QTime()));
            dao::RecordsetPtr rs = db->OpenRecordset(source, type, 0, params);
            rs->MoveNext();
            const QByteArray standing = rs->Bookmark();
            QVariantList values;
            QList<QByteArray> bookmarks;
            dao::FieldReaderPtr reader = rs->ReadField(field);
            while (reader->Read(1, [&](const QVariant& value, const QByteArray& bookmark) {
                // Read hands over at most the given number of rows and returns false when it is
                // finished. The work is done in this callback, so the loop around it has an empty
                // body.
                values << value;
                bookmarks << bookmark;
            })) {
            }
            QCOMPARE(rs->Bookmark(), standing);
            QVariantList walked;
            for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext())
                walked << rs->Value(field);
            QVERIFY(walked.size() > 5);
            QCOMPARE(values, walked);
            for (int i = 0; i < bookmarks.size(); ++i) {
                // The values are already compared with the walk, so this tests the bookmarks
                // alone: each must be one this recordset accepts and must lead to the row its
                // value came from.
                rs->SetBookmark(bookmarks[i]);
                QCOMPARE(rs->Value(field), values[i]);
            }
        })
    }

    // Reading a field amid changes: rows deleted here or elsewhere are left out, a name changed
    // elsewhere shows its new value, a row added here comes at the end, a pending AddNew stays
    // pending; Requery ends the reader; an unknown field is refused.
    void readFieldAmidChanges()
    {
        // Of twelve pets, Bruno is deleted through the recordset, Duque and Toby by the other
        // connection, which leaves nine. Rexi stands where Rex stood. Update saves Ana, who then
        // comes at the end, and Coco is current again. The last part shows how a reader ends:
        // after Requery it returns false without calling back, so the count of rows handed over
        // stays at 2.
        DBTRY({
            for (const char* n : {"Luna", "Nala", "Coco", "Duque", "Fito", "Gala", "Pipo"})
                dbtest::addPet(db, n);
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            const auto readAll = [&rs](int block) {
                // The field is asked for in small letters, so names of fields are matched without
                // case. Each call starts a new reader, and the block sizes 1, 2 and 100 must give
                // the same rows, the last one in a single block.
                QStringList out;
                dao::FieldReaderPtr reader = rs->ReadField("mascotas");
                while (reader->Read(block, [&](const QVariant& v, const QByteArray&) { out << v.toString(); })) {
                }
                return out;
            };
            rs->Delete();
            rs->MoveNext(); // Coco
            rs->AddNew();
            rs->SetValue("Mascotas", "Ana");
            dao::DatabasePtr other = dao::OpenDatabase(AppPath("MIRVODAT.MDB"));
            other->Execute("DELETE FROM Pets WHERE Mascotas IN ('Duque', 'Toby')");
            other->Execute("UPDATE Pets SET Mascotas = 'Rexi' WHERE Mascotas = 'Rex'");
            const QStringList left{"Coco", "Fito", "Gala", "Kira", "Luna", "Misi", "Nala", "Pipo", "Rexi"};
            QCOMPARE(readAll(1), left);
            QCOMPARE(readAll(2), left);
            QCOMPARE(rs->EditMode(), int(dao::dbEditAdd));
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Ana"));
            rs->Update();
            QCOMPARE(rs->Value("Mascotas").toString(), QString("Coco"));
            QCOMPARE(readAll(100), left + QStringList{"Ana"});

            dao::FieldReaderPtr reader = rs->ReadField("Mascotas");
            int handed = 0;
            QVERIFY(reader->Read(2, [&](const QVariant&, const QByteArray&) { ++handed; }));
            QCOMPARE(handed, 2);
            rs->Requery();
            QVERIFY(!reader->Read(2, [&](const QVariant&, const QByteArray&) { ++handed; }));
            QCOMPARE(handed, 2);
            QCOMPARE(VbErrorNumberOf([&] { rs->ReadField("Nada"); }), jet::ItemNotFound);
        })
    }

    // Idle lets recordsets see what other processes wrote; this process's connections are
    // seen at once (the layer counts its own writes).
    void idleAndMigrationWalk()
    {
        // MoveLast comes before the count so that all the rows have been reached when it is taken.
        // Each step writes to the current row and then lets go of what the layer keeps, and
        // neither may make the walk skip or repeat a row: it has to take exactly as many steps as
        // there were rows.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets", dao::dbOpenDynaset);
            rs->MoveLast();
            const int n = rs->RecordCount();
            rs->MoveFirst();
            int i = 0;
            for (; !rs->IsEOF(); rs->MoveNext()) {
                rs->Edit();
                // The text is taken from the same row while its edit is open, so the final count
                // of 5 also shows that each pet got its own name and not a neighbour's.
                rs->SetValue("Notas", rs->Value("Mascotas"));
                rs->Update();
                ++i;
                dao::Idle(dao::dbFreeLocks);
            }
            QCOMPARE(i, n);
            QCOMPARE(db->OpenRecordset("SELECT count(*) FROM Pets WHERE Notas = Mascotas")->Value(0).toInt(), 5);
        })
    }
};

MIRVO_TEST_CLASS(RecordsetTest)
#include "tst_recordsets.moc"
