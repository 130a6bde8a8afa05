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
// A pet's note of one day and time, as the merge compares them: the time read as a time of day
// ("9:15" is "09:15"). None when the time reads as none: such a note is never taken for another.
std::optional<QString> noteMoment(qint32 petKey, const QDate& day, const QVariant& time)
{
    const std::optional<QTime> clock = ParseTimeText(time.toString());
    if (!clock) return std::nullopt;
    return QString::number(petKey) + QLatin1Char(' ') + day.toString(Qt::ISODate) + QLatin1Char(' ') +
           clock->toString(QStringLiteral("HH:mm:ss"));
}

// The notes table's key columns by number (-1 for one an older file lacks).
struct NoteKeyFields {
    int key, pet, day, time;
    explicit NoteKeyFields(const dao::RowStream& notes)
        : key(notes.FieldIndex(NoteKey)), pet(notes.FieldIndex(PetKey)), day(notes.FieldIndex(NoteDay)),
          time(notes.FieldIndex(NoteTime))
    {}
};

// A column an older file lacks reads as Null.
QVariant valueOf(const dao::RowStream& row, int field) { return field < 0 ? QVariant() : row.Value(field); }

class NoteCopier {
public:
    NotesTransfer result;

    NoteCopier(const dao::DatabasePtr& newDb, bool withHistoriaT, qint64 firstSpareKey, const LeftOut& leftOut)
        : m_newDb(newDb), m_leftOut(leftOut), m_withHistoriaT(withHistoriaT), m_spareKey(firstSpareKey)
    {
        try {
            m_to = dao::AppendRows(newDb, QStringLiteral("Historias"));
        } catch (const VbError& e) {
            throw TransferFailure{e, {}, QStringLiteral("SetHistBak")};
        }
        m_keyTo = m_to->FieldIndex(NoteKey);
        m_petTo = m_to->FieldIndex(PetKey);
        m_dayTo = m_to->FieldIndex(NoteDay);
        m_timeTo = m_to->FieldIndex(NoteTime);
    }

    // The columns of the old table the new one takes, as they are or by their rule.
    void planColumns(const dao::RowStream& from)
    {
        m_columns.clear();
        const QStringList names = m_to->FieldNames();
        for (int field = 0; field < names.size(); ++field) {
            const QString& name = names[field];
            if (field == m_keyTo || field == m_petTo || field == m_dayTo || field == m_timeTo) continue;
            if (!m_withHistoriaT && name.compare(QLatin1String("HistoriaT"), Qt::CaseInsensitive) == 0) continue;
            const int old = from.FieldIndex(name);
            if (old < 0) continue;
            Column::Rule rule = Column::AsStored;
            if (name.compare(QLatin1String("Diagnostico"), Qt::CaseInsensitive) == 0) rule = Column::Diagnosis;
            if (name.compare(QLatin1String("Imagenes"), Qt::CaseInsensitive) == 0) rule = Column::Images;
            m_columns.push_back({rule, field, old});
        }
    }

    void add(const dao::RowStream& from, const NoteKeyFields& old, qint32 petKey, const ImportedNoteDate& date)
    {
        const std::optional<qint32> oldKey = UsableKey(valueOf(from, old.key));
        Outcome outcome = oldKey ? store(from, *oldKey, petKey, date) : Outcome::Taken;
        if (outcome == Outcome::Taken) {
            m_refusal = NoSpareKey;
            outcome = m_spareKey <= HighestKey ? store(from, qint32(m_spareKey++), petKey, date) : Outcome::Refused;
        }
        if (outcome != Outcome::Stored) {
            leaveOut(from, old, carriedPetLabel(petKey), m_refusal);
            return;
        }
        ++result.added;
        if (date.repaired) ++result.badDates;
    }

