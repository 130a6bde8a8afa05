#include "restavo/importnotes.h"

#include "platform/db/jeterrors.h"
#include "restavo/importrules.h"

#include <limits>

namespace restavo {

namespace {
const QString NoteKey = QStringLiteral("IDHistoria");
constexpr qint64 HighestKey = std::numeric_limits<qint32>::max();

struct NoteCopier {
    const dao::DatabasePtr& newDb;
    dao::RecordsetPtr to;
    qint64 spareKey;
    NotesTransfer result;

    // The note's values into the row being added; columns an older file lacks stay empty.
    void setFields(const dao::RecordsetPtr& from, qint32 petKey, const ImportedNoteDate& date)
    {
        for (const QString& field : to->FieldNames()) {
            if (field.compare(NoteKey, Qt::CaseInsensitive) == 0 || !from->HasField(field)) continue;
            QVariant value = from->Value(field);
            if (field.compare(QLatin1String("Diagnostico"), Qt::CaseInsensitive) == 0)
                value = ImportedDiagnosis(value);
            else if (field.compare(QLatin1String("Imagenes"), Qt::CaseInsensitive) == 0 && value.toString().isEmpty())
                value = QVariant();
            to->SetValue(field, value);
        }
        to->SetValue(QStringLiteral("IDPac"), petKey);
        to->SetValue(QStringLiteral("FechaDeLaHistoria"), date.day);
        to->SetValue(QStringLiteral("HoraDeLaHistoria"), date.time);
    }

    enum class Outcome { Stored, Taken, Refused };

    // Stores the note under key; a refused row is cancelled.
    Outcome store(const dao::RecordsetPtr& from, qint32 key, qint32 petKey, const ImportedNoteDate& date)
    {
        try {
            to->AddNew();
            to->SetValue(NoteKey, key);
            setFields(from, petKey, date);
            to->Update();
            return Outcome::Stored;
        } catch (const VbError& e) {
            CancelAdding(to);
            return e.number() == jet::DuplicateKey ? Outcome::Taken : Outcome::Refused;
        }
    }

    void add(const dao::RecordsetPtr& from, qint32 petKey, const ImportedNoteDate& date)
    {
        const std::optional<qint32> oldKey = UsableKey(from, NoteKey);
        Outcome outcome = oldKey ? store(from, *oldKey, petKey, date) : Outcome::Taken;
        if (outcome == Outcome::Taken)
            outcome = spareKey <= HighestKey ? store(from, qint32(spareKey++), petKey, date) : Outcome::Refused;
        if (outcome != Outcome::Stored) {
            ++result.leftBehind;
            return;
        }
        ++result.added;
        if (date.repaired) ++result.badDates;
    }

    bool pairAlreadyThere(qint32 petKey, const ImportedNoteDate& date)
    {
        dao::RecordsetPtr same = newDb->OpenRecordset(
            QStringLiteral("SELECT HoraDeLaHistoria FROM Historias WHERE IDPac = ? AND FechaDeLaHistoria = ?"),
            dao::dbOpenSnapshot, 0, {petKey, date.day});
        for (; !same->IsEOF(); same->MoveNext())
            if (same->Value(0).toString() == date.time.toString()) return true;
        return false;
    }
};

std::optional<ImportedPet> petOf(const dao::RecordsetPtr& from, const PetsTransfer& pets)
{
    const std::optional<qint32> oldKey = UsableKey(from, QStringLiteral("IDPac"));
    if (!oldKey || !pets.byOldKey.contains(*oldKey)) return std::nullopt;
    return pets.byOldKey.value(*oldKey);
}
} // namespace

NotesTransfer TransferNotes(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const PetsTransfer& pets)
{
    NoteCopier copier{newDb, newDb->OpenRecordset(QStringLiteral("Historias"), dao::dbOpenDynaset),
                      FirstSpareKey(oldDb, QStringLiteral("Historias"), NoteKey), {}};
    for (const bool mergedPets : {false, true}) {
        dao::RecordsetPtr from = oldDb->OpenRecordset(QStringLiteral("SELECT * FROM Historias"), dao::dbOpenDynaset);
        for (; !from->IsEOF(); from->MoveNext()) {
            const std::optional<ImportedPet> pet = petOf(from, pets);
            if (!pet || pet->merged != mergedPets) continue;
            const QVariant oldTime = from->HasField(QStringLiteral("HoraDeLaHistoria"))
                                         ? from->Value(QStringLiteral("HoraDeLaHistoria"))
                                         : QVariant();
            const ImportedNoteDate date = ImportNoteDate(from->Value(QStringLiteral("FechaDeLaHistoria")), oldTime);
            if (mergedPets && copier.pairAlreadyThere(pet->newKey, date)) continue;
            copier.add(from, pet->newKey, date);
        }
    }
    return copier.result;
}

} // namespace restavo
