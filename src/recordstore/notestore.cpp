/*
 * Checks a typed note before it is stored and gives the forms in which its parts are stored or
 * searched. CheckNote returns the first fault with its message; WriteWhilePetStored then guards
 * the write itself, since a pet can be deleted between the two.
 */
#include "recordstore/notestore.h"

#include "recordstore/notesize.h"

#include "core/shared/deletedelsewhere.h"

#include "platform/sys/vbconv.h"
#include "platform/ui/crlfpositions.h"
#include "platform/ui/rtfreader.h"

#include <QTextDocument>

namespace notestore {

// The text is tried as a time alone first, then as a date with a time. The stored form has no
// seconds, so they are dropped.
std::optional<QString> StoredTime(const QString& typed)
{
    std::optional<QTime> time = ParseTimeText(typed);
    if (!time) {
        // A date with a time (as VB reads a time) gives its time.
        if (const auto moment = ParseDateText(typed)) time = moment->time();
    }
    if (!time) return std::nullopt;
    return Format(*time, QStringLiteral("hh:mm"));
}

QString DefaultNoteText() { return QStringLiteral("No recabada"); }
QString DefaultDiagnosis() { return QStringLiteral("En estudio"); }
QString DefaultTreatment() { return QStringLiteral("No anotado"); }

QVariant SearchText(const QVariant& historia)
{
    if (dao::IsNull(historia)) return historia;
    const QString stored = historia.toString();
    const QByteArray bytes = rtf::RtfStringToBytes(stored);
    // Rich and plain text both pass through a document, so the result is read out in the same way
    // for either.
    QTextDocument document;
    if (rtf::LooksLikeRtf(bytes))
        rtf::ReadRtf(bytes, &document);
    else
        document.setPlainText(CrLfPositions::fromCrLf(stored));
    return CrLfPositions::text(&document);
}

bool PetExists(const dao::DatabasePtr& db, long pet)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT IDPac FROM Identificacion WHERE IDPac = ?"),
                                                   dao::dbOpenSnapshot, 0, {qlonglong(pet)});
    const bool found = rs->HasCurrent();
    rs->Close();
    return found;
}

// The check and the write share one transaction, so the pet cannot go between them. An exception
// from write undoes what it wrote and reaches the caller unchanged.
bool WriteWhilePetStored(const dao::DatabasePtr& db, long pet, const std::function<void()>& write)
{
    db->BeginWriteTrans();
    try {
        const bool stored = PetExists(db, pet);
        if (stored) write();
        db->CommitTrans();
        return stored;
    } catch (...) {
        // Rolled back only if the transaction is still open, so that the first error is the one
        // passed on.
        if (db->InTransaction()) db->Rollback();
        throw;
    }
}

// The order decides what the user is told: a note with a bad date that is also too large reports
// the date. The pet is looked up last, and only for a new note, so the other faults cost no query.
NoteCheck CheckNote(const dao::DatabasePtr& db, const NoteEntry& entry)
{
    if (!ParseDateText(entry.date)) return {NoteFault::Date, BadDateText()};
    if (!StoredTime(entry.time)) return {NoteFault::Time, BadTimeText()};
    if (!NoteFitsSize(entry.rtf)) return {NoteFault::TooLarge, NoteTooLargeMessage()};
    if (entry.adding && !PetExists(db, entry.pet)) return {NoteFault::PetGone, PetGoneText()};
    return {};
}

QString BadDateText() { return QStringLiteral("La fecha de la nota de consulta no es válida."); }
QString BadTimeText() { return QStringLiteral("La hora de la nota de consulta no es válida."); }
QString PetGoneText()
{
    return PetDeletedElsewhereText() + QStringLiteral("\r\n") +
           QStringLiteral("La nota de consulta no fue guardada.");
}

} // namespace notestore