    // A note not carried: counted, and told with its pet's name and owner.
    void leaveOut(const dao::RowStream& from, const NoteKeyFields& old, const PetLabel& pet, const QString& reason)
    {
        ++result.leftBehind;
        if (m_leftOut)
            m_leftOut({QStringLiteral("Historias"), ListedValue(valueOf(from, old.key)), pet.name, pet.owner,
                       ListedValue(valueOf(from, old.day)), reason});
    }

    // The day and time of every note the joined pets hold in the new file, read in one pass
    // once all the notes of the pets added are in.
    void readMergedMoments(const dao::DatabasePtr& newDb, const QSet<qint32>& joined)
    {
        std::unique_ptr<dao::RowStream> notes = dao::StreamTable(newDb, QStringLiteral("Historias"));
        const NoteKeyFields fields(*notes);
        while (notes->Next()) {
            const qint32 pet = notes->Value(fields.pet).toInt();
            if (!joined.contains(pet)) continue;
            if (const auto moment = noteMoment(pet, notes->Value(fields.day).toDate(), notes->Value(fields.time)))
                m_mergedMoments.insert(*moment);
        }
    }

    // A joined pet's note is added unless the pet has one of that day and time.
    void merge(const dao::RowStream& from, const NoteKeyFields& old, qint32 petKey, const ImportedNoteDate& date)
    {
        const std::optional<QString> moment = noteMoment(petKey, date.day, date.time);
        if (moment && m_mergedMoments.contains(*moment)) return;
        const int before = result.added;
        add(from, old, petKey, date);
        if (moment && result.added > before) m_mergedMoments.insert(*moment);
    }

private:
    // How a column of the new table is filled from the old one.
    struct Column {
        enum Rule { AsStored, Diagnosis, Images } rule;
        int to, from;
    };
    enum class Outcome { Stored, Taken, Refused };

    std::unique_ptr<dao::RowAppender> m_to;
    dao::DatabasePtr m_newDb;
    LeftOut m_leftOut;
    QString m_refusal; // why the last note was not stored
    std::optional<std::pair<qint32, PetLabel>> m_lastLabel;
    bool m_withHistoriaT;
    qint64 m_spareKey;
    QSet<QString> m_mergedMoments; // the notes of joined pets, once the merge has begun
    std::vector<Column> m_columns;
    int m_keyTo = -1, m_petTo = -1, m_dayTo = -1, m_timeTo = -1;

    // The note's values into the row being added; columns an older file lacks stay empty.
    void setFields(const dao::RowStream& from, qint32 petKey, const ImportedNoteDate& date)
    {
        for (const Column& c : m_columns) {
            switch (c.rule) {
            case Column::AsStored: m_to->CopyValue(c.to, from, c.from); break;
            case Column::Diagnosis: m_to->SetValue(c.to, ImportedDiagnosis(from.Value(c.from))); break;
            case Column::Images: {
                const QVariant images = from.Value(c.from);
                m_to->SetValue(c.to, images.toString().isEmpty() ? QVariant() : images);
            }
            }
        }
        m_to->SetValue(m_petTo, petKey);
        m_to->SetValue(m_dayTo, date.day);
        m_to->SetValue(m_timeTo, date.time);
    }

    // Stores the note under key; a refused row is left out.
    Outcome store(const dao::RowStream& from, qint32 key, qint32 petKey, const ImportedNoteDate& date)
    {
        try {
            m_to->SetValue(m_keyTo, key);
            setFields(from, petKey, date);
            m_to->Append();
            return Outcome::Stored;
        } catch (const VbError& e) {
            if (!IsRowRefusal(e)) throw;
            m_refusal = e.description();
            return e.number() == jet::DuplicateKey ? Outcome::Taken : Outcome::Refused;
        }
    }

