// Reading a large table in one pass and adding rows in bulk: values as the recordsets give and
// store them, the checks of Update, keys given to the autonumber.
#include "dbfixture.h"
#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

using mirvotest::VbErrorNumberOf;

namespace {
// Writes as an older or damaged file may hold it: the table's checks not applied.
void execRaw(const QString& path, const QString& sql)
{
    // Goes straight to SQLite, because the layer's own writing would refuse or convert the very
    // values these tests need in the file.
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char* error = nullptr;
    const QString unchecked = QStringLiteral("PRAGMA ignore_check_constraints = ON; ") + sql;
    const int rc = sqlite3_exec(db, unchecked.toUtf8().constData(), nullptr, nullptr, &error);
    // The message is copied before its buffer is freed. On success the pointer stays null, which
    // sqlite3_free accepts.
    const QString text = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked after closing, so a failure leaves no handle open on the file. The macro returns
    // from this helper and marks the test as failed, but the calling test goes on.
    QVERIFY2(rc == SQLITE_OK, qPrintable(text));
}

// The stored form of one column of one row: its SQLite type and value, as text.
QString storedForm(const QString& path, const QString& table, const QString& field, qint64 rowid)
{
    // Gives for example "text:'2020-02-29'", "integer:1" or "null:NULL", so a number and the same
    // digits held as text can be told apart. A row that does not exist gives "no row", which
    // differs from a null value.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // Table and column names cannot be bound as parameters, so they are put into the text; the row
    // number is bound. The tests pass keys returned by Append here, which relies on IDPac being
    // the table's rowid.
    sqlite3_prepare_v2(db,
                       QStringLiteral("SELECT typeof(\"%2\") || ':' || quote(\"%2\") FROM \"%1\" WHERE rowid = ?")
                           .arg(table, field)
                           .toUtf8()
                           .constData(),
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, rowid);
    // The text belongs to the statement and is gone once it is finalized, so it is copied into a
    // QString first.
    const QString out = sqlite3_step(st) == SQLITE_ROW
                            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                            : QStringLiteral("no row");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}
} // namespace

// Tests the forward reader from StreamTable and the writer from AppendRows on two files with the
// same tables. VbErrorNumberOf turns a raised error into its number, with 0 for none, so successes
// and refusals can be compared in the same way. Where the stored form matters, the file is read
// back with storedForm instead of through the layer.
class BulkRowsTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    QString sourcePath, targetPath;

