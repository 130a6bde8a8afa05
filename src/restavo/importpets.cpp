/*
 * Copies the old file's pets into the new one and records where each old key went, so that notes
 * can follow their pets. TransferPets reads in key order, settles the name, then the key, and
 * hands the row to PetWriter, whose columns are paired before the loop. Names and keys count as
 * taken only once a row has gone in.
 */
#include "restavo/importpets.h"

#include "core/shared/databasetables.h"
#include "platform/db/jeterrors.h"
#include "platform/db/jetsql.h"
#include "restavo/importrules.h"

#include <QSet>
#include <limits>

namespace restavo {

namespace {
const QString PetKey = QStringLiteral("IDPac");
const QString PetName = QStringLiteral("Mascotas");
const QString PetOwner = QStringLiteral("Propietario");

// A field of the old row as the list of rows left out shows it; an older file may lack it.
QString listedField(const dao::RecordsetPtr& row, const QString& field)
{
    return row->HasField(field) ? ListedValue(row->Value(field)) : QString();
}

// The new pets table, filled from the old one's rows by the pets' rules.
class PetWriter {
public:
    // Columns are paired by name once, so add only walks m_columns for each row. The step SetIDBak
    // in a failed open makes reportTransferFailure end the program after its box.
    PetWriter(const dao::DatabasePtr& newDb, const dao::RecordsetPtr& from)
    {
        try {
            m_to = dao::AppendRows(newDb, QStringLiteral("Identificacion"));
        } catch (const VbError& e) {
            throw TransferFailure{e, {}, QStringLiteral("SetIDBak")};
        }
        m_key = m_to->FieldIndex(PetKey);
        m_name = m_to->FieldIndex(PetName);
        const QStringList names = m_to->FieldNames();
        for (int field = 0; field < names.size(); ++field) {
            const QString& name = names[field];
            if (field == m_key) continue;
            if (name.compare(QLatin1String("NoDepurable"), Qt::CaseInsensitive) == 0) {
                // Kept out of m_columns: add writes True for every pet, whatever the old file
                // held.
                m_keptForever = field;
                continue;
            }
            if (!from->HasField(name)) continue; // an older file's missing column stays empty
            const bool next = name.compare(QLatin1String("ProxCita"), Qt::CaseInsensitive) == 0;
            m_columns.push_back({field, name, next});
        }
    }