    // The name and owner of a pet of the new file (the last one asked for kept: a pet's
    // notes come together).
    PetLabel carriedPetLabel(qint32 petKey)
    {
        if (!m_lastLabel || m_lastLabel->first != petKey) {
            dao::RecordsetPtr pet = m_newDb->OpenRecordset(
                QStringLiteral("SELECT Mascotas, Propietario FROM Identificacion WHERE IDPac = ?"), dao::dbOpenSnapshot,
                0, {petKey});
            PetLabel label;
            if (!pet->IsEOF()) label = {ListedValue(pet->Value(0)), ListedValue(pet->Value(1))};
            m_lastLabel = std::pair{petKey, label};
        }
        return m_lastLabel->second;
    }
};

QSet<qint32> joinedPets(const PetsTransfer& pets)
{
    QSet<qint32> joined;
    for (const ImportedPet& pet : pets.byOldKey)
        if (pet.merged) joined.insert(pet.newKey);
    return joined;
}

std::optional<ImportedPet> petOf(const dao::RowStream& from, int petField, const PetsTransfer& pets)
{
    const std::optional<qint64> oldKey = StoredKey(valueOf(from, petField));
    if (!oldKey || !pets.byOldKey.contains(*oldKey)) return std::nullopt;
    return pets.byOldKey.value(*oldKey);
}

// A note whose pet was not carried: the pet was left out, or the old file has none of its key.
struct MissingPet {
    PetLabel label;
    QString reason;
};
MissingPet missingPet(const dao::RowStream& from, int petField, const PetsTransfer& pets)
{
    const std::optional<qint64> oldKey = StoredKey(valueOf(from, petField));
    if (oldKey && pets.leftOut.contains(*oldKey)) return {pets.leftOut.value(*oldKey), PetLeftOut};
    return {{}, NoSuchPet};
}

std::unique_ptr<dao::RowStream> streamOldNotes(const dao::DatabasePtr& oldDb)
{
    try {
        return dao::StreamTable(oldDb, QStringLiteral("Historias"));
    } catch (const VbError& e) {
        throw TransferFailure{e, {}, QStringLiteral("SetHistOrg")};
    }
}
} // namespace

NotesTransfer TransferNotes(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const PetsTransfer& pets,
                            bool withHistoriaT, const RowDone& rowDone, const LeftOut& leftOut)
{
    qint64 spareKey;
    try {
        spareKey = FirstSpareKey(oldDb, QStringLiteral("Historias"), NoteKey);
    } catch (const VbError& e) {
        throw TransferFailure{e, {}, QStringLiteral("SetHistOrg")};
    }
    NoteCopier copier(newDb, withHistoriaT, spareKey, leftOut);
    const QSet<qint32> joined = joinedPets(pets);
    for (const bool mergedPets : {false, true}) {
        // The second pass only where some pet was joined to another.
        if (mergedPets && joined.isEmpty()) break;
        if (mergedPets) copier.readMergedMoments(newDb, joined);
        const std::unique_ptr<dao::RowStream> notes = streamOldNotes(oldDb);
        const dao::RowStream& from = *notes;
        const NoteKeyFields old(from);
        copier.planColumns(from);
        QString subject;
        try {
            while (notes->Next()) {
                if (!mergedPets) {
                    ++copier.result.read;
                    if (rowDone) rowDone();
                }
                const std::optional<ImportedPet> pet = petOf(from, old.pet, pets);
                if (!pet) {
                    if (!mergedPets) {
                        const MissingPet missing = missingPet(from, old.pet, pets);
                        copier.leaveOut(from, old, missing.label, missing.reason);
                    }
                    continue;
                }
                if (pet->merged != mergedPets) continue;
                subject = QStringLiteral("la historia ") + valueOf(from, old.key).toString();
                const ImportedNoteDate date = ImportNoteDate(valueOf(from, old.day), valueOf(from, old.time));
                if (mergedPets)
                    copier.merge(from, old, pet->newKey, date);
                else
                    copier.add(from, old, pet->newKey, date);
            }
        } catch (const VbError& e) {
            throw TransferFailure{e, subject, {}};
        }
    }
    return copier.result;
}

} // namespace restavo
