#include "restavo/importnotes.h"

#include "platform/db/jeterrors.h"
#include "platform/sys/vbconv.h"
#include "restavo/importrules.h"

#include <QSet>
#include <limits>

namespace restavo {

namespace {
const QString NoteKey = QStringLiteral("IDHistoria");
const QString PetKey = QStringLiteral("IDPac");
const QString NoteDay = QStringLiteral("FechaDeLaHistoria");
const QString NoteTime = QStringLiteral("HoraDeLaHistoria");
constexpr qint64 HighestKey = std::numeric_limits<qint32>::max();
// Rows added through one recordset before it is opened afresh: a recordset keeps a trace of
// every row added through it.
constexpr int RowsPerAppender = 20000;
const QString NoRows = QStringLiteral("SELECT * FROM Historias WHERE False");

// A pet's note of one day and time, as the merge compares them: the time read as a time of day
// ("9:15" is "09:15"). None when the time reads as none: such a note is never taken for another.
std::optional<QString> noteMoment(qint32 petKey, const QDate& day, const QVariant& time)
{
    const std::optional<QTime> clock = ParseTimeText(time.toString());
    if (!clock) return std::nullopt;
    return QString::number(petKey) + QLatin1Char(' ') + day.toString(Qt::ISODate) + QLatin1Char(' ') +
           clock->toString(QStringLiteral("HH:mm:ss"));
}

// A column an older file may lack reads as Null.
QVariant valueOf(const dao::RowStream& row, const QString& field)
{
    return row.HasField(field) ? row.Value(field) : QVariant();
}

struct NoteCopier {
    const dao::DatabasePtr& newDb;
    bool withHistoriaT;
    qint64 spareKey;
    dao::RecordsetPtr to;
    int appended = 0;
    NotesTransfer result;
    QSet<QString> mergedMoments; // the notes of joined pets, once the merge has begun

    dao::RecordsetPtr appender()
    {
        if (!to || appended >= RowsPerAppender) {
            to = OpenForTransfer(newDb, NoRows, QStringLiteral("SetHistBak"));
            appended = 0;
        }
        return to;
    }

    // The note's values into the row being added; columns an older file lacks stay empty.
    void setFields(const dao::RowStream& from, qint32 petKey, const ImportedNoteDate& date)
    {
        for (const QString& field : to->FieldNames()) {
            if (field.compare(NoteKey, Qt::CaseInsensitive) == 0 || !from.HasField(field)) continue;
            if (!withHistoriaT && field.compare(QLatin1String("HistoriaT"), Qt::CaseInsensitive) == 0) continue;
            QVariant value = from.Value(field);
            if (field.compare(QLatin1String("Diagnostico"), Qt::CaseInsensitive) == 0)
                value = ImportedDiagnosis(value);
            else if (field.compare(QLatin1String("Imagenes"), Qt::CaseInsensitive) == 0 && value.toString().isEmpty())
                value = QVariant();
            to->SetValue(field, value);
        }
        to->SetValue(PetKey, petKey);
        to->SetValue(NoteDay, date.day);
        to->SetValue(NoteTime, date.time);
    }

    enum class Outcome { Stored, Taken, Refused };

    // Stores the note under key; a refused row is cancelled.
    Outcome store(const dao::RowStream& from, qint32 key, qint32 petKey, const ImportedNoteDate& date)
    {
        appender();
        try {
            to->AddNew();
            to->SetValue(NoteKey, key);
            setFields(from, petKey, date);
            to->Update();
            ++appended;
            return Outcome::Stored;
        } catch (const VbError& e) {
            CancelAdding(to);
            if (!IsRowRefusal(e)) throw;
            return e.number() == jet::DuplicateKey ? Outcome::Taken : Outcome::Refused;
        }
    }

    void add(const dao::RowStream& from, qint32 petKey, const ImportedNoteDate& date)
    {
        const std::optional<qint32> oldKey = UsableKey(valueOf(from, NoteKey));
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

    // The day and time of every note the joined pets hold in the new file, read in one pass
    // once all the notes of the pets added are in.
    void readMergedMoments(const PetsTransfer& pets)
    {
        QSet<qint32> joined;
        for (const ImportedPet& pet : pets.byOldKey)
            if (pet.merged) joined.insert(pet.newKey);
        if (joined.isEmpty()) return;
        std::unique_ptr<dao::RowStream> notes = dao::StreamTable(newDb, QStringLiteral("Historias"));
        while (notes->Next()) {
            const qint32 pet = notes->Value(PetKey).toInt();
            if (!joined.contains(pet)) continue;
            if (const auto moment = noteMoment(pet, notes->Value(NoteDay).toDate(), notes->Value(NoteTime)))
                mergedMoments.insert(*moment);
        }
    }

    // A joined pet's note is added unless the pet has one of that day and time.
    void merge(const dao::RowStream& from, qint32 petKey, const ImportedNoteDate& date)
    {
        const std::optional<QString> moment = noteMoment(petKey, date.day, date.time);
        if (moment && mergedMoments.contains(*moment)) return;
        const int before = result.added;
        add(from, petKey, date);
        if (moment && result.added > before) mergedMoments.insert(*moment);
    }
};

std::optional<ImportedPet> petOf(const dao::RowStream& from, const PetsTransfer& pets)
{
    const std::optional<qint32> oldKey = UsableKey(valueOf(from, PetKey));
    if (!oldKey || !pets.byOldKey.contains(*oldKey)) return std::nullopt;
    return pets.byOldKey.value(*oldKey);
}
} // namespace

NotesTransfer TransferNotes(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const PetsTransfer& pets,
                            bool withHistoriaT, const RowDone& rowDone)
{
    qint64 spareKey;
    try {
        spareKey = FirstSpareKey(oldDb, QStringLiteral("Historias"), NoteKey);
    } catch (const VbError& e) {
        throw TransferFailure{e, {}, QStringLiteral("SetHistOrg")};
    }
    NoteCopier copier{newDb, withHistoriaT, spareKey, {}, 0, {}, {}};
    for (const bool mergedPets : {false, true}) {
        if (mergedPets) copier.readMergedMoments(pets);
        std::unique_ptr<dao::RowStream> notes;
        try {
            notes = dao::StreamTable(oldDb, QStringLiteral("Historias"));
        } catch (const VbError& e) {
            throw TransferFailure{e, {}, QStringLiteral("SetHistOrg")};
        }
        const dao::RowStream& from = *notes;
        QString subject;
        try {
            while (notes->Next()) {
                if (!mergedPets) {
                    ++copier.result.read;
                    if (rowDone) rowDone();
                }
                const std::optional<ImportedPet> pet = petOf(from, pets);
                if (!pet || pet->merged != mergedPets) continue;
                subject = QStringLiteral("la historia ") + valueOf(from, NoteKey).toString();
                const ImportedNoteDate date = ImportNoteDate(valueOf(from, NoteDay), valueOf(from, NoteTime));
                if (mergedPets)
                    copier.merge(from, pet->newKey, date);
                else
                    copier.add(from, pet->newKey, date);
            }
        } catch (const VbError& e) {
            throw TransferFailure{e, subject, {}};
        }
    }
    return copier.result;
}

} // namespace restavo