    // Adds the old row's pet under key (and name, when one is given); raises what the new file
    // refuses.
    void add(const dao::RecordsetPtr& from, qint32 key, const QString& name)
    {
        m_to->SetValue(m_key, key);
        if (m_keptForever >= 0) m_to->SetValue(m_keptForever, true);
        for (const Column& c : m_columns) {
            const QVariant old = from->Value(c.from);
            m_to->SetValue(c.to, c.nextAppointment ? ImportedNextAppointment(old) : old);
        }
        // Set after the columns, because Mascotas is among them and would put the old name back.
        if (!name.isNull()) m_to->SetValue(m_name, name);
        m_to->Append();
    }

private:
    struct Column {
        int to;
        QString from;
        bool nextAppointment;
    };
    std::unique_ptr<dao::RowAppender> m_to;
    int m_key = -1, m_name = -1;
    int m_keptForever = -1;
    std::vector<Column> m_columns;
};

// The length of name the pets' field holds.
int nameSize()
{
    for (const dao::FieldSpec& field : dbtables::Pets().fields)
        if (PetName == QLatin1String(field.name)) return field.size;
    return 0;
}

// The name marked " (2)", " (3)" ... (cut to leave room for the mark), the first whose folded
// form is not taken.
QString markedName(const QString& name, const QHash<QString, qint32>& taken)
{
    // Each try cuts the name for its own mark: were the field 50 long, " (2)" would leave 46
    // characters and " (10)" 45. The names taken include marked ones, so a third pet called Luna
    // becomes "Luna (3)".
    for (int n = 2;; ++n) {
        const QString mark = QStringLiteral(" (%1)").arg(n);
        const QString candidate = name.left(std::max<qsizetype>(nameSize() - mark.size(), 1)).trimmed() + mark;
        if (!taken.contains(dao::FoldCase(candidate))) return candidate;
    }
}
} // namespace

bool IsRowRefusal(const VbError& e)
{
    // A number listed here costs one row; any other ends the whole transfer, since TransferPets
    // rethrows it.
    switch (e.number()) {
    case jet::DuplicateKey:
    case jet::NullInIndex:
    case jet::NullInRequired:
    case jet::ZeroLength:
    case jet::FieldTooSmall:
    case vberr::TypeMismatch: return true;
    default: return false;
    }
}

dao::RecordsetPtr OpenForTransfer(const dao::DatabasePtr& db, const QString& source, const QString& step,
                                  const QString& subject, int type)
{
    try {
        return db->OpenRecordset(source, type);
    } catch (const VbError& e) {
        throw TransferFailure{e, subject, step};
    }
}

void CancelAdding(const dao::RecordsetPtr& rs)
{
    try {
        rs->CancelUpdate();
    } catch (const VbError&) { // AddNew itself failed: nothing to cancel
    }
}

std::optional<qint32> UsableKey(const dao::RecordsetPtr& row, const QString& field)
{
    QVariant value;
    try {
        value = row->Value(field);
    } catch (const VbError&) { // beyond what the field holds
        return std::nullopt;
    }
    return UsableKey(value);
}

std::optional<qint32> UsableKey(const QVariant& value)
{
    const std::optional<qint64> key = StoredKey(value);
    // Compared in 64 bits before narrowing, so that 4294967297 is refused and does not wrap to 1.
    if (!key || *key < 1 || *key > std::numeric_limits<qint32>::max()) return std::nullopt;
    return qint32(*key);
}

std::optional<qint64> StoredKey(const QVariant& value)
{
    bool ok = false;
    const qint64 key = value.toLongLong(&ok);
    // Null is tested apart from ok, so that an empty key cannot pass for 0. Zero and negative
    // numbers are returned, as notes may name a pet by them.
    if (value.isNull() || !ok) return std::nullopt;
    return key;
}

qint64 FirstSpareKey(const dao::DatabasePtr& db, const QString& table, const QString& field)
{
    // Keys out of range do not raise the maximum: 5, 9 and 3000000000 give 10, and an empty table
    // gives 1. With 2147483647 in use the result no longer fits a qint32, so TransferPets tests it
    // before narrowing.
    dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT MAX(%2) FROM %1 WHERE %2 BETWEEN 1 AND 2147483647").arg(table, field));
    return (rs->IsEOF() ? 0 : std::max<qint64>(rs->Value(0).toLongLong(), 0)) + 1;
}

PetsTransfer TransferPets(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const RowDone& rowDone,
                          const LeftOut& leftOut, SameName sameName)
{
    PetsTransfer result;
    // The order decides which of two pets with one name keeps it plain: the one with the lower
    // IDPac comes first.
    dao::RecordsetPtr from = OpenForTransfer(oldDb, QStringLiteral("SELECT * FROM Identificacion ORDER BY IDPac"),
                                             QStringLiteral("SetIDOrg"), {}, dao::dbOpenSnapshot);
    PetWriter to(newDb, from);
    // Every pet of the new file came from here: its names, as the unique index compares them.
    QHash<QString, qint32> added;
    QString name;
    try {
        qint64 spareKey = FirstSpareKey(oldDb, QStringLiteral("Identificacion"), PetKey);
        QSet<qint32> taken;
        const auto leaveOut = [&](const std::optional<qint64>& storedKey, const QString& reason) {
            ++result.leftBehind;
            const PetLabel label{listedField(from, PetName), listedField(from, PetOwner)};
            // The first label stands when several refused rows share a key; a row without a
            // readable key is only told to leftOut.
            if (storedKey && !result.leftOut.contains(*storedKey)) result.leftOut.insert(*storedKey, label);
            if (leftOut)
                leftOut({QStringLiteral("Identificacion"), listedField(from, PetKey), label.name, label.owner,
                         QString(), reason});
        };
        for (; !from->IsEOF(); from->MoveNext()) {
            ++result.read;
            if (rowDone) rowDone();
            const std::optional<qint32> oldKey = UsableKey(from, PetKey);
            std::optional<qint64> storedKey;
            try {
                storedKey = StoredKey(from->Value(PetKey));
            } catch (const VbError&) { // beyond what the field holds
            }
            const QVariant storedName = from->Value(PetName);
            name = storedName.toString();
            QString carriedName;
            if (!storedName.isNull() && added.contains(dao::FoldCase(name))) {
                if (sameName == SameName::Join) {
                    if (storedKey && !result.byOldKey.contains(*storedKey))
                        result.byOldKey.insert(*storedKey, {added.value(dao::FoldCase(name)), true});
                    continue;
                }
                carriedName = markedName(name, added);
            }
            const bool keepsKey = oldKey && !taken.contains(*oldKey);
            if (!keepsKey && spareKey > std::numeric_limits<qint32>::max()) {
                leaveOut(storedKey, NoSpareKey);
                continue;
            }
            // Spare keys start above every usable old key, so one given here cannot collide with a
            // key that a later row keeps. With old keys 4, 4 and 7, the second 4 gets 8 and the 7
            // stays.
            const qint32 newKey = keepsKey ? *oldKey : qint32(spareKey++);
            try {
                to.add(from, newKey, carriedName);
            } catch (const VbError& e) {
                if (!IsRowRefusal(e)) throw;
                leaveOut(storedKey, e.description());
                continue;
            }
            // Only a row that went in claims its key and name; after a refusal a later row with
            // the same ones can still use them.
            taken.insert(newKey);
            added.insert(dao::FoldCase(carriedName.isNull() ? name : carriedName), newKey);
            ++result.added;
            if (!carriedName.isNull()) result.renamed.push_back({listedField(from, PetKey), name, carriedName});
            // The first pet placed under an old key gets its notes, as a note names its pet by key
            // alone.
            if (storedKey && !result.byOldKey.contains(*storedKey)) result.byOldKey.insert(*storedKey, {newKey, false});
        }
    } catch (const VbError& e) {
        // The name is that of the row last read, empty when the failure came before the first. The
        // empty step marks a row's failure, after which the program goes on.
        throw TransferFailure{e, name, {}};
    }
    return result;
}

} // namespace restavo
