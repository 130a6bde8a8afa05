// What is stored of a consultation note, on a clinical file with no window: the check before a
// save, the write that needs its pet, the search text, the note keys and the date list's order.
#include "storefixture.h"

#include "recordstore/notedatelist.h"
#include "recordstore/notekeys.h"
#include "recordstore/notesize.h"
#include "recordstore/notestore.h"

#include "platform/db/jeterrors.h"
#include "platform/sys/vberror.h"
#include "support/craftedschema.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QTest>

using namespace notestore;

// Checks the note store against a real clinical file that holds one pet and no window. init()
// builds that file before each test row and cleanup() releases it, so a row never sees the notes
// of another. The data functions only describe cases in plain values; the test functions turn them
// into keys and notes with m_rex and m_db. The key tests go through ReserveNoteKey and then
// StoreNoteUnderFreeKey, the order a note takes from its reservation to its storing. Notes that
// must exist beforehand are added by plain SQL through storetest::addNote, which goes round the
// store's own key rules.
class NoteStoreTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
    dao::DatabasePtr m_db;
    // Key of the file's only pet, given anew by init(); any other key names a pet that is not
    // stored.
    long m_rex = 0;

    // Every row of a query, handed on as the date list's walk wants them.
    notedates::RowWalk rowsOf(const QString& sql)
    {
        // The query text is captured by value because the walk runs after rowsOf() has returned.
        // Each call opens its own snapshot, so a caller may walk the rows more than once and
        // starts from the first row each time.
        return [this, sql](const std::function<void(const dao::Recordset&)>& visit) {
            const dao::RecordsetPtr rs = m_db->OpenRecordset(sql, dao::dbOpenSnapshot);
            for (; !rs->IsEOF(); rs->MoveNext())
                visit(*rs);
            rs->Close();
        };
    }

