#include "restavo/importpets.h"

#include "platform/db/jeterrors.h"
#include "restavo/importrules.h"

#include <QSet>
#include <limits>

namespace restavo {

namespace {
const QString PetKey = QStringLiteral("IDPac");
const QString PetName = QStringLiteral("Mascotas");

// The old row's values into the new row being added, by the pets' rules; columns an older
// file lacks stay empty.
void setPetFields(const dao::RecordsetPtr& from, const dao::RecordsetPtr& to)
{
    for (const QString& field : to->FieldNames()) {
        if (field.compare(PetKey, Qt::CaseInsensitive) == 0) continue;
        if (field.compare(QLatin1String("NoDepurable"), Qt::CaseInsensitive) == 0) {
            to->SetValue(field, true);
            continue;
        }
        if (!from->HasField(field)) continue;
        const QVariant old = from->Value(field);
        if (field.compare(QLatin1String("ProxCita"), Qt::CaseInsensitive) == 0)
            to->SetValue(field, ImportedNextAppointment(old));
        else
            to->SetValue(field, old);
    }
}
} // namespace

bool IsRowRefusal(const VbError& e)
{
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
                                  const QString& subject)
{
    try {
        return db->OpenRecordset(source, dao::dbOpenDynaset);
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
    bool ok = false;
    const qint64 key = value.toLongLong(&ok);
    if (value.isNull() || !ok || key < 1 || key > std::numeric_limits<qint32>::max()) return std::nullopt;
    return qint32(key);
}

qint64 FirstSpareKey(const dao::DatabasePtr& db, const QString& table, const QString& field)
{
    dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT MAX(%2) FROM %1 WHERE %2 BETWEEN 1 AND 2147483647").arg(table, field));
    return (rs->IsEOF() ? 0 : std::max<qint64>(rs->Value(0).toLongLong(), 0)) + 1;
}

PetsTransfer TransferPets(const dao::DatabasePtr& oldDb, const dao::DatabasePtr& newDb, const RowDone& rowDone)
{
    PetsTransfer result;
    dao::RecordsetPtr from =
        OpenForTransfer(oldDb, QStringLiteral("SELECT * FROM Identificacion ORDER BY IDPac"), QStringLiteral("SetIDOrg"));
    dao::RecordsetPtr to = OpenForTransfer(newDb, QStringLiteral("Identificacion"), QStringLiteral("SetIDBak"));
    QString name;
    try {
        qint64 spareKey = FirstSpareKey(oldDb, QStringLiteral("Identificacion"), PetKey);
        QSet<qint32> taken;
        for (; !from->IsEOF(); from->MoveNext()) {
            ++result.read;
            if (rowDone) rowDone();
            const std::optional<qint32> oldKey = UsableKey(from, PetKey);
            const QVariant storedName = from->Value(PetName);
            name = storedName.toString();
            if (!storedName.isNull()) {
                to->FindFirst(QStringLiteral("Mascotas = ?"), {storedName});
                if (!to->NoMatch()) {
                    if (oldKey && !result.byOldKey.contains(*oldKey))
                        result.byOldKey.insert(*oldKey, {to->Value(PetKey).toInt(), true});
                    continue;
                }
            }
            const bool keepsKey = oldKey && !taken.contains(*oldKey);
            if (!keepsKey && spareKey > std::numeric_limits<qint32>::max()) {
                ++result.leftBehind;
                continue;
            }
            const qint32 newKey = keepsKey ? *oldKey : qint32(spareKey++);
            try {
                to->AddNew();
                to->SetValue(PetKey, newKey);
                setPetFields(from, to);
                to->Update();
            } catch (const VbError& e) {
                CancelAdding(to);
                if (!IsRowRefusal(e)) throw;
                ++result.leftBehind;
                continue;
            }
            taken.insert(newKey);
            ++result.added;
            if (oldKey && !result.byOldKey.contains(*oldKey)) result.byOldKey.insert(*oldKey, {newKey, false});
        }
    } catch (const VbError& e) {
        throw TransferFailure{e, name, {}};
    }
    return result;
}

} // namespace restavo
