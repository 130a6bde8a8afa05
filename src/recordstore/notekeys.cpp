/*
 * Numbers the notes from two sources: the highest key in the table and the mark the file keeps of
 * keys given. A number is reserved when a note starts, then tested again and marked as given when
 * the note is stored.
 */
#include "recordstore/notekeys.h"

#include "platform/db/jeterrors.h"
#include "platform/db/keymarks.h"
#include "platform/sys/vberror.h"

#include <algorithm>

namespace {
// More clashes in a row than this mean something else is wrong: the last refusal is raised.
constexpr int kMaxKeyAttempts = 50;
const QString kNotes = QStringLiteral("Historias");

// Max over an empty table gives one row holding Null, which counts as 0.
long HighestStoredKey(const dao::DatabasePtr& db)
{
    const dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT Max(IDHistoria) AS Alto FROM Historias"), dao::dbOpenSnapshot);
    const QVariant highest = rs->HasCurrent() ? rs->Value(0) : QVariant();
    rs->Close();
    return dao::IsNull(highest) ? 0 : long(highest.toLongLong());
}

// Given before, to a note stored since or deleted since.
bool NoteKeyGiven(const dao::DatabasePtr& db, long key) { return key <= dao::KeyMark(db, kNotes) || NoteKeyTaken(db, key); }
} // namespace

long HighestNoteKey(const dao::DatabasePtr& db) { return long(dao::NextKey(db, kNotes, QStringLiteral("IDHistoria"))) - 1; }

bool NoteKeyTaken(const dao::DatabasePtr& db, long key)
{
    const dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT IDHistoria FROM Historias WHERE IDHistoria = ?"), dao::dbOpenSnapshot,
                          0, {qlonglong(key)});
    const bool taken = rs->HasCurrent();
    rs->Close();
    return taken;
}

// With 20 handed out last and 18 the highest given, the answer is 21. Another window may get the
// same number; StoreNoteUnderFreeKey settles that.
long ReserveNoteKey(const dao::DatabasePtr& db, long lastReserved)
{
    return std::max(lastReserved, HighestNoteKey(db)) + 1;
}

long StoreNoteUnderFreeKey(const dao::DatabasePtr& db, long reserved, const std::function<void(long)>& setKey,
                           const std::function<void()>& write)
{
    long key = reserved;
    for (int attempt = 1;; ++attempt) {
        // With 12 reserved and 15 the highest given, the note takes 16. After a duplicate refusal
        // this test finds the key given, so the next attempt moves on to a higher one.
        if (NoteKeyGiven(db, key)) key = std::max(key, HighestNoteKey(db)) + 1;
        // Marked before the write, so a number stays used even if its row is later deleted.
        dao::RaiseKeyMark(db, kNotes, key);
        setKey(key);
        try {
            write();
            return key;
        } catch (const VbError& e) {
            // Taken between the check and the write: the next free key.
            if (e.number() != jet::DuplicateKey || attempt >= kMaxKeyAttempts) throw;
        }
    }
}

// A highest note of 40 is kept by a mark of 40 or 45, but not by 39.
bool NoteNumbersKept(const dao::DatabasePtr& db) { return HighestStoredKey(db) <= dao::KeyMark(db, kNotes); }

void KeepNoteNumbersGiven(const dao::DatabasePtr& db)
{
    const long highest = HighestStoredKey(db);
    if (highest > dao::KeyMark(db, kNotes)) dao::RaiseKeyMark(db, kNotes, highest);
}