private slots:
    void init()
    {
        // The base class goes first: makeClinicalFile() creates its file in AppFolder(), so the
        // folder has to be set up by then.
        FreshFolderTest::init();
        m_db = storetest::makeClinicalFile();
        m_rex = storetest::addPet(m_db, QStringLiteral("Rex"));
    }

    // Qt Test calls a data function before init() runs for its rows, so m_rex is not usable here.
    // The rows say only whether the pet is stored, and check() makes the key from that.
    void check_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("rtfLength");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("petStored");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        const int none = int(NoteFault::None);
        QTest::newRow("sound") << "13/12/2026"
                               << "9:05" << 100 << true << true << none << "";
        QTest::newRow("no date") << "13/13/2026"
                                 << "09:05" << 100 << false << true << int(NoteFault::Date) << BadDateText();
        QTest::newRow("no time") << "13/12/2026"
                                 << "25:00" << 100 << false << true << int(NoteFault::Time) << BadTimeText();
        // Both texts are wrong here, which fixes the order of the checks: the date's fault is the
        // one reported.
        QTest::newRow("date before time") << ""
                                          << "" << 100 << false << true << int(NoteFault::Date) << BadDateText();
        // The limit itself is still allowed; the next row, one character longer, is the first that
        // is refused.
        QTest::newRow("at the size limit") << "13/12/2026"
                                           << "09:05" << kMaxNoteRtfLength << false << true << none << "";
        QTest::newRow("one above the limit")
            << "13/12/2026"
            << "09:05" << kMaxNoteRtfLength + 1 << false << true << int(NoteFault::TooLarge) << NoteTooLargeMessage();
        QTest::newRow("new note, pet deleted")
            << "13/12/2026"
            << "09:05" << 100 << true << false << int(NoteFault::PetGone) << PetGoneText();
        // Only a new note needs its pet: the same missing pet that stops the row above is no fault
        // when adding is false, so a note already stored can still be saved.
        QTest::newRow("stored note, pet deleted") << "13/12/2026"
                                                  << "09:05" << 100 << false << false << none << "";
    }
    void check()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(int, rtfLength);
        QFETCH(bool, adding);
        QFETCH(bool, petStored);
        QFETCH(int, fault);
        QFETCH(QString, message);
        // The file holds one pet, so m_rex + 10 is a key without a row. The RTF is just the letter
        // a repeated, since only its length matters to these cases.
        NoteEntry entry{date, time, QString(rtfLength, QLatin1Char('a')), petStored ? m_rex : m_rex + 10, adding};
        const NoteCheck result = CheckNote(m_db, entry);
        QCOMPARE(int(result.fault), fault);
        QCOMPARE(result.message, message);
    }

    void storedTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "none": no time
        QTest::newRow("short hour") << "9:05"
                                    << "09:05";
        // Seconds are cut off, not rounded: 16:30:59 gives 16:30 and not 16:31.
        QTest::newRow("seconds dropped") << "16:30:59"
                                         << "16:30";
        QTest::newRow("afternoon") << "4:30 PM"
                                   << "16:30";
        // A full date and time is accepted as well, and only its time part is kept.
        QTest::newRow("a date's time") << "13/12/2026 16:30"
                                       << "16:30";
        QTest::newRow("no hour") << "25:00"
                                 << "none";
        QTest::newRow("words") << "tarde"
                               << "none";
    }
    void storedTime()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const std::optional<QString> time = StoredTime(typed);
        // StoredTime() gives an empty optional for a text that is no time; it becomes the word
        // "none" so that both outcomes fit one text column.
        QCOMPARE(time.value_or(QStringLiteral("none")), stored);
    }

    // The write is handed over as a function, so that WriteWhilePetStored() decides whether it
    // runs at all. The result tells whether it did.
    void aNewNoteIsWrittenOnlyWhileItsPetIsStored()
    {
        const auto write = [this] { storetest::addNote(m_db, 1, m_rex); };
        QVERIFY(WriteWhilePetStored(m_db, m_rex, write));
        m_db->Execute(QStringLiteral("DELETE FROM Identificacion"));
        // This write would add note 2. With the pet row gone it must not run, and the row list
        // below would show the note if it had.
        QVERIFY(!WriteWhilePetStored(m_db, m_rex, [this] { storetest::addNote(m_db, 2, m_rex); }));
        // A refusal must also end the transaction, or the next work on this connection would fall
        // inside it.
        QVERIFY(!m_db->InTransaction());
        QCOMPARE(mirvotest::rows(m_db, QStringLiteral("SELECT IDHistoria FROM Historias")), QStringList{"1"});
    }

    void searchText_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("search");
        // A Null variant that still carries the type QString, as opposed to a stored empty text. A
        // note without text must give a Null search text too.
        QTest::newRow("Null") << QVariant(QMetaType(QMetaType::QString)) << QVariant(QMetaType(QMetaType::QString));
        // Formatting groups vanish, \par becomes a carriage return with line feed, and the escaped
        // \'f3 becomes the letter ó, so a search finds the word as it is read on screen.
        QTest::newRow("rich text, two paragraphs")
            << QVariant(QStringLiteral("{\\rtf1\\ansi {\\b Vacuna} dada\\par Pr\\'f3xima en mayo}"))
            << QVariant(QStringLiteral("Vacuna dada\r\nPróxima en mayo"));
        QTest::newRow("plain text, lone line feeds")
            << QVariant(QStringLiteral("uno\ndos")) << QVariant(QStringLiteral("uno\r\ndos"));
    }
    void searchText()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, search);
        const QVariant text = SearchText(stored);
        // Null is compared on its own first: a Null variant turns into an empty string, so
        // comparing the texts alone would take Null and "" for the same.
        QCOMPARE(dao::IsNull(text), dao::IsNull(search));
        if (!dao::IsNull(search)) QCOMPARE(text.toString(), search.toString());
    }

    void aTakenKeyGivesTheNextFree()
    {
        storetest::addNote(m_db, 7, m_rex);
        // The second argument is a key given out before, 0 for none. The new key lies above both
        // that and the highest stored one: with note 7 stored, 0 gives 8 and 11 gives 12.
        QCOMPARE(ReserveNoteKey(m_db, 0), 8L);
        QCOMPARE(ReserveNoteKey(m_db, 11), 12L); // an abandoned note's key stays unused
        // Another workstation stored note 8 after it was reserved here.
        storetest::addNote(m_db, 8, m_rex);
        // Both functions are empty, so no note is written and the result shows the choice of key
        // alone: 8 is taken, 9 is the next free. The 12 reserved above does not count, as
        // reserving leaves no mark in the file.
        const long stored = StoreNoteUnderFreeKey(
            m_db, 8, [](long) {}, [] {});
        QCOMPARE(stored, 9L);
    }

    void aClashAtTheWriteIsTriedAgain()
    {
        // The key was free at the check and taken at the write: the table's index refuses it.
        QList<long> tried;
        // The first function is told the key of each attempt before the second one writes, so the
        // write can read its key from the end of the list.
        const long stored = StoreNoteUnderFreeKey(
            m_db, 3, [&](long key) { tried << key; },
            [&] {
                // On the first attempt the note of the other workstation is put in under key 3,
                // and then the error of a refused duplicate is raised. The store must go on to 4
                // and call both functions again.
                if (tried.size() == 1) {
                    storetest::addNote(m_db, tried.last(), m_rex);
                    throw VbError(jet::DuplicateKey, QStringLiteral("taken"));
                }
                storetest::addNote(m_db, tried.last(), m_rex);
            });
        QCOMPARE(tried, (QList<long>{3, 4}));
        QCOMPARE(stored, 4L);
    }

    // Only a duplicate key is worth another attempt. Any other error would come back with every
    // key, so it has to reach the caller after a single write.
    void otherWriteFaultsAreRaised()
    {
        int writes = 0;
        QVERIFY_THROWS_EXCEPTION(VbError, StoreNoteUnderFreeKey(
                                              m_db, 1, [](long) {},
                                              [&] {
                                                  ++writes;
                                                  throw VbError(3315, QStringLiteral("empty"));
                                              }));
        QCOMPARE(writes, 1);
    }

    // A number once given to a note is never given again, even when its note is deleted: a
    // window may still show that note, and its image files carry the number.
    void aNumberOnceGivenIsNotGivenAgain_data()
    {
        // Names the way the newest number was lost; the test function branches on this text. For
        // "crafted: " the rest of the text is the SQL value to put in, quotes included.
        QTest::addColumn<QString>("how");
        QTest::addColumn<long>("expected"); // the key the next new note is stored under
        QTest::newRow("newest note deleted") << "deleted" << 4L;
        QTest::newRow("deleted, then the file compacted") << "compacted" << 4L;
        QTest::newRow("stored before numbers were kept, kept at load") << "kept at load" << 4L;
        // Number 4 is used up by the other connection, so the next one here is 5.
        QTest::newRow("reserved here, stored and deleted elsewhere") << "elsewhere" << 5L;
        // What no program makes is not trusted: the numbers go on from the notes stored.
        QTest::newRow("a kept number beyond a Long") << "crafted: 9999999999" << 3L;
        // Notes 1 and 2 are left after the deletion, so falling back on the stored notes gives 3,
        // although 3 had been given before.
        QTest::newRow("a kept number that is text") << "crafted: 'x'" << 3L;
    }
    void aNumberOnceGivenIsNotGivenAgain()
    {
        QFETCH(QString, how);
        QFETCH(long, expected);
        // Stores a note the way a program does: the first function keeps the key chosen for this
        // attempt, the second writes the note under it. The database is a parameter because one
        // case stores through a second connection.
        const auto storeNote = [&](const dao::DatabasePtr& db, long reserved) {
            long key = 0;
            return StoreNoteUnderFreeKey(
                db, reserved, [&](long k) { key = k; }, [&] { storetest::addNote(db, key, m_rex); });
        };
        const auto deleteNote = [](const dao::DatabasePtr& db, long key) {
            db->Execute(QStringLiteral("DELETE FROM Historias WHERE IDHistoria = ?"), dao::dbFailOnError,
                        {qlonglong(key)});
        };
        const QString path = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        long reserved = 0;
        if (how == QLatin1String("kept at load")) {
            // Plain SQL stands for notes stored before numbers were kept. KeepNoteNumbersGiven()
            // has to run while note 3 is still there; after the deletion the highest number to be
            // found would be 2.
            for (long key : {1L, 2L, 3L})
                storetest::addNote(m_db, key, m_rex);
            KeepNoteNumbersGiven(m_db);
            deleteNote(m_db, 3);
        } else {
            // With nothing deleted yet the keys run 1, 2, 3. Deleting 3 then leaves 2 as the
            // highest stored key, while the next number must still be 4.
            for (long key = 1; key <= 3; ++key)
                QCOMPARE(storeNote(m_db, ReserveNoteKey(m_db, 0)), key);
            deleteNote(m_db, 3);
        }
        if (how == QLatin1String("compacted")) {
            // The file is replaced by its compacted copy, so the connection is closed first and a
            // new one opened on the same path. The number kept in the file has to survive the
            // copying.
            m_db->Close();
            const QString compacted = AppFolder() + QStringLiteral("COMPACTA.MDB");
            dao::CompactDatabase(path, compacted);
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(compacted, path));
            m_db = dao::OpenDatabase(path);
        }
        if (how == QLatin1String("elsewhere")) {
            // Reserved here before the other connection works. That one is given 4 as well, stores
            // its note and deletes it, so no row shows that 4 was used when this reservation is
            // stored later.
            reserved = ReserveNoteKey(m_db, 0);
            QCOMPARE(reserved, 4L);
            dao::DatabasePtr other = dao::OpenDatabase(path);
            QCOMPARE(storeNote(other, ReserveNoteKey(other, 0)), 4L);
            deleteNote(other, 4);
            other->Close();
        }
        if (how.startsWith(QLatin1String("crafted: "))) {
            m_db->Close();
            // The SQLite table that keeps the highest number given per table is changed while m_db
            // is closed, and read again on reopening. mid(9) drops the nine characters of
            // "crafted: ".
            QCOMPARE(crafted::Run(path, {QStringLiteral("UPDATE sqlite_sequence SET seq = %1 WHERE name = 'Historias'")
                                             .arg(how.mid(9))}),
                     QString());
            m_db = dao::OpenDatabase(path);
        }
        // Zero means that the case made no reservation of its own; the "elsewhere" case must keep
        // its old 4 here, or it would not test a stale key.
        if (reserved == 0) reserved = ReserveNoteKey(m_db, 0);
        QCOMPARE(storeNote(m_db, reserved), expected);
        // The number just stored counts as given too, so the next reservation is exactly one
        // higher.
        QCOMPARE(ReserveNoteKey(m_db, 0), expected + 1);
    }

    // Note 2 has no date and note 3 a time that cannot be read, so both count as undated and move
    // behind the rest. The time 9:5 of note 4 is readable and keeps its place.
    void undatedNotesComeLast()
    {
        storetest::addNote(m_db, 1, m_rex, QDate(2026, 12, 1), QStringLiteral("09:00"));
        storetest::addNote(m_db, 2, m_rex, QVariant(QMetaType(QMetaType::QDateTime)), QStringLiteral("10:00"));
        storetest::addNote(m_db, 3, m_rex, QDate(2026, 12, 2), QStringLiteral("xx"));
        storetest::addNote(m_db, 4, m_rex, QDate(2026, 12, 3), QStringLiteral("9:5"));
        storetest::addNote(m_db, 5, m_rex, QDate(2026, 12, 4), QStringLiteral("11:15"));
        QStringList order;
        notedates::ForEachInListOrder(rowsOf(QStringLiteral("SELECT * FROM Historias ORDER BY IDHistoria")),
                                      [&](const dao::Recordset& note, bool dated) {
                                          // A question mark marks a note handed over as undated,
                                          // so one list checks both the order and the flag.
                                          order << QStringLiteral("%1%2").arg(
                                              note.Value(QStringLiteral("IDHistoria")).toString(),
                                              dated ? QString() : QStringLiteral("?"));
                                      });
        QCOMPARE(order, (QStringList{"1", "4", "5", "2?", "3?"}));
    }

    void dateListEntries_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("moment");
        QTest::newRow("day and time") << QVariant(QDate(2026, 12, 13)) << QVariant(QStringLiteral("9:05"))
                                      << "13/12/2026 09:05" << true;
        QTest::newRow("time stored with seconds") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(0, 0)))
                                                  << QVariant(QStringLiteral("16:30:10")) << "02/01/2026 16:30" << true;
        // The blank between date and time stays even without a date, so the entry starts with it.
        QTest::newRow("no date") << QVariant(QMetaType(QMetaType::QDateTime)) << QVariant(QStringLiteral("10:00"))
                                 << " 10:00" << false;
        // A time that cannot be read is shown as it was stored, but the entry then names no
        // moment.
        QTest::newRow("a time that is none")
            << QVariant(QDate(2026, 12, 13)) << QVariant(QStringLiteral("tarde")) << "13/12/2026 tarde" << false;
    }
    void dateListEntries()
    {
        QFETCH(QVariant, date);
        QFETCH(QVariant, time);
        QFETCH(QString, entry);
        QFETCH(bool, moment);
        QCOMPARE(notedates::EntryText(date, time), entry);
        // The moment is read back from the entry's text and not from the stored values, so it must
        // cope with whatever EntryText() can produce.
        QCOMPARE(notedates::EntryMoment(entry).has_value(), moment);
    }

    void cleanup()
    {
        // The database is let go before the base class cleans up, so this fixture no longer holds
        // the file in that folder.
        m_db.reset();
        FreshFolderTest::cleanup();
    }
};

MIRVO_TEST_CLASS(NoteStoreTest)
#include "tst_notestore.moc"
