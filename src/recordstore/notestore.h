#pragma once
// The rules a consultation note must meet to be stored, in one place for every way of saving it
// (the save and update commands, the save questions of the arrows, the date list, the toolbar
// keys and the exit, the prescription's hand-back).
#include "recordstore/storecheck.h"

#include "platform/db/dao.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace notestore {

// The box at fault when a note may not be stored.
enum class NoteFault { None, Date, Time, TooLarge, PetGone };
using NoteCheck = StoreCheck<NoteFault>;

// The note as typed.
struct NoteEntry {
    QString date;
    QString time;
    QString rtf;     // the note's rich text, as it is stored
    long pet = 0;    // the pet it belongs to
    bool adding = false;
};

// The time as it is stored, "hh:mm"; none when the text is no time.
std::optional<QString> StoredTime(const QString& typed);

// The texts an empty note, diagnosis or treatment is stored with.
QString DefaultNoteText();
QString DefaultDiagnosis();
QString DefaultTreatment();

// The plain text of a note's stored rich text (`Historia`), as the note box shows it: what the
// text searches read (`HistoriaT`). Null stays Null; a text that is no rich text is its own.
QVariant SearchText(const QVariant& historia);

// True when the pet with this key is stored.
bool PetExists(const dao::DatabasePtr& db, long pet);

// Runs write (the storing of a new note) in one write transaction that first checks that its pet
// is still stored, so that a pet another workstation is deleting never gets the note. False, with
// nothing written, when the pet is gone.
bool WriteWhilePetStored(const dao::DatabasePtr& db, long pet, const std::function<void()>& write);

// What keeps a note from being stored: a date or time that is none, a note too large, a new
// note whose pet was deleted (at another workstation) since it was started.
NoteCheck CheckNote(const dao::DatabasePtr& db, const NoteEntry& entry);

QString BadDateText();
QString BadTimeText();
QString PetGoneText();

} // namespace notestore