private slots:
    // Qt Test calls this before each test function and each data row, so keys start from 1 again
    // and no row is carried over. Both databases are closed here; each test opens them in the mode
    // it needs.
    void init()
    {
        // Must come first: the two paths below are to lie in the fresh folder it prepares.
        FreshFolderTest::init();
        sourcePath = AppPath(QStringLiteral("old.mdb"));
        targetPath = AppPath(QStringLiteral("new.mdb"));
        dbtest::createSample(sourcePath)->Close();
        dbtest::createSample(targetPath)->Close();
    }

    // By name and by number alike, each value as the recordsets give it.
    void streamReadsByNameAndNumber()
    {
        // A stream starts before its first row: columns can be looked up at once, but reading a
        // value gives 3021 until Next succeeds, and again after Next has returned false. Column
        // names match without case, so "mascotas" finds Mascotas. An unknown name gives -1 from
        // FieldIndex but raises 3265 when passed to Value. A birth date stored as a day alone is
        // read as a date and time at midnight.
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(sourcePath);
            dbtest::addPet(db, QStringLiteral("Rex"), QDateTime(QDate(2020, 2, 29), QTime(10, 30)));
            dbtest::addPet(db, QStringLiteral("Misi"), QDate(2019, 1, 2));
            std::unique_ptr<dao::RowStream> pets = dao::StreamTable(db, QStringLiteral("Pets"));
            QCOMPARE(VbErrorNumberOf([&] { pets->Value(QStringLiteral("Mascotas")); }), 3021);
            const int name = pets->FieldIndex(QStringLiteral("mascotas"));
            const int birth = pets->FieldIndex(QStringLiteral("BirthDate"));
            QCOMPARE(pets->FieldIndex(QStringLiteral("Nada")), -1);
            QVERIFY(pets->Next());
            QCOMPARE(pets->Value(name).toString(), QStringLiteral("Rex"));
            QCOMPARE(pets->Value(birth), QVariant(QDateTime(QDate(2020, 2, 29), QTime(10, 30))));
            QCOMPARE(pets->Value(QStringLiteral("BirthDate")), pets->Value(birth));
            QCOMPARE(VbErrorNumberOf([&] { pets->Value(QStringLiteral("Nada")); }), 3265);
            QVERIFY(pets->Next());
            QCOMPARE(pets->Value(birth), QVariant(QDateTime(QDate(2019, 1, 2), QTime(0, 0))));
            QCOMPARE(pets->Value(name).toString(), QStringLiteral("Misi"));
            QVERIFY(!pets->Next());
            QCOMPARE(VbErrorNumberOf([&] { pets->Value(name); }), 3021);
        });
    }

    // A value copied as stored lands as the same value read and set would: where the stored
    // form is already the field's, or converted where it is not; and is refused alike.
    void copyStoresWhatSetWould_data()
    {
        // Each row puts one stored value into the source and says what both ways of writing must
        // leave in the target. Where error is not 0, expected stays empty, because no row may be
        // stored.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // an SQLite literal
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("error");
        QTest::newRow("text") << "Notas"
                              << "'Otitis'"
                              << "text:'Otitis'" << 0;
        QTest::newRow("accented text") << "Notas"
                                       << "'Ñandú ẞ 😀'"
                                       << "text:'Ñandú ẞ 😀'" << 0;
        // The two bytes are an A and the first half of a two-byte character whose second half is
        // absent. The broken part is stored as the replacement character, and the row is accepted.
        QTest::newRow("bad UTF-8") << "Notas"
                                   << "CAST(X'41C3' AS TEXT)"
                                   << "text:'A�'" << 0;
        // The 7 is written without quotes. It has to end up as text, and as one character it fits
        // Sexo.
        QTest::newRow("number in a text") << "Sexo"
                                          << "7"
                                          << "text:'7'" << 0;
        // Sexo holds one character, so two are refused instead of being cut to "M".
        QTest::newRow("text too long") << "Sexo"
                                       << "'MH'"
                                       << "" << 3163;
        // Length is counted in UTF-16 units. Each of these characters takes two, so three make 6,
        // over the 4 that Peso holds, although a count of characters would give 3 and let them in.
        QTest::newRow("three letters beyond the plane") << "Peso"
                                                        << "'😀😀😀'"
                                                        << "" << 3163;
        // Two of them make exactly 4 units, the longest text Peso accepts.
        QTest::newRow("two of them") << "Peso"
                                     << "'😀😀'"
                                     << "text:'😀😀'" << 0;
        // Peso is created without permission for empty text. The next row shows the same value
        // accepted by Notas.
        QTest::newRow("empty refused") << "Peso"
                                       << "''"
                                       << "" << 3315;
        QTest::newRow("empty allowed") << "Notas"
                                       << "''"
                                       << "text:''" << 0;
        // A null stays null and does not turn into an empty text.
        QTest::newRow("null") << "Notas"
                              << "NULL"
                              << "null:NULL" << 0;
        QTest::newRow("day") << "BirthDate"
                             << "'2020-02-29'"
                             << "text:'2020-02-29'" << 0;
        QTest::newRow("day and time") << "BirthDate"
                                      << "'2020-02-29 10:30:00'"
                                      << "text:'2020-02-29 10:30:00'" << 0;
        // A time of midnight is dropped, so a day has one stored form whether or not the source
        // wrote the time.
        QTest::newRow("midnight") << "BirthDate"
                                  << "'2020-02-29 00:00:00'"
                                  << "text:'2020-02-29'" << 0;
        // Read as day, month, year and stored in year-month-day order.
        QTest::newRow("day as typed") << "BirthDate"
                                      << "'29/02/2020'"
                                      << "text:'2020-02-29'" << 0;
        // 2021 is not a leap year, so this is refused as a value of the wrong type and not moved
        // on to 1 March.
        QTest::newRow("no such day") << "BirthDate"
                                     << "'2021-02-29'"
                                     << "" << 13;
        QTest::newRow("no date") << "BirthDate"
                                 << "'mañana'"
                                 << "" << 13;
        QTest::newRow("yes") << "NoDepurable"
                             << "1"
                             << "integer:1" << 0;
        // Any value other than 0 counts as yes; here 5 is normalised to 1.
        QTest::newRow("other yes") << "NoDepurable"
                                   << "5"
                                   << "integer:1" << 0;
        QTest::newRow("no") << "NoDepurable"
                            << "0"
                            << "integer:0" << 0;
    }
    void copyStoresWhatSetWould()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(int, error);
        // Peso gets '1' unless it is the field under test. With Sexo and 7 the statement ends in
        // (IDPac, Mascotas, Peso, "Sexo") VALUES (1, 'A', '1', 7). The four texts go into one arg
        // call, so a percent sign in a value would not be taken for a placeholder.
        const QString weight = field == QLatin1String("Peso") ? QString() : QStringLiteral("'1', ");
        execRaw(sourcePath, QStringLiteral("INSERT INTO Pets (IDPac, Mascotas, %1\"%2\") VALUES (1, 'A', %3%4)")
                                .arg(weight.isEmpty() ? QString() : QStringLiteral("Peso, "), field, weight, stored));
        // The same source row is appended twice through one appender, first with CopyValue and
        // then by reading it with Value and passing that to SetValue. Both must raise the same
        // error or leave the same stored form. In the refused cases the second attempt also
        // follows a failed one on the same appender.
        DBTRY({
            dao::DatabasePtr source = dao::OpenDatabase(sourcePath, false, true);
            dao::DatabasePtr target = dao::OpenDatabase(targetPath);
            std::unique_ptr<dao::RowStream> from = dao::StreamTable(source, QStringLiteral("Pets"));
            QVERIFY(from->Next());
            std::unique_ptr<dao::RowAppender> to = dao::AppendRows(target, QStringLiteral("Pets"));
            const int column = to->FieldIndex(field);
            const auto addRow = [&](const QString& name, bool copied) {
                // Mascotas is unique, so the two rows need different names, or the second would
                // fail for a reason the test is not about.
                to->SetValue(to->FieldIndex(QStringLiteral("Mascotas")), name);
                if (field != QLatin1String("Peso"))
                    to->SetValue(to->FieldIndex(QStringLiteral("Peso")), QStringLiteral("1"));
                // The one difference between the two rows. The setting and the Append both run
                // inside VbErrorNumberOf, so the test accepts the error from either step.
                if (copied)
                    to->CopyValue(column, *from, from->FieldIndex(field));
                else
                    to->SetValue(column, from->Value(field));
                // The key of the new row, by which its stored form is looked up later.
                return to->Append();
            };
            qint64 copiedKey = 0, setKey = 0;
            QCOMPARE(VbErrorNumberOf([&] { copiedKey = addRow(QStringLiteral("Copied"), true); }), error);
            QCOMPARE(VbErrorNumberOf([&] { setKey = addRow(QStringLiteral("Set"), false); }), error);
            target->Close();
            if (error) {
                // The first row of this fresh table would have got key 1, so its absence shows
                // that neither refused attempt was stored.
                QCOMPARE(storedForm(targetPath, QStringLiteral("Pets"), QStringLiteral("Mascotas"), 1),
                         QStringLiteral("no row"));
                return;
            }
            QCOMPARE(storedForm(targetPath, QStringLiteral("Pets"), field, copiedKey), expected);
            QCOMPARE(storedForm(targetPath, QStringLiteral("Pets"), field, setKey), expected);
        });
    }

    // A key given to the autonumber is stored as given, a taken one refused; the next key the
    // table gives goes beyond every key stored. Unique texts are compared without case.
    void keysAndUniqueTexts()
    {
        // Key 20 is taken as given and refused the second time with 3022. Without a key the next
        // row gets 21. Key 3 fits in below and does not set the numbering back: the last pet,
        // added through a recordset, gets 22. The refused keys 4 and 5 leave no trace either.
        // "ángel" clashes with "ÁNGEL", so accented letters are compared without case as well, not
        // just plain ones as in "REX" and "Rex".
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(targetPath);
            std::unique_ptr<dao::RowAppender> pets = dao::AppendRows(db, QStringLiteral("Pets"));
            const int key = pets->FieldIndex(QStringLiteral("IDPac"));
            const int name = pets->FieldIndex(QStringLiteral("Mascotas"));
            const int weight = pets->FieldIndex(QStringLiteral("Peso"));
            const auto add = [&](const QVariant& id, const QString& pet) {
                // A null id leaves the key field unset, which is how the caller asks for an
                // automatic key.
                if (!id.isNull()) pets->SetValue(key, id);
                pets->SetValue(name, pet);
                pets->SetValue(weight, QStringLiteral("3"));
                return pets->Append();
            };
            QCOMPARE(add(20, QStringLiteral("Rex")), 20);
            QCOMPARE(VbErrorNumberOf([&] { add(20, QStringLiteral("Toby")); }), 3022);
            QCOMPARE(add(QVariant(), QStringLiteral("Toby")), 21);
            QCOMPARE(add(3, QStringLiteral("ÁNGEL")), 3);
            QCOMPARE(VbErrorNumberOf([&] { add(4, QStringLiteral("ángel")); }), 3022);
            QCOMPARE(VbErrorNumberOf([&] { add(5, QStringLiteral("REX")); }), 3022);
            QCOMPARE(dbtest::addPet(db, QStringLiteral("Kira")), 22);
        });
    }

    // A refused row stores nothing and leaves nothing for the next one.
    void refusedRowLeavesNothingBehind()
    {
        // The empty Peso makes the first Append fail with 3315 after Notas has been set. The
        // second row sets name and weight but not Notas, so any text found there would come from
        // the refused row. That the name "Rex" is accepted again shows the refused row does not
        // count for the unique index. The missing row at key + 1 shows that one Append stored one
        // row.
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(targetPath);
            std::unique_ptr<dao::RowAppender> pets = dao::AppendRows(db, QStringLiteral("Pets"));
            const int name = pets->FieldIndex(QStringLiteral("Mascotas"));
            const int weight = pets->FieldIndex(QStringLiteral("Peso"));
            const int notes = pets->FieldIndex(QStringLiteral("Notas"));
            pets->SetValue(name, QStringLiteral("Rex"));
            pets->SetValue(notes, QStringLiteral("de la fila rechazada"));
            pets->SetValue(weight, QString());
            QCOMPARE(VbErrorNumberOf([&] { pets->Append(); }), 3315);
            pets->SetValue(name, QStringLiteral("Rex"));
            pets->SetValue(weight, QStringLiteral("3"));
            const qint64 key = pets->Append();
            db->Close();
            QCOMPARE(storedForm(targetPath, QStringLiteral("Pets"), QStringLiteral("Notas"), key),
                     QStringLiteral("null:NULL"));
            QCOMPARE(storedForm(targetPath, QStringLiteral("Pets"), QStringLiteral("Mascotas"), key + 1),
                     QStringLiteral("no row"));
        });
    }

    // A text lookup index while a job runs: the same answers, never listed, and nothing of it
    // left for SQLite's own check once dropped.
    void textLookupIndexForAJob()
    {
        // The count of 2 is made up of the indexes on IDPac and Mascotas from createSample; the
        // lookup index is not among them. It is created on an empty table, so it has to follow
        // rows added later, here through a recordset. With it in place "ángel" is still refused as
        // a duplicate of "ÁNGEL", and a search for "Ángel" still finds the row.
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(targetPath);
            db->CreateTextLookupIndex(QStringLiteral("Pets"), QStringLiteral("Mascotas"));
            QCOMPARE(db->TableDefs(QStringLiteral("Pets"))->Indexes().size(), 2);
            dbtest::addPet(db, QStringLiteral("ÁNGEL"));
            std::unique_ptr<dao::RowAppender> pets = dao::AppendRows(db, QStringLiteral("Pets"));
            pets->SetValue(pets->FieldIndex(QStringLiteral("Mascotas")), QStringLiteral("ángel"));
            pets->SetValue(pets->FieldIndex(QStringLiteral("Peso")), QStringLiteral("3"));
            QCOMPARE(VbErrorNumberOf([&] { pets->Append(); }), 3022);
            dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Pets"), dao::dbOpenDynaset);
            rs->FindFirst(QStringLiteral("Mascotas = ?"), {QStringLiteral("Ángel")});
            QVERIFY(!rs->NoMatch());
            rs->Close();
            db->DropTextLookupIndex(QStringLiteral("Pets"), QStringLiteral("Mascotas"));
            db->Close();
        });
        // A plain connection lacks any function or collation the layer may register on its own
        // ones, so an index left behind that depended on one would show up in this check.
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(targetPath).constData(), &raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
        // integrity_check returns a single row reading "ok" when it finds nothing, and otherwise
        // rows describing the problems, so the first row is enough.
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QByteArray("ok"));
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }

    // An appender can be opened and filled on a read-only database; the refusal, 3027, comes from
    // Append. A column number out of range gives 3265 from SetValue, and from CopyValue whether it
    // is the target's or the source's. Unknown tables are refused with 3078 when the appender or
    // stream is created.
    void refusals()
    {
        // The source is moved to its first row before the CopyValue calls, so the number raised is
        // about the column and not about a missing current row. Its database handle is a
        // temporary, so the stream has to work without the caller holding one.
        DBTRY({
            dao::DatabasePtr readOnly = dao::OpenDatabase(targetPath, false, true);
            std::unique_ptr<dao::RowAppender> pets = dao::AppendRows(readOnly, QStringLiteral("Pets"));
            pets->SetValue(pets->FieldIndex(QStringLiteral("Mascotas")), QStringLiteral("Rex"));
            pets->SetValue(pets->FieldIndex(QStringLiteral("Peso")), QStringLiteral("3"));
            QCOMPARE(VbErrorNumberOf([&] { pets->Append(); }), 3027);
            QCOMPARE(VbErrorNumberOf([&] { pets->SetValue(99, 1); }), 3265);
            dbtest::addPet(dao::OpenDatabase(sourcePath), QStringLiteral("Rex"));
            std::unique_ptr<dao::RowStream> source =
                dao::StreamTable(dao::OpenDatabase(sourcePath), QStringLiteral("Pets"));
            QVERIFY(source->Next());
            QCOMPARE(VbErrorNumberOf([&] { pets->CopyValue(99, *source, 1); }), 3265);
            QCOMPARE(VbErrorNumberOf([&] { pets->CopyValue(1, *source, 99); }), 3265);
            QCOMPARE(VbErrorNumberOf([&] { dao::AppendRows(readOnly, QStringLiteral("Nada")); }), 3078);
            QCOMPARE(VbErrorNumberOf([&] { dao::StreamTable(readOnly, QStringLiteral("Nada")); }), 3078);
        });
    }
};

MIRVO_TEST_CLASS(BulkRowsTest)
#include "tst_bulkrows.moc"
